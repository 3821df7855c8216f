/*
 * Tests the shape-leaf records: defaults on construction, deep and shallow copies, clearing and
 * deletion for each leaf kind, the face's index and normal parts, font styles, Shape nodes joining
 * worlds and owners, and the lazily made texture. kindCases builds one fully filled leaf per kind
 * together with a checker of the kind's own fields. The copy tests run that checker on copies and
 * on copies of copies. KrLazyPart fields read set-up values through get() until edit() or a setter
 * gives the leaf a part of its own, and isMade() tells the two states apart. ShapeTest gives each
 * test a world, an id counter and a face-set record that leaves only point to.
 */
#include "nodes/shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

// Value comparisons for list contents (found by argument lookup).
static bool operator==(const KrSFVec3f& a, const KrSFVec3f& b) {
    // Exact equality is enough, because the lists hold copied values, never computed ones.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
static bool operator==(const KrSFVec2f& a, const KrSFVec2f& b) {
    return a.x == b.x && a.y == b.y;
}
static bool operator==(const KrSFColor& a, const KrSFColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
static bool operator==(const KrSFRotation& a, const KrSFRotation& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle;
}

namespace {

// Entry i is i * 3 + 1 (1, 4, 7, ...), so no entry equals its index or zero, and a dropped or
// shifted copy shows up. An ASSERT inside a void helper returns only from the helper, so the
// caller carries on after a failed init.
void fill(KrMFInt32& list, int n) {
    ASSERT_EQ(krGFinitMFInt32(&list, n), 0);
    for (int i = 0; i < n; ++i)
        list.array[i] = i * 3 + 1;
}

// Entry i is (i, -i, 0.5); the result is a separate list record for a point set to hold.
KrMFVec3f* newPoints(int n) {
    KrMFVec3f* points = krGFnewMFVec3f(n);
    for (int i = 0; i < n; ++i)
        points->array[i] = {double(i), double(-i), 0.5};
    return points;
}

// Entry i is (1 + i, 2, 3), so only x tells the entries apart.
void fillVectors(KrMFVec3f& list, int n) {
    ASSERT_EQ(krGFinitMFVec3f(&list, n), 0);
    for (int i = 0; i < n; ++i)
        list.array[i] = {1.0 + i, 2.0, 3.0};
}

// Gives the shape part something of its own to release: a material list and
// the parser's DEF-name copy, and texture coordinates.
void fillShapePart(KrShape& shape) {
    // Both flag bits are set, so a copy that drops either one fails the flags comparison.
    shape.flags = KR_SHAPE_BACKFACE | KR_SHAPE_DBLSIDE;
    // Written through editLeafMaterial, so the diffuse list and the DEF-name copy land in the
    // leaf's own material.
    KrMaterial& material = *editLeafMaterial(shape.material);
    ASSERT_EQ(krGFinitMFColor(&material.diffuseColor, 2), 0);
    material.diffuseColor.array[1] = {0.25, 0.5, 1.0};
    material.defName = krStrdup("Red");
    // edit() is called twice; the write at index 2 must reach the list the first call set up.
    ASSERT_EQ(krGFinitMFVec2f(&shape.texture.edit().texCoord, 3), 0);
    shape.texture.edit().texCoord.array[2] = {0.5, 0.75};
}

// Copies a list's entries into a vector so that two lists compare by value with EXPECT_EQ. A count
// of 0 gives an empty vector, even with a null array.
template <typename List> std::vector<typename List::Element> items(const List& list) {
    return {list.array, list.array + list.count};
}

// One leaf kind: how to build a leaf owning every part it can own, and what a
// deep copy of it must hold.
struct KindCase {
    // make receives the fixture's face-set record, which the face and line kinds point to.
    // sameKindPart(original, copy) checks only the kind's own fields; the test checks the shared
    // shape part.
    const char* name;
    std::function<KrLeaf*(KrExtIndexedFaceSet*)> make;
    std::function<void(const KrLeaf*, const KrLeaf*)> sameKindPart;
};

// Relies on the leaf head's address being the record's address, which is how every make function
// returns it.
template <typename Record> const Record& as(const KrLeaf* leaf) {
    return *reinterpret_cast<const Record*>(leaf);
}

// Rebuilt on each call. The records are made only when a test calls make, and each test frees what
// it makes.
std::vector<KindCase> kindCases() {
    return {
        {"ConeSide",
         [](KrExtIndexedFaceSet*) {
             auto* leaf = krGFnewKrConeSide();
             leaf->bottomRadius = 1.5;
             leaf->height = 2.0;
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             EXPECT_EQ(as<KrConeSide>(a).bottomRadius, as<KrConeSide>(b).bottomRadius);
             EXPECT_EQ(as<KrConeSide>(a).height, as<KrConeSide>(b).height);
         }},
        {"CylinderBottom",
         [](KrExtIndexedFaceSet*) {
             auto* leaf = krGFnewKrCircle();
             // A circle record serves as a cylinder bottom once its leaf type is changed. The copy
             // must keep that type, as the leafType comparison checks.
             leaf->shape.head.leafType = krCylinderBottomLeaf;
             leaf->radius = 0.5;
             leaf->height = 3.0;
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             EXPECT_EQ(as<KrCircle>(a).radius, as<KrCircle>(b).radius);
             EXPECT_EQ(as<KrCircle>(a).height, as<KrCircle>(b).height);
         }},
        {"CylinderSide",
         [](KrExtIndexedFaceSet*) {
             auto* leaf = krGFnewKrCylinderSide();
             *leaf = KrCylinderSide{leaf->shape, 1.0, 2.0, 3.0};
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             EXPECT_EQ(as<KrCylinderSide>(a).topRadius, as<KrCylinderSide>(b).topRadius);
             EXPECT_EQ(as<KrCylinderSide>(a).bottomRadius, as<KrCylinderSide>(b).bottomRadius);
             EXPECT_EQ(as<KrCylinderSide>(a).height, as<KrCylinderSide>(b).height);
         }},
        {"Face",
         [](KrExtIndexedFaceSet* faceSet) {
             // Fills every part a face can own: the normal list, the computed-normal and index
             // parts through edit(), and the vertex index list. It also points at the borrowed
             // face set. The non-zero scalars 5, 7 and 9 make a dropped field visible.
             auto* leaf = krGFnewKrFace();
             leaf->materialBinding = 5;
             fillVectors(leaf->normal, 2);
             leaf->normalBinding = 7;
             leaf->computedNormal.edit() = {{0, 1, 0}, 1};
             leaf->convex = 0;
             // The reference stays valid across the fills that follow, so all four index settings
             // go into the same part.
             KrFaceIndices& indices = leaf->indices.edit();
             fill(indices.texCoordIndex, 4);
             fill(indices.colorIndex, 3);
             indices.colorPerVertex = 1;
             fill(indices.normalIndex, 2);
             indices.normalPerVertex = 1;
             fill(leaf->indexedVertex, 4);
             // The fixture owns this record and frees its vertex list, so leaves only point to it,
             // and copies point to the same one.
             leaf->faceSet = faceSet;
             leaf->spare = 9;
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             const KrFace& x = as<KrFace>(a);
             const KrFace& y = as<KrFace>(b);
             EXPECT_EQ(x.materialBinding, y.materialBinding);
             EXPECT_EQ(items(x.normal), items(y.normal));
             EXPECT_EQ(x.normalBinding, y.normalBinding);
             EXPECT_EQ(x.computedNormal.get().faceNormalValid,
                       y.computedNormal.get().faceNormalValid);
             EXPECT_EQ(x.computedNormal.get().faceNormal, y.computedNormal.get().faceNormal);
             EXPECT_EQ(x.convex, y.convex);
             const KrFaceIndices& xi = x.indices.get();
             const KrFaceIndices& yi = y.indices.get();
             EXPECT_EQ(items(xi.texCoordIndex), items(yi.texCoordIndex));
             // Equal contents at different addresses prove that the deep copy made its own index
             // arrays.
             EXPECT_NE(xi.texCoordIndex.array, yi.texCoordIndex.array);
             EXPECT_EQ(items(xi.colorIndex), items(yi.colorIndex));
             EXPECT_EQ(xi.colorPerVertex, yi.colorPerVertex);
             EXPECT_EQ(items(xi.normalIndex), items(yi.normalIndex));
             EXPECT_EQ(xi.normalPerVertex, yi.normalPerVertex);
             EXPECT_EQ(items(x.indexedVertex), items(y.indexedVertex));
             EXPECT_EQ(x.faceSet, y.faceSet);
             EXPECT_EQ(x.spare, y.spare);
         }},
        {"Line",
         [](KrExtIndexedFaceSet* faceSet) {
             auto* leaf = krGFnewKrLine();
             leaf->materialBinding = 1;
             fillVectors(leaf->normal, 1);
             leaf->normalBinding = 5;
             fill(leaf->colorIndex, 2);
             leaf->colorPerVertex = 1;
             fill(leaf->indexedVertex, 3);
             leaf->faceSet = faceSet;
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             const KrLine& x = as<KrLine>(a);
             const KrLine& y = as<KrLine>(b);
             EXPECT_EQ(x.materialBinding, y.materialBinding);
             EXPECT_EQ(items(x.normal), items(y.normal));
             EXPECT_EQ(x.normalBinding, y.normalBinding);
             EXPECT_EQ(items(x.colorIndex), items(y.colorIndex));
             EXPECT_EQ(x.colorPerVertex, y.colorPerVertex);
             EXPECT_EQ(items(x.indexedVertex), items(y.indexedVertex));
             EXPECT_EQ(x.faceSet, y.faceSet);
         }},
        {"PointSet",
         [](KrExtIndexedFaceSet*) {
             // The colour and spare lists are embedded in the record, while points is a separate
             // list record. The checker requires the copy to hold a different record with the same
             // three points.
             auto* leaf = krGFnewKrPointSet();
             leaf->colorGiven = 1;
             fillVectors(leaf->colorValues, 2);
             leaf->colorNodeGiven = 1;
             fillVectors(leaf->spareValues, 1);
             leaf->points = newPoints(3);
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             const KrPointSet& x = as<KrPointSet>(a);
             const KrPointSet& y = as<KrPointSet>(b);
             EXPECT_EQ(x.colorGiven, y.colorGiven);
             EXPECT_EQ(items(x.colorValues), items(y.colorValues));
             EXPECT_EQ(x.colorNodeGiven, y.colorNodeGiven);
             EXPECT_EQ(items(x.spareValues), items(y.spareValues));
             ASSERT_NE(y.points, nullptr);
             EXPECT_NE(x.points, y.points);
             EXPECT_EQ(items(*x.points), items(*y.points));
         }},
        {"Sphere",
         [](KrExtIndexedFaceSet*) {
             auto* leaf = krGFnewKrSphere();
             leaf->radius = 4.0;
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             EXPECT_EQ(as<KrSphere>(a).radius, as<KrSphere>(b).radius);
         }},
        {"ElevationGrid",
         [](KrExtIndexedFaceSet*) {
             auto* leaf = krGFnewKrMwElevationGrid();
             // A duplicated string in the node head gives that part something of its own to
             // release when the grid is deleted.
             leaf->node.head.comment[1] = krStrdup("Ground");
             // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in
             // functions returning void, and this lambda returns a pointer.
             EXPECT_EQ(krGFinitMFColor(&leaf->color, 1), 0);
             fillVectors(leaf->normal, 2);
             EXPECT_EQ(krGFinitMFVec2f(&leaf->texCoord, 2), 0);
             EXPECT_EQ(krGFinitMFFloat(&leaf->height, 4), 0);
             leaf->height.array[3] = 7.0;
             leaf->xDimension = leaf->zDimension = 2;
             leaf->xSpacing = 0.5;
             leaf->zSpacing = 0.25;
             leaf->ccw = 0;
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             const KrMwElevationGrid& x = as<KrMwElevationGrid>(a);
             const KrMwElevationGrid& y = as<KrMwElevationGrid>(b);
             // The copy's node head must carry the same fixed type number that a new grid gets, as
             // the defaults test shows.
             EXPECT_EQ(y.node.head.vrmlType, 40);
             EXPECT_EQ(items(x.color), items(y.color));
             EXPECT_EQ(items(x.normal), items(y.normal));
             EXPECT_EQ(items(x.texCoord), items(y.texCoord));
             EXPECT_EQ(items(x.height), items(y.height));
             EXPECT_EQ(x.xDimension, y.xDimension);
             EXPECT_EQ(x.zSpacing, y.zSpacing);
             EXPECT_EQ(x.ccw, y.ccw);
         }},
        {"Extrusion",
         [](KrExtIndexedFaceSet*) {
             auto* leaf = krGFnewKrMwExtrusion();
             EXPECT_EQ(krGFinitMFVec2f(&leaf->crossSection, 5), 0);
             EXPECT_EQ(krGFinitMFRotation(&leaf->orientation, 1), 0);
             leaf->orientation.array[0] = {0, 1, 0, 0.5};
             EXPECT_EQ(krGFinitMFVec2f(&leaf->scale, 1), 0);
             fillVectors(leaf->spine, 2);
             leaf->endCap = 0;
             leaf->creaseAngle = 0.75;
             return &leaf->shape.head;
         },
         [](const KrLeaf* a, const KrLeaf* b) {
             const KrMwExtrusion& x = as<KrMwExtrusion>(a);
             const KrMwExtrusion& y = as<KrMwExtrusion>(b);
             // As with the grid, the copy's node head must keep the type number that a new
             // extrusion gets.
             EXPECT_EQ(y.node.head.vrmlType, 41);
             EXPECT_EQ(items(x.crossSection), items(y.crossSection));
             EXPECT_EQ(items(x.orientation), items(y.orientation));
             EXPECT_EQ(items(x.scale), items(y.scale));
             EXPECT_EQ(items(x.spine), items(y.spine));
             EXPECT_EQ(x.endCap, y.endCap);
             EXPECT_EQ(x.creaseAngle, y.creaseAngle);
         }},
    };
}

// The face set's eight-vertex list belongs to no leaf, so TearDown clears it itself. Deleting the
// world also frees the objects that tests leave attached, together with their leaves.
class ShapeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
        ASSERT_EQ(krGFinitMFVec3f(&faceSet.vertices, 8), 0);
    }
    void TearDown() override {
        krGFclearMFVec3f(&faceSet.vertices);
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }
    KrObj* makeTop() {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        return obj;
    }

    KrWorld* world = nullptr;
    KrExtIndexedFaceSet faceSet{};
};

// Deep copies own everything the original owns, share nothing but the
// borrowed face-set record, and every way of deleting either leaks nothing.
TEST_F(ShapeTest, EveryKindCopiesAndDeletesClean) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        KrObj* obj = makeTop();
        KrLeaf* original = c.make(&faceSet);
        fillShapePart(*reinterpret_cast<KrShape*>(original));
        krAddLeaf(obj, 0, original);
        original->next = nullptr;

        // The copy comes out detached, with null owner and next. Its shape part must match by
        // value: the flags, the diffuse list and the texture coordinates.
        KrLeaf* copy = krGFnewCopyKrLeafDescendant(original);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->leafType, original->leafType);
        EXPECT_EQ(copy->owner, nullptr);
        EXPECT_EQ(copy->next, nullptr);
        const auto& shape = *reinterpret_cast<const KrShape*>(copy);
        EXPECT_EQ(shape.flags, KR_SHAPE_BACKFACE | KR_SHAPE_DBLSIDE);
        EXPECT_EQ(items(shape.material.get().diffuseColor),
                  items(reinterpret_cast<KrShape*>(original)->material.get().diffuseColor));
        EXPECT_EQ(items(shape.texture.get().texCoord),
                  items(reinterpret_cast<KrShape*>(original)->texture.get().texCoord));
        c.sameKindPart(original, copy);

        // A copy of the copy, deleted through the dispatcher; the copy itself
        // through the leaf chain of an object; the original with its object.
        KrLeaf* second = krGFnewCopyKrLeafDescendant(copy);
        ASSERT_NE(second, nullptr);
        c.sameKindPart(original, second);
        // The dispatcher deletes the second copy by its leaf type and returns 0.
        EXPECT_EQ(krGFdeleteKrLeafDescendant(second), 0);
        KrObj* other = makeTop();
        krAddLeaf(other, 0, copy);
    }
}

// Every kind sits on one child as a single chain. The tree copy must rebuild that chain in the
// same order, with each copied leaf owned by the copied child. The copied tree is then freed in
// one call, while the original tree goes with the world.
TEST_F(ShapeTest, ObjectTreesCopyAndDeleteWithEveryKindOfLeaf) {
    KrObj* top = makeTop();
    KrObj* child = nullptr;
    ASSERT_EQ(krNewKrObj(world, &child, 0), 0);
    ASSERT_EQ(krAddChild(top, child), 0);
    for (const KindCase& c : kindCases()) {
        KrLeaf* leaf = c.make(&faceSet);
        fillShapePart(*reinterpret_cast<KrShape*>(leaf));
        krAddLeaf(child, 0, leaf);
    }
    KrObj* copy = krGFnewCopyKrObjWithChildrenAndLeaves(top);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->firstChild, nullptr);
    // firstChild is a link record, and obj is the copied child object it points to.
    KrLeaf* copied = copy->firstChild->obj->firstLeaf;
    for (const KrLeaf* leaf = child->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->leafType, leaf->leafType);
        EXPECT_EQ(copied->owner, copy->firstChild->obj);
        copied = copied->next;
    }
    // The copied chain must end exactly where the original does, with no extra leaf.
    EXPECT_EQ(copied, nullptr);
    EXPECT_EQ(krGFdeleteKrObjWithChildrenAndLeaves(copy), 0);
}

TEST_F(ShapeTest, NewRecordsHoldTheirKindsDefaults) {
    KrConeSide* cone = krGFnewKrConeSide();
    EXPECT_EQ(cone->shape.head.leafType, krConeSideLeaf);
    EXPECT_EQ(cone->bottomRadius, 0.0);
    KrSphere* sphere = krGFnewKrSphere();
    EXPECT_EQ(sphere->radius, 0.0);
    KrCircle* circle = krGFnewKrCircle();
    EXPECT_EQ(circle->shape.head.leafType, krCircleLeaf);
    KrFace* face = krGFnewKrFace();
    EXPECT_EQ(face->convex, 1);
    KrMwElevationGrid* grid = krGFnewKrMwElevationGrid();
    EXPECT_EQ(grid->shape.head.leafType, krElevationGridLeaf);
    EXPECT_EQ(grid->node.head.vrmlType, 40);
    EXPECT_EQ(grid->colorPerVertex, 1);
    // The sum checks three on/off fields at once; with values of 0 or 1, a sum of 3 needs each
    // field to be 1.
    EXPECT_EQ(grid->ccw + grid->solid + grid->normalPerVertex, 3);
    KrMwExtrusion* extrusion = krGFnewKrMwExtrusion();
    EXPECT_EQ(extrusion->node.head.vrmlType, 41);
    EXPECT_EQ(extrusion->beginCap + extrusion->endCap + extrusion->convex, 3);
    EXPECT_EQ(extrusion->spine.count, 0);

    // Each kind's own delete returns 0, and delete on null returns 0 as well.
    EXPECT_EQ(krGFdeleteKrConeSide(cone), 0);
    EXPECT_EQ(krGFdeleteKrSphere(sphere), 0);
    EXPECT_EQ(krGFdeleteKrCircle(circle), 0);
    EXPECT_EQ(krGFdeleteKrFace(face), 0);
    EXPECT_EQ(krGFdeleteKrMwElevationGrid(grid), 0);
    EXPECT_EQ(krGFdeleteKrMwExtrusion(extrusion), 0);
    EXPECT_EQ(krGFdeleteKrFace(nullptr), 0);
}

TEST_F(ShapeTest, FaceCopyWarnsOnlyForAnEmptyNormalList) {
    KrFace* face = krGFnewKrFace();
    fill(face->indexedVertex, 3);
    // Capture starts after construction, so only the copy's warnings are read.
    KrDiagnosticCapture capture;
    KrFace* copy = krGFnewCopyKrFace(face);
    ASSERT_NE(copy, nullptr);
    // The shape part's own empty lists warn as their copies do; of the kind
    // part only the normal list does, never an index list left empty.
    EXPECT_NE(capture.text().find("KrWarning: krGFcopyMFVec3f: source MFVec3f nothing.\n"),
              std::string::npos);
    // No warning mentions MFInt32, so the index lists the copy leaves empty never warn.
    EXPECT_EQ(capture.text().find("MFInt32"), std::string::npos);
    EXPECT_EQ(items(copy->indexedVertex), items(face->indexedVertex));
    // The source never had an index part, so the copy makes none either.
    EXPECT_FALSE(copy->indices.isMade());
    krGFdeleteKrFace(copy);
    krGFdeleteKrFace(face);
}

// The copy and delete dispatchers both refuse a text leaf. They return null or -1 and name the
// leaf's type number in the warning. krDeleteLeaf, not the dispatcher, then frees it.
TEST_F(ShapeTest, DispatchersRefuseKindsTheyDoNotKnow) {
    KrLeaf* text = krNewAsciiTextLeaf(2);
    KrDiagnosticCapture capture;
    EXPECT_EQ(krGFnewCopyKrLeafDescendant(text), nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: krGFnewCopyKrLeafDescendant : non supported type (1).\n");
    EXPECT_EQ(krGFdeleteKrLeafDescendant(text), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krGFdeleteKrLeafDescendant : non supported type (1).\n");
    EXPECT_EQ(krGFdeleteKrLeafDescendant(nullptr), 0);
    krDeleteLeaf(text);
}

TEST_F(ShapeTest, TextLeavesReleaseTheirFontStyle) {
    // Fills the text leaf's font-style strings and its own string and length lists, so that
    // krDeleteLeaf has each of them to release.
    auto* text = reinterpret_cast<KrAsciiText*>(krNewAsciiTextLeaf(1));
    text->fontStyle.language = krStrdup("en");
    ASSERT_EQ(krGFaddMFString(&text->fontStyle.justify, krStrdup("MIDDLE")), 0);
    ASSERT_EQ(krGFaddMFString(&text->string, krStrdup("hello")), 0);
    ASSERT_EQ(krGFinitMFFloat(&text->length, 1), 0);
    EXPECT_EQ(krDeleteLeaf(&text->shape.head), nullptr);
}

TEST_F(ShapeTest, FontStyleCopiesItsLanguage) {
    KrFontStyle* style = krGFnewKrFontStyle();
    // With no language set, the copy's language stays null rather than becoming an empty string.
    KrFontStyle* copy = krGFnewCopyKrFontStyle(style);
    EXPECT_EQ(copy->language, nullptr);
    krGFdeleteKrFontStyle(copy);

    style->language = krStrdup("ja");
    style->size = 3.0;
    ASSERT_EQ(krGFaddMFString(&style->justify, krStrdup("BEGIN")), 0);
    copy = krGFnewCopyKrFontStyle(style);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->language, nullptr);
    // The language is duplicated into a buffer of its own holding the same text. The justify
    // strings and the size are copied as well.
    EXPECT_NE(copy->language, style->language);
    EXPECT_STREQ(copy->language, "ja");
    EXPECT_EQ(copy->size, 3.0);
    ASSERT_EQ(copy->justify.count, 1);
    EXPECT_STREQ(copy->justify.array[0], "BEGIN");
    krGFdeleteKrFontStyle(copy);
    krGFdeleteKrFontStyle(style);
}

TEST_F(ShapeTest, FontStyleSizeFollowsTheFileVersion) {
    struct Case {
        int version;
        double size;
        const char* warning;
    };
    // Version 2 gives size 10, version 1 gives size 1, and any other version warns but still
    // returns 0 with size 1. Spacing 1 and style 1 hold in every case.
    const Case cases[] = {{2, 10.0, ""},
                          {1, 1.0, ""},
                          {3, 1.0, "KrWarning: krInitFontStyle: Invalid version type.\n"}};
    for (const Case& c : cases) {
        KrFontStyle style{};
        // A capture per iteration, so each case sees only its own warning.
        KrDiagnosticCapture capture;
        EXPECT_EQ(krInitFontStyle(&style, c.version), 0);
        EXPECT_EQ(style.size, c.size) << c.version;
        EXPECT_EQ(style.spacing, 1.0);
        EXPECT_EQ(style.style, 1);
        EXPECT_EQ(capture.text(), c.warning);
    }
}

TEST_F(ShapeTest, ShapeNodeJoinsAndLeavesItsWorldAndOwners) {
    KrMwShape* shape = krGFnewKrMwShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->head.head.vrmlType, 63);
    {
        KrDiagnosticCapture capture;
        // Removing a node that belongs to no world fails with -1 and a warning instead of touching
        // any list.
        EXPECT_EQ(krGFremoveShapeFromWorld(shape), -1);
        EXPECT_EQ(capture.text(),
                  "KrWarning: krGFremoveShapeFromWorld : cannot remove the Shape from no world.\n");
    }
    EXPECT_EQ(krGFaddShapeToWorld(world, shape), 0);
    // Adding puts the node first in the world's shape list; removing empties that list and clears
    // the node's world pointer.
    EXPECT_EQ(world->shapeNodes->data, shape);
    EXPECT_EQ(krGFremoveShapeFromWorld(shape), 0);
    EXPECT_EQ(world->shapeNodes, nullptr);
    EXPECT_EQ(shape->head.head.world, nullptr);

    KrObj* obj = makeTop();
    // Attaching sets both links: the object's shape slot and the node's list of owners. Detaching
    // clears both again.
    EXPECT_EQ(krGFattachShapeToOwner(obj, shape), 0);
    EXPECT_EQ(obj->slots.get().pShape, shape);
    EXPECT_EQ(shape->head.owners->data, obj);
    int value = 0;
    EXPECT_EQ(krGFsetShapeField(shape, 2, 7, &value), 0);
    EXPECT_EQ(krGFdetachShapeFromOwner(obj, shape), 0);
    EXPECT_EQ(obj->slots.get().pShape, nullptr);
    EXPECT_EQ(shape->head.owners, nullptr);
    EXPECT_EQ(krGFdeleteKrMwShape(shape), 0);
}

} // namespace

namespace {

// Pointer fields are compared by address, so a leaf matches only if it holds the same pointers as
// the reference texture. The matrix is compared byte-wise as a whole.
void expectTexture(const KrTexture& actual, const KrTexture& expected) {
    EXPECT_EQ(actual.image, expected.image);
    EXPECT_EQ(actual.mask, expected.mask);
    EXPECT_EQ(std::memcmp(&actual.matrix, &expected.matrix, sizeof actual.matrix), 0);
    EXPECT_EQ(actual.texCoord.count, expected.texCoord.count);
    EXPECT_EQ(actual.texCoord.array, expected.texCoord.array);
    EXPECT_EQ(actual.repeatS, expected.repeatS);
    EXPECT_EQ(actual.repeatT, expected.repeatT);
    EXPECT_EQ(actual.movie, expected.movie);
    EXPECT_EQ(actual.imageWidth, expected.imageWidth);
    EXPECT_EQ(actual.imageHeight, expected.imageHeight);
    EXPECT_EQ(actual.imageComponents, expected.imageComponents);
    EXPECT_EQ(actual.pixels, expected.pixels);
    EXPECT_EQ(actual.translation, expected.translation);
    EXPECT_EQ(actual.rotation, expected.rotation);
    EXPECT_EQ(actual.scaleFactor, expected.scaleFactor);
    EXPECT_EQ(actual.center, expected.center);
}

// A zero-filled texture as the set-up function leaves it.
KrTexture textureSetUpBy(void (*setUp)(KrTexture*)) {
    KrTexture texture;
    // Zero bytes first, so every field the set-up function leaves alone reads as 0.
    std::memset(static_cast<void*>(&texture), 0, sizeof texture);
    setUp(&texture);
    return texture;
}

// A leaf that never had a texture written reads exactly what its set-up
// gives, and keeps no texture of its own.
TEST_F(ShapeTest, ANewLeafReadsItsSetUpTextureWithoutKeepingOne) {
    // The two set-ups differ: krInitTexture gives scale factor (1, 1), while krGFinitKrTexture
    // leaves (0, 0). The older krNew*Leaf makers read the first and the krGFnew* records the
    // second.
    const KrTexture fresh = textureSetUpBy(krInitTexture);
    const KrTexture zeroFilled =
        textureSetUpBy([](KrTexture* texture) { krGFinitKrTexture(texture); });
    EXPECT_EQ(fresh.scaleFactor, (KrSFVec2f{1, 1}));
    EXPECT_EQ(zeroFilled.scaleFactor, (KrSFVec2f{0, 0}));
    const struct {
        const char* name;
        KrLeaf* (*make)();
        const KrTexture& expected;
    } cases[] = {
        {"krNewFaceLeaf", krNewFaceLeaf, fresh},
        {"krNewSphereLeaf", krNewSphereLeaf, fresh},
        {"krNewCubeLeaf", krNewCubeLeaf, fresh},
        {"krGFnewKrFace", [] { return &krGFnewKrFace()->shape.head; }, zeroFilled},
        {"krGFnewKrMwExtrusion", [] { return &krGFnewKrMwExtrusion()->shape.head; }, zeroFilled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KrLeaf* first = c.make();
        // A maker may return a chain of leaves. Each leaf in it is checked, and krDeleteAllLeaf
        // frees the whole chain.
        for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
            const KrLazyPart<KrTexture>& texture = reinterpret_cast<KrShape*>(leaf)->texture;
            expectTexture(texture.get(), c.expected);
            EXPECT_FALSE(texture.isMade());
        }
        krDeleteAllLeaf(first);
    }
}

// A face's normal and index parts: a deep copy owns copies, a shallow copy
// gets parts of its own that share the lists, clearing gives them back, and
// each part is freed once whichever way its face goes.
TEST_F(ShapeTest, FacePartsCopyClearAndDeleteOnce) {
    KrFace* face = krGFnewKrFace();
    EXPECT_FALSE(face->computedNormal.isMade());
    EXPECT_FALSE(face->indices.isMade());
    EXPECT_EQ(face->computedNormal.get().faceNormalValid, 0);
    // Writing through edit() gives the face a computed-normal part of its own, so the copies below
    // have one to duplicate.
    face->computedNormal.edit() = {{0, 0, -1}, 1};
    KrFaceIndices given{.colorPerVertex = 1};
    fill(given.colorIndex, 3);
    // The face takes over given's index array: later checks treat given.colorIndex.array as the
    // face's own pointer, and given is never cleared.
    krSetFaceIndices(face, given);
    ASSERT_TRUE(face->indices.isMade());

    KrFace* copy = krGFnewCopyKrFace(face);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->indices.get().colorIndex.array, given.colorIndex.array);
    EXPECT_EQ(items(copy->indices.get().colorIndex), items(given.colorIndex));
    // The deep copy holds a computed-normal part at its own address.
    EXPECT_NE(&copy->computedNormal.get(), &face->computedNormal.get());

    // Parts of its own that own no list, which the shallow copy replaces.
    KrFace* shallow = krGFnewKrFace();
    shallow->computedNormal.edit().faceNormalValid = 1;
    krSetFaceIndices(shallow, KrFaceIndices{.normalPerVertex = 1});
    // The shallow copy gets an index part at its own address that holds face's list pointers. Its
    // earlier normalPerVertex of 1 gives way to face's 0, and the face normal comes from face.
    ASSERT_EQ(krGFshallowCopyKrFace(shallow, face), 0);
    EXPECT_NE(&shallow->indices.get(), &face->indices.get());
    EXPECT_EQ(shallow->indices.get().colorIndex.array, given.colorIndex.array);
    EXPECT_EQ(shallow->indices.get().normalPerVertex, 0);
    EXPECT_EQ(shallow->computedNormal.get().faceNormal, (KrSFVec3f{0, 0, -1}));
    // Emptied before shallow is deleted, so deleting its part does not free the array that face
    // still owns.
    shallow->indices.edit() = {}; // the original's lists

    // Giving the initial values back keeps the part a face has.
    krSetFaceIndices(copy, KrFaceIndices{});
    EXPECT_TRUE(copy->indices.isMade());
    EXPECT_EQ(copy->indices.get().colorIndex.count, 0);

    // Clear drops both parts; the face then reads the set-up values again, such as colorPerVertex
    // 0.
    ASSERT_EQ(krGFclearKrFace(face), 0);
    EXPECT_FALSE(face->computedNormal.isMade());
    EXPECT_FALSE(face->indices.isMade());
    EXPECT_EQ(face->indices.get().colorPerVertex, 0);
    // Each of the three faces, with its own parts or shared ones, is deleted once and returns 0.
    EXPECT_EQ(krGFdeleteKrFace(shallow), 0);
    EXPECT_EQ(krGFdeleteKrFace(copy), 0);
    EXPECT_EQ(krGFdeleteKrFace(face), 0);
}

// Initial values make no part; a copy from a face without one makes none
// either, and keeps index lists that the source does not give.
TEST_F(ShapeTest, FacesWithoutIndexValuesGetNoPart) {
    KrFace* face = krGFnewKrFace();
    // An all-initial index set makes no part; a single non-initial field, normalPerVertex, does
    // make one.
    krSetFaceIndices(face, KrFaceIndices{});
    EXPECT_FALSE(face->indices.isMade());
    krSetFaceIndices(face, KrFaceIndices{.normalPerVertex = 1});
    EXPECT_TRUE(face->indices.isMade());

    KrFace* plain = krGFnewKrFace();
    KrFace* copy = krGFnewCopyKrFace(plain);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->indices.isMade());
    EXPECT_FALSE(copy->computedNormal.isMade());

    KrFaceIndices kept{};
    fill(kept.texCoordIndex, 2);
    // kept replaces the earlier normalPerVertex of 1, so the face now holds just a two-entry
    // texCoordIndex of 1 and 4.
    krSetFaceIndices(face, kept);
    ASSERT_EQ(krGFcopyKrFace(face, plain), 0);
    EXPECT_EQ(items(face->indices.get().texCoordIndex), items(kept.texCoordIndex));
    EXPECT_EQ(face->indices.get().normalPerVertex, 0);

    EXPECT_EQ(krGFdeleteKrFace(copy), 0);
    EXPECT_EQ(krGFdeleteKrFace(plain), 0);
    EXPECT_EQ(krGFdeleteKrFace(face), 0);
}

// Copies own the texture they take, shallow copies share its lists as they
// share every list, and clearing leaves the matrix and the repeat flags.
TEST_F(ShapeTest, LeavesCopyClearAndDeleteTheirTextureWithOrWithoutOne) {
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "textured" : "without texture");
        KrFace* face = krGFnewKrFace();
        // Without a texture of its own, original points at the set-up texture, so the untextured
        // case compares the copy against set-up values.
        const KrTexture* original = &face->shape.texture.get();
        if (textured) {
            KrTexture& texture = face->shape.texture.edit();
            ASSERT_EQ(krGFinitMFVec2f(&texture.texCoord, 2), 0);
            texture.texCoord.array[1] = {0.5, 0.25};
            // A translation of (3, 4) and repeatS of 1 are set so that the clear below can be seen
            // to keep them.
            texture.matrix.t = {3, 4};
            texture.repeatS = 1;
            original = &texture;
        }

        KrFace* copy = krGFnewCopyKrFace(face);
        ASSERT_NE(copy, nullptr);
        const KrTexture& copied = copy->shape.texture.get();
        // The copy makes a texture part of its own only when the source had one.
        EXPECT_EQ(copy->shape.texture.isMade(), textured);
        EXPECT_EQ(items(copied.texCoord), items(original->texCoord));
        EXPECT_EQ(copied.matrix.t, original->matrix.t);
        EXPECT_EQ(copied.repeatS, original->repeatS);
        if (textured) {
            EXPECT_NE(&copied, original);
            EXPECT_NE(copied.texCoord.array, original->texCoord.array);
        }

        KrFace* shallow = krGFnewKrFace();
        ASSERT_EQ(krGFshallowCopyKrFace(shallow, face), 0);
        EXPECT_EQ(shallow->shape.texture.isMade(), textured);
        // The shallow copy shares the coordinate array pointer, null in the untextured case, but
        // never the source's texture part itself.
        EXPECT_EQ(shallow->shape.texture.get().texCoord.array, original->texCoord.array);
        EXPECT_EQ(shallow->shape.texture.get().matrix.t, original->matrix.t);
        // Emptied before shallow is deleted, so that deleting it does not free face's coordinate
        // list.
        if (textured) {
            EXPECT_NE(&shallow->shape.texture.get(), original);
            shallow->shape.texture.edit().texCoord = {}; // the original's list
        }

        // Clearing empties the coordinate list but keeps the matrix translation and repeatS.
        ASSERT_EQ(krGFclearKrFace(copy), 0);
        EXPECT_EQ(copy->shape.texture.get().texCoord.count, 0);
        EXPECT_EQ(copy->shape.texture.get().matrix.t, original->matrix.t);
        EXPECT_EQ(copy->shape.texture.get().repeatS, original->repeatS);

        EXPECT_EQ(krGFdeleteKrFace(shallow), 0);
        EXPECT_EQ(krGFdeleteKrFace(copy), 0);
        // The face is deleted through krDeleteLeaf on its head, which returns null here.
        EXPECT_EQ(krDeleteLeaf(&face->shape.head), nullptr);
    }
}

// The parser gives every leaf the shared default points; a leaf whose texture
// comes back to such a shared one gives its own part back.
TEST_F(ShapeTest, ALeafWithOnlyTheDefaultPointsKeepsNoTextureOfItsOwn) {
    KrLeaf* leaf = krNewFaceLeaf();
    KrLazyPart<KrTexture>& texture = reinterpret_cast<KrShape*>(leaf)->texture;
    // The callback edits a working texture. Once it holds only the shared default points, the leaf
    // still has no part of its own, yet reads four points with entry 2 at (1, 1).
    changeLeafTexture(texture, [](KrTexture& own) {
        krGFshareDefaultMFVec2f(&own.texCoord, 4);
        return 0;
    });
    EXPECT_FALSE(texture.isMade());
    ASSERT_EQ(texture.get().texCoord.count, 4);
    EXPECT_EQ(texture.get().texCoord.array[2], (KrSFVec2f{1, 1}));

    // A non-zero rotation differs from the shared texture, so the leaf keeps a part. Setting the
    // rotation back to 0.0 makes the texture equal again and the part is given back.
    changeLeafTexture(texture, [](KrTexture& own) {
        own.rotation = 0.5;
        return 0;
    });
    EXPECT_TRUE(texture.isMade());
    EXPECT_EQ(texture.get().texCoord.count, 4);
    changeLeafTexture(texture, [](KrTexture& own) {
        own.rotation = 0.0;
        return 0;
    });
    EXPECT_FALSE(texture.isMade());

    // Clearing returns the leaf to the plain set-up texture: there is still no part, and the
    // default points are gone from what it reads (count 0).
    ASSERT_EQ(clearLeafTexture(texture), 0);
    EXPECT_FALSE(texture.isMade());
    EXPECT_EQ(texture.get().texCoord.count, 0);
    krDeleteLeaf(leaf);
}

} // namespace
