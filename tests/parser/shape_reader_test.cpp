/*
 * Checks how a Shape record, once read and traversed, hands its geometry's object to the right
 * owner: to the top level, under a Transform, or as a Collision proxy. It also checks the
 * Appearance it makes or walks, the DEF names it registers and how it survives a failing geometry.
 * Small node readers for Appearance, Cone and Cylinder (and Anchor in one test) record what they
 * see or fail on purpose. They share two globals with the tests, appearanceTraversals and
 * appearanceSeen, which SetUp resets. TraversalFixture supplies readAndTraverse, tops, world,
 * records and reports.
 */
#include "readers/shape_reader.h"

#include <map>
#include <string>
#include <vector>

#include "base/slist.h"
#include "element_stack.h"
#include "nodes/shape.h"
#include "scene/extension.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"
#include "traversal_fixture.h"

namespace {

using reader_test::TraversalFixture;

constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// Stand-ins: a group (in the Anchor's row) that makes an object, walks its
// children and keeps its object whatever they do, an Appearance that puts itself in force, a Cone
// that notes the Appearance in force when it is built, and a Cylinder whose traversal fails.
struct ChildrenData {
    // Takes over the list handed to setChildren; destroyChildren clears it when the record's data
    // is released.
    VpMFNode children;
};

void* createChildren() {
    auto* data = new ChildrenData{};
    krPFinitMFNode(&data->children);
    return data;
}

// Also accepts a null pointer, clearing nothing.
void destroyChildren(void* value) {
    auto* data = static_cast<ChildrenData*>(value);
    if (data != nullptr)
        krPFclearMFNode(&data->children);
    delete data;
}

// Clears any list set before, then keeps the handed list struct as it stands, so a second set does
// not leave the first list behind.
int setChildren(VpNodeList* record, VpFieldList*, void* value) {
    auto* data = static_cast<ChildrenData*>(record->nodeData);
    krPFclearMFNode(&data->children);
    data->children = *static_cast<VpMFNode*>(value);
    return 0;
}

constexpr VpFieldInfo kChildrenFields[] = {{1, krGEmfNode, krGEfieldChildren, "children"},
                                           {0, 0, 0, ""}};
int searchChildren(VpFieldList* field) {
    return krPFsearchFieldInfo(kChildrenFields, field);
}
int searchNothing(VpFieldList*) {
    return -1;
}

// Makes the group's object first, so it exists before the children are walked. If a child fails,
// its result is returned but the object is left on the record.
int traverseKeepingGroup(VpNodeList* record) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    return krPFtrvStackingMFNodeMW(record, &static_cast<ChildrenData*>(record->nodeData)->children);
}

// Reset in SetUp. It counts every traversal of an Appearance, whether the Appearance was read or
// made by the Shape reader.
int appearanceTraversals = 0;
int traverseAppearance(VpNodeList* record) {
    ++appearanceTraversals;
    // The record has no subtree of its own, so traversal goes on with the next record in the list.
    record->nextAfterSubtree = record->next;
    return krPFaddVpElement(krPEelementAppearance, record);
}

// Maps each Cone's object to the Appearance element data in force when that object was made, or
// null if none was in force.
std::map<const KrObj*, const void*> appearanceSeen;
int traverseObservingCone(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    appearanceSeen[record->obj] = krPFgetDataInVpElement(krPEelementAppearance);
    return 0;
}

// Returns -1 so the tests can see how a failing geometry is unwound.
int traverseFailing(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    return -1;
}

// Reader slots in order: create, destroy, set, field search, traverse, then four slots left empty.
constexpr VpNodeReader kKeepingGroupReader = {
    createChildren, destroyChildren, setChildren, searchChildren, traverseKeepingGroup,
    nullptr,        nullptr,         nullptr,     nullptr};
constexpr VpNodeReader kAppearanceReader = {
    createChildren, destroyChildren, setChildren, searchNothing, traverseAppearance,
    nullptr,        nullptr,         nullptr,     nullptr};
constexpr VpNodeReader kConeReader = {
    createChildren, destroyChildren, setChildren, searchNothing, traverseObservingCone,
    nullptr,        nullptr,         nullptr,     nullptr};
constexpr VpNodeReader kFailingCylinderReader = {createChildren, destroyChildren, setChildren,
                                                 searchNothing,  traverseFailing, nullptr,
                                                 nullptr,        nullptr,         nullptr};

class ShapeReaderTest : public TraversalFixture {
  protected:
    // Sphere, Cube and Transform get no replacement here, because the tests expect real objects of
    // those types with shape slots. Appearance, Cone and Cylinder get the readers above.
    void SetUp() override {
        TraversalFixture::SetUp();
        krPFreplaceNodeReader(krGESphere, nullptr);
        krPFreplaceNodeReader(krGECube, nullptr);
        krPFreplaceNodeReader(krGETransform, nullptr);
        krPFreplaceNodeReader(krGEAppearance, &kAppearanceReader);
        krPFreplaceNodeReader(krGECone, &kConeReader);
        krPFreplaceNodeReader(krGECylinder, &kFailingCylinderReader);
        // A fresh name table per test, so a DEF name from one test cannot be looked up in the
        // next.
        ASSERT_EQ(krGFpushNodeNameTable(), 0);
        appearanceTraversals = 0;
        appearanceSeen.clear();
    }

    void TearDown() override {
        // The records still hold the stand-ins' data until the list is freed.
        TraversalFixture::TearDown();
        // The readers are unset only after the base TearDown, because the records still need their
        // destroy functions when the list is freed.
        for (int type : {krGEAppearance, krGECone, krGECylinder, krGEAnchor})
            krPFreplaceNodeReader(type, nullptr);
    }

    // Deletes the name table pushed in SetUp.
    void releaseBeforeTheWorld() override {
        krGFdeleteNodeNameTable(krGFgetCurrentNodeNameTable());
    }

    VpNodeList* firstOfType(int type) const {
        for (VpNodeList* record : records())
            if (record->type == type)
                return record;
        return nullptr;
    }

    // Walks the world's list of shape nodes in list order.
    std::vector<KrMwShape*> worldShapes() const {
        std::vector<KrMwShape*> shapes;
        for (tagSNode* cell = world->shapeNodes; cell != nullptr; cell = cell->next)
            shapes.push_back(static_cast<KrMwShape*>(cell->data));
        return shapes;
    }

    // Collects the objects listed as owners of a shape node; the list is empty for a Shape that
    // had no geometry.
    static std::vector<const void*> owners(const KrMwShape* node) {
        std::vector<const void*> objects;
        for (const tagSNode* cell = node->head.owners; cell != nullptr; cell = cell->next)
            objects.push_back(cell->data);
        return objects;
    }

    static VpShape* shapeData(const VpNodeList* record) {
        return static_cast<VpShape*>(record->nodeData);
    }
};

// At the top level the geometry's object (the Box) becomes the single top object and is also kept
// on the Shape record. The world's shape node is linked both ways to it.
TEST_F(ShapeReaderTest, TopLevelShapeHandsItsGeometryObjectToTheTopWithAShapeNode) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) + "DEF S Shape { geometry Box { } }\n"), 0)
        << reports;
    VpNodeList* shape = firstOfType(krGEShape);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(tops.size(), 1u);
    KrObj* box = tops[0];
    EXPECT_EQ(box->head.vrmlType, krGEBox);
    EXPECT_EQ(shape->obj, box);

    ASSERT_EQ(worldShapes().size(), 1u);
    KrMwShape* node = worldShapes()[0];
    EXPECT_EQ(box->slots.get().pShape, node);
    EXPECT_EQ(shape->mwNode, &node->head.head);
    EXPECT_EQ(owners(node), std::vector<const void*>{box});
    // Slot 1 of the node's comment holds the DEF name, here "S".
    EXPECT_STREQ(node->head.head.comment[1], "S");
    EXPECT_EQ(krGFlookupNodeName("S"), &node->head.head);

    // The Shape named no appearance: one was made for it and traversed.
    const VpSFNode& appearance = shapeData(shape)->appearance;
    ASSERT_NE(appearance.first, nullptr);
    // created set to 1 marks an Appearance that the Shape reader made itself rather than one it
    // read from the text.
    EXPECT_EQ(appearance.created, 1);
    EXPECT_EQ(appearance.first->type, krGEAppearance);
    EXPECT_EQ(appearance.first->parent, shape);
    EXPECT_EQ(appearanceTraversals, 1);
    // After traversal no Appearance is left in force.
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementAppearance), nullptr);
}

TEST_F(ShapeReaderTest, ShapeInsideTransformPutsItsGeometryUnderTheTransform) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Transform { children [ Shape { geometry Sphere { } }\n"
                              "                       Shape { geometry Box { } } ] }\n"),
              0)
        << reports;
    ASSERT_EQ(tops.size(), 1u);
    KrObj* transform = tops[0];
    EXPECT_EQ(transform->head.vrmlType, krGETransform);
    std::vector<int> childTypes;
    // Each child of the Transform is a geometry object carrying a shape node, in text order:
    // Sphere, then Box.
    for (KrChildList* cell = transform->firstChild; cell != nullptr; cell = cell->next) {
        childTypes.push_back(cell->obj->head.vrmlType);
        EXPECT_NE(cell->obj->slots.get().pShape, nullptr);
    }
    EXPECT_EQ(childTypes, (std::vector<int>{krGESphere, krGEBox}));
    // Inside a Transform the geometry objects go to the parent, so no Shape record keeps an
    // object.
    for (VpNodeList* record : records()) {
        if (record->type == krGEShape) {
            EXPECT_EQ(record->obj, nullptr);
        }
    }
    EXPECT_EQ(worldShapes().size(), 2u);
}

// A Collision walks its proxy without an object of its own on the record; the
// proxy Shape's geometry must come back to it rather than be lost.
TEST_F(ShapeReaderTest, ProxyShapeOfACollisionBecomesItsProxyObject) {
    ASSERT_EQ(
        readAndTraverse(std::string(kV2) + "Collision { proxy Shape { geometry Box { } } }\n"), 0)
        << reports;
    ASSERT_EQ(tops.size(), 1u);
    KrObj* collision = tops[0];
    // The proxy is not a child of the Collision; it is reached only through the Collision
    // extension.
    EXPECT_EQ(collision->firstChild, nullptr);
    auto* extension = static_cast<KrExtCollision*>(krGetObjExtension(collision, krGEextCollision));
    ASSERT_NE(extension, nullptr);
    ASSERT_NE(extension->proxy, nullptr);
    EXPECT_EQ(extension->proxy->head.vrmlType, krGEBox);
    ASSERT_EQ(worldShapes().size(), 1u);
    EXPECT_EQ(extension->proxy->slots.get().pShape, worldShapes()[0]);
}

TEST_F(ShapeReaderTest, ShapeWithoutGeometryWarnsAndLeavesAnUnattachedShapeNode) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) + "\nShape { appearance Appearance { } }\n"), 0)
        << reports;
    EXPECT_TRUE(tops.empty());
    EXPECT_NE(reports.find("KrVerboseWarning: krPFtrvShape: Warning: Line 3: 'geometry' field "
                           "is not specified in Shape node."),
              std::string::npos)
        << reports;
    ASSERT_EQ(worldShapes().size(), 1u);
    // The shape node is still made and put in the world, but with no geometry it has no owner
    // object.
    EXPECT_TRUE(owners(worldShapes()[0]).empty());
    EXPECT_EQ(appearanceTraversals, 1);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementAppearance), nullptr);
}

TEST_F(ShapeReaderTest, AppearanceIsInForceOnlyForItsOwnShapesGeometry) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Shape { appearance Appearance { } geometry Cone { } }\n"
                              "Shape { geometry Cone { } }\n"),
              0)
        << reports;
    ASSERT_EQ(tops.size(), 2u);
    std::vector<VpNodeList*> shapes;
    for (VpNodeList* record : records())
        if (record->type == krGEShape)
            shapes.push_back(record);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(appearanceSeen[tops[0]], shapeData(shapes[0])->appearance.first);
    EXPECT_EQ(appearanceSeen[tops[1]], shapeData(shapes[1])->appearance.first);
    // Each Cone saw its own Shape's Appearance: the one read for the first Shape, and the one made
    // for the second.
    EXPECT_NE(appearanceSeen[tops[1]], appearanceSeen[tops[0]]);
}

TEST_F(ShapeReaderTest, SecondShapeOfTheSameNameIsMadeWithoutWarning) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) + "DEF S Shape { geometry Sphere { } }\n"
                                                 "DEF S Shape { geometry Sphere { radius 2 } }\n"),
              0)
        << reports;
    ASSERT_EQ(worldShapes().size(), 2u);
    // A second DEF S still makes its own shape node, but the name keeps pointing at the first one,
    // and no registration warning is reported.
    EXPECT_EQ(krGFlookupNodeName("S"), &worldShapes()[0]->head.head);
    EXPECT_EQ(tops.size(), 2u);
    EXPECT_EQ(reports.find("krGFregisterNodeName"), std::string::npos) << reports;
}

// The parent's object stands in the Shape's object word while the geometry is
// walked; a failing geometry must not take the parent's object with it.
TEST_F(ShapeReaderTest, FailingGeometryLeavesTheParentObjectAndTheElementStackAlone) {
    // Anchor is given the group reader that keeps its object even when a child fails.
    krPFreplaceNodeReader(krGEAnchor, &kKeepingGroupReader);
    EXPECT_EQ(readAndTraverse(std::string(kV2) +
                              "Anchor { children [ Shape { geometry Cylinder { } } ] }\n"),
              -1);
    VpNodeList* group = firstOfType(krGEAnchor);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(tops.size(), 1u);
    // The Cylinder's -1 reaches the caller, yet the Anchor's object survives as the top with no
    // child attached.
    EXPECT_EQ(group->obj, tops[0]);
    EXPECT_EQ(tops[0]->head.vrmlType, krGEAnchor);
    EXPECT_EQ(tops[0]->firstChild, nullptr);
    // Neither the failed Shape nor the world keeps anything from it.
    EXPECT_EQ(firstOfType(krGEShape)->obj, nullptr);
    EXPECT_TRUE(worldShapes().empty());
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementAppearance), nullptr);
}

} // namespace
