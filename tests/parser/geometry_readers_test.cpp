// The ElevationGrid, Extrusion and PointSet readers: what their leaves hold
// after a reading, and what the user is told where a node is not built.

#include "readers/grid_extrusion_readers.h"
#include "readers/point_set_reader.h"

#include <string>
#include <vector>

#include "base/node_types.h"
#include "element_stack.h"
#include "nodes/geometry_props.h"
#include "nodes/shape.h"
#include "query/picking.h"
#include "readers/material_readers.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"
#include "traversal_fixture.h"

namespace {

using reader_test::TraversalFixture;

// Headers put before each text read. The first makes the file VRML 1.0, the second VRML 2.0. The
// tests below show the same node kinds handled differently under each.
constexpr const char* kV1 = "#VRML V1.0 ascii\n";
constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// A stand-in Appearance (the row has no reader yet) that puts its Material in
// force for the geometry, as the real one does.
struct AppearanceData {
    // The Material node set through the material field. It is cleared before being overwritten in
    // setAppearance and again on destruction.
    VpSFNode material;
};

// Initialises the SFNode right after allocation, so the clear calls in the set and destroy slots
// always act on an initialised field.
void* createAppearance() {
    auto* data = new AppearanceData{};
    krPFinitSFNode(&data->material);
    return data;
}
// Accepts null; otherwise clears the held material before the struct is freed.
void destroyAppearance(void* value) {
    auto* data = static_cast<AppearanceData*>(value);
    if (data != nullptr)
        krPFclearSFNode(&data->material);
    delete data;
}
// The field list is ignored because material is the only field. The previous material is cleared,
// then the SFNode struct passed in is copied over it; 0 reports success.
int setAppearance(VpNodeList* record, VpFieldList*, void* value) {
    auto* data = static_cast<AppearanceData*>(record->nodeData);
    krPFclearSFNode(&data->material);
    data->material = *static_cast<VpSFNode*>(value);
    return 0;
}
// One SFNode entry for material, ended by a zero entry that marks the end of the table.
constexpr VpFieldInfo kAppearanceFields[] = {{1, krGEsfNode, krGEfieldMaterial, "material"},
                                             {0, 0, 0, ""}};
int searchAppearance(VpFieldList* field) {
    return krPFsearchFieldInfo(kAppearanceFields, field);
}
// Traversal resumes just past the last node of this record's subtree, or at the next record when
// there is no subtree. The material is then handed to krPFtrvStackingSFNodeMW, whose result is
// returned.
int traverseAppearance(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
    return krPFtrvStackingSFNodeMW(record,
                                   &static_cast<AppearanceData*>(record->nodeData)->material);
}
// Slots in order: create, destroy, set, search, traverse; the last four are left null.
constexpr VpNodeReader kAppearanceStandIn = {
    createAppearance, destroyAppearance, setAppearance, searchAppearance, traverseAppearance,
    nullptr,          nullptr,           nullptr,       nullptr};

class GeometryReaderTest : public TraversalFixture {
  protected:
    void SetUp() override {
        TraversalFixture::SetUp();
        krPFreplaceNodeReader(krGEAppearance, &kAppearanceStandIn);
    }
    void TearDown() override {
        TraversalFixture::TearDown();
        krPFreplaceNodeReader(krGEAppearance, nullptr);
    }

    // The geometry object of the one Shape read: the Shape's object, or its
    // only child.
    KrObj* shapeObject() const {
        if (tops.size() != 1)
            return nullptr;
        KrObj* top = tops[0];
        // A top object that already has a leaf, or has no child to descend to, is taken as the
        // geometry object itself. Otherwise its first child's object is used.
        return top->firstLeaf != nullptr || top->firstChild == nullptr ? top : top->firstChild->obj;
    }
};

TEST_F(GeometryReaderTest, AGridInAShapeBecomesOneLeafWithItsValues) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Shape { geometry ElevationGrid { xDimension 3 zDimension 2 "
                              "xSpacing 0.5 zSpacing 2 solid FALSE "
                              "height [ 0 1 2 3 4 5 ] } }\n"),
              0)
        << reports;
    // The 3 x 2 grid matches the six heights exactly, so the reading must succeed with no report.
    KrObj* object = shapeObject();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->firstLeaf, nullptr);
    ASSERT_EQ(object->firstLeaf->leafType, krElevationGridLeaf);
    // The cast to the grid struct is made only after the leaf type check above.
    const auto* grid = reinterpret_cast<const KrMwElevationGrid*>(object->firstLeaf);
    EXPECT_EQ(grid->xDimension, 3);
    EXPECT_EQ(grid->zDimension, 2);
    EXPECT_EQ(grid->xSpacing, 0.5);
    EXPECT_EQ(grid->zSpacing, 2.0);
    ASSERT_EQ(grid->height.count, 6);
    EXPECT_EQ(grid->height.array[5], 5.0);
    EXPECT_EQ(grid->color.count, 0);
    // solid FALSE is stored as 0, which is why the double-sided flag is expected below.
    EXPECT_EQ(grid->solid, 0);
    EXPECT_NE(grid->shape.flags & KR_SHAPE_DBLSIDE, 0) << "a grid seen from both sides";
}

TEST_F(GeometryReaderTest, AGridReadFromAFileIsPickedOnItsSurface) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Shape { geometry ElevationGrid { xDimension 3 zDimension 2 "
                              "xSpacing 0.5 zSpacing 2 height [ 0 1 2 3 4 5 ] } }\n"),
              0)
        << reports;
    KrObj* object = shapeObject();
    ASSERT_NE(object, nullptr);
    // Above the first cell's first triangle, whose plane is y = 2x + 1.5z.
    const KrVec3 p0{0.1, 10, 0.5}, p1{0.1, 9, 0.5};
    double t = -1.0;
    KrShape* shape = nullptr;
    KrVec3 point{};
    // A return of 1 reports a hit and fills in t, the hit shape and the hit point.
    ASSERT_EQ(krIntersectLineAndLeafObj(&p0, &p1, &t, object, &shape, nullptr, &point), 1);
    EXPECT_NEAR(point.y, 0.95, 1e-9);
    // The line drops one unit of y per unit of t from y 10, so t = 10 - 0.95 = 9.05. Since t is
    // past p1, the test relies on the line not being cut off at p1.
    EXPECT_NEAR(t, 9.05, 1e-9);
    // The shape hit is the grid's own leaf, reached through the shape's head.
    EXPECT_EQ(&shape->head, object->firstLeaf);
}

TEST_F(GeometryReaderTest, AGridKeepsACopyOfItsColoursAndItsColorLeavesTheStack) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Shape { geometry ElevationGrid { xDimension 2 zDimension 2 "
                              "height [ 0 0 0 0 ] color Color { color [ 1 0 0, 0 1 0 ] } } }\n"),
              0)
        << reports;
    KrObj* object = shapeObject();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->firstLeaf, nullptr);
    const auto* grid = reinterpret_cast<const KrMwElevationGrid*>(object->firstLeaf);
    ASSERT_EQ(grid->color.count, 2);
    EXPECT_EQ(grid->color.array[1].g, 1.0);
    // solid is left at its default here, so the double-sided flag stays clear, unlike the solid
    // FALSE grid above.
    EXPECT_EQ(grid->shape.flags & KR_SHAPE_DBLSIDE, 0);
    // After the reading, no Color is left in force on the element stack. The two colours checked
    // above therefore live in the grid's own copy.
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementColor), nullptr);
}

// name labels the case in test output; dimensions is put verbatim into the ElevationGrid text.
struct BadGrid {
    const char* name;
    const char* dimensions;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const BadGrid& grid, std::ostream* out) {
    *out << grid.name;
}

class GridDimensions : public GeometryReaderTest, public ::testing::WithParamInterface<BadGrid> {};

// Whoever draws the grid reads xDimension * zDimension heights.
TEST_P(GridDimensions, MoreHeightsThanTheListHoldsAreRefused) {
    EXPECT_NE(readAndTraverse(std::string(kV2) + "Shape { geometry ElevationGrid { " +
                              GetParam().dimensions + " height [ 0 1 2 3 4 5 ] } }\n"),
              0);
    // The report quotes the number of heights given, 6 here.
    EXPECT_NE(reports.find("needs more than the 6 height values."), std::string::npos) << reports;
}

// 3 x 3 = 9 is more than 6. -2 x -3 multiplies to exactly 6, so refusing it rests on the signs,
// not the product. 65536 x 65536 = 2^32, which comes out as 0 when computed in 32 bits, and must
// still be refused.
INSTANTIATE_TEST_SUITE_P(
    Grids, GridDimensions,
    ::testing::Values(BadGrid{"OneRowTooMany", "xDimension 3 zDimension 3"},
                      BadGrid{"NegativeTimesNegative", "xDimension -2 zDimension -3"},
                      BadGrid{"ProductPast32Bits", "xDimension 65536 zDimension 65536"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometryReaderTest, VrmlOneHasNoGridAndNoExtrusionYetTheRestIsRead) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) +
                              "ElevationGrid { xDimension 2 zDimension 2 height [ 0 0 0 0 ] }\n"
                              "Extrusion { spine [ 0 0 0, 0 2 0 ] }\n"
                              "Cone { }\n"),
              0)
        << reports;
    ASSERT_EQ(tops.size(), 1u) << reports;
    // The Cone after the two dropped nodes becomes the only top object.
    EXPECT_EQ(tops[0]->head.vrmlType, krGECone);
    EXPECT_NE(reports.find("krPFtrvElevationGrid: line 2:'ElevationGrid' node is unsupported, "
                           "ignored."),
              std::string::npos)
        << reports;
    EXPECT_NE(reports.find("krPFtrvExtrusion: line 3:'Extrusion' node is unsupported, ignored."),
              std::string::npos)
        << reports;
}

TEST_F(GeometryReaderTest, AVrml2ExtrusionMakesNoObject) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) + "Shape { geometry Extrusion { beginCap FALSE "
                                                 "scale [ 2 2 ] } }\n"),
              0)
        << reports;
    // The Shape may still yield top objects, but the Extrusion gives none of them a child.
    for (KrObj* top : tops)
        EXPECT_EQ(top->firstChild, nullptr);
    EXPECT_NE(reports.find("'Extrusion' node is unsupported, ignored."), std::string::npos)
        << reports;
}

// Three points with three colours. The Color is copied into the leaf and also shows up as the
// material's emissive colours.
TEST_F(GeometryReaderTest, APointSetShowsItsColoursAlsoThroughItsMaterial) {
    ASSERT_EQ(
        readAndTraverse(std::string(kV2) +
                        "Shape { appearance Appearance { material Material { } }\n"
                        "geometry PointSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                        "color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } } }\n"),
        0)
        << reports;
    KrObj* object = shapeObject();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->firstLeaf, nullptr);
    ASSERT_EQ(object->firstLeaf->leafType, krPointSetLeaf);
    const auto* points = reinterpret_cast<const KrPointSet*>(object->firstLeaf);
    ASSERT_NE(points->points, nullptr);
    ASSERT_EQ(points->points->count, 3);
    EXPECT_EQ(points->points->array[2].y, 1.0);
    ASSERT_NE(points->color, nullptr);
    ASSERT_EQ(points->color->color.count, 3);
    EXPECT_EQ(points->color->color.array[2].b, 1.0);
    EXPECT_EQ(points->color->head.head.carriedWord, 0);
    // Both flags are set, since a Color node was given in the text.
    EXPECT_EQ(points->colorGiven, 1);
    EXPECT_EQ(points->colorNodeGiven, 1);
    ASSERT_EQ(points->shape.material.get().emissiveColor.count, 3);
    EXPECT_EQ(points->shape.material.get().emissiveColor.array[0].r, 1.0);
}

// With no Color in the PointSet, the colours come from the Material's emissiveColor, 0.5 0.5 0.
// Its green 0.5 is checked.
TEST_F(GeometryReaderTest, APointSetWithoutColoursTakesTheEmissiveOnesOfItsMaterial) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Shape { appearance Appearance { material Material { "
                              "emissiveColor 0.5 0.5 0 } }\n"
                              "geometry PointSet { coord Coordinate { point [ 0 0 0 ] } } }\n"),
              0)
        << reports;
    KrObj* object = shapeObject();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->firstLeaf, nullptr);
    const auto* points = reinterpret_cast<const KrPointSet*>(object->firstLeaf);
    ASSERT_NE(points->color, nullptr);
    ASSERT_EQ(points->color->color.count, 1);
    EXPECT_EQ(points->color->color.array[0].g, 0.5);
    EXPECT_EQ(points->color->head.head.carriedWord, 0);
}

// With no Appearance there is no Material, so the colour copy fails. Leaf creation fails with it,
// and so does the whole reading; both reports are expected.
TEST_F(GeometryReaderTest, APointSetWithoutAnyMaterialCannotBeBuilt) {
    EXPECT_NE(
        readAndTraverse(std::string(kV2) +
                        "Shape { geometry PointSet { coord Coordinate { point [ 0 0 0 ] } } }\n"),
        0);
    EXPECT_NE(reports.find("copyColorPointSet: Material doesn't exists."), std::string::npos)
        << reports;
    EXPECT_NE(reports.find("krPFnewKrLeaf( ) failed."), std::string::npos) << reports;
}

// Under VRML 1.0 a PointSet is skipped with a warning, while the reading succeeds and the Cone
// after it is still built.
TEST_F(GeometryReaderTest, AVrml1PointSetIsSkippedWithAWarning) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) + "Coordinate3 { point [ 0 0 0, 1 1 1 ] }\n"
                                                 "PointSet { numPoints 2 }\n"
                                                 "Cone { }\n"),
              0)
        << reports;
    ASSERT_EQ(tops.size(), 1u) << reports;
    EXPECT_EQ(tops[0]->head.vrmlType, krGECone);
    EXPECT_NE(reports.find("krPFtrvPointSet: PointSet is not supported."), std::string::npos)
        << reports;
}

} // namespace
