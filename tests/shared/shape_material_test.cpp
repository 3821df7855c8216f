/*
 * Tests the material setters and getters on the hand-built shape leaves of ShapeLeafScene, and the
 * material and colour-list records on their own. Colors and Floats expose a std::vector as a
 * KrMFColor or KrMFFloat view, so the library reads from the test's storage. Object-level setters
 * reach the leaves of a group's children, or whole subtrees with the All variants. A leaf of a
 * non-shape type makes a set fail with a warning. Warnings are compared as exact text from the
 * fixture's capture.
 */
#include "nodes/shape_material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shape_leaf_scene.h"

namespace {

// A colour list that owns its array for the length of a test.
struct Colors {
    // An empty vector gives count 0 with a null array, rather than whatever data() returns for an
    // empty vector. Copying a Colors would leave the copy's list pointing at the first object's
    // buffer.
    explicit Colors(std::vector<KrSFColor> values) : values(std::move(values)) {
        list.count = static_cast<int32_t>(this->values.size());
        list.array = this->values.empty() ? nullptr : this->values.data();
    }
    std::vector<KrSFColor> values;
    KrMFColor list{};
};

// Same layout as Colors, for lists of doubles.
struct Floats {
    explicit Floats(std::vector<double> values) : values(std::move(values)) {
        list.count = static_cast<int32_t>(this->values.size());
        list.array = this->values.empty() ? nullptr : this->values.data();
    }
    std::vector<double> values;
    KrMFFloat list{};
};

// Reads only the red channel of each entry. That is enough here, because the test colours differ
// only in red.
std::vector<double> redsOf(const KrMFColor& list) {
    std::vector<double> reds;
    for (int32_t i = 0; i < list.count; ++i)
        reds.push_back(list.array[i].r);
    return reds;
}

using ShapeMaterialTest = ShapeLeafScene;

// Setting a list with the same count as the leaf's current one writes into the existing array, so
// its address does not change. A different count replaces the array: three entries, then two.
TEST_F(ShapeMaterialTest, SameCountReusesTheArrayAndOtherCountReplacesIt) {
    KrLeaf* leaf = addLeaf(top(), kFaceLeaf);
    Colors three({{0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}});
    ASSERT_EQ(krSetLeafDiffuse(leaf, &three.list), 0);
    // Saved so the address can be compared after the second set of three.
    KrSFColor* firstArray = asShape(leaf)->material.get().diffuseColor.array;

    Colors otherThree({{0.4, 0, 0}, {0.5, 0, 0}, {0.6, 0, 0}});
    ASSERT_EQ(krSetLeafDiffuse(leaf, &otherThree.list), 0);
    EXPECT_EQ(asShape(leaf)->material.get().diffuseColor.array, firstArray);
    EXPECT_EQ(redsOf(asShape(leaf)->material.get().diffuseColor), (std::vector<double>{0.4, 0.5, 0.6}));

    Colors two({{0.7, 0, 0}, {0.8, 0, 0}});
    ASSERT_EQ(krSetLeafDiffuse(leaf, &two.list), 0);
    EXPECT_EQ(redsOf(asShape(leaf)->material.get().diffuseColor), (std::vector<double>{0.7, 0.8}));
    EXPECT_EQ(capture.text(), "");
}

// An empty list leaves an empty list: it never asks the allocator for 0
// bytes, which would end the process.
TEST_F(ShapeMaterialTest, EmptyListsEmptyTheLeafListWithoutAllocating) {
    KrFatalTrap trap;
    KrLeaf* leaf = addLeaf(top(), kFaceLeaf);
    Colors two({{1, 0, 0}, {0, 1, 0}});
    Floats one({0.5});
    ASSERT_EQ(krSetLeafAmbient(leaf, &two.list), 0);
    ASSERT_EQ(krSetLeafTransparency(leaf, &one.list), 0);

    Colors noColors({});
    Floats noValues({});
    EXPECT_EQ(krSetLeafAmbient(leaf, &noColors.list), 0);
    EXPECT_EQ(krSetLeafTransparency(leaf, &noValues.list), 0);
    // Emptying a list that is already empty must again leave count 0 with a null array.
    EXPECT_EQ(krSetLeafAmbient(leaf, &noColors.list), 0);

    const KrMaterial& material = asShape(leaf)->material.get();
    EXPECT_EQ(material.ambientColor.count, 0);
    EXPECT_EQ(material.ambientColor.array, nullptr);
    EXPECT_EQ(material.transparency.count, 0);
    EXPECT_EQ(material.transparency.array, nullptr);

    // A new list with zero entries is a record with no array, not a null record.
    KrMFColor* made = krNewKrMFColor(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->count, 0);
    EXPECT_EQ(made->array, nullptr);
    krDeleteKrMFColor(made);
    EXPECT_EQ(capture.text(), "");
}

// The group has no leaves of its own. The set must reach every face leaf of both children,
// including the second leaf of the first child.
TEST_F(ShapeMaterialTest, ColourOnAGroupReachesEveryLeafOfBothChildren) {
    KrObj* group = top();
    KrObj* first = child(group);
    KrObj* second = child(group);
    std::vector<KrLeaf*> leaves = {addLeaf(first, kFaceLeaf), addLeaf(first, kFaceLeaf),
                                   addLeaf(second, kFaceLeaf)};
    Colors red({{1, 0, 0}});

    EXPECT_EQ(krSetObjDiffuse(group, &red.list), 0);

    for (KrLeaf* leaf : leaves)
        EXPECT_EQ(redsOf(asShape(leaf)->material.get().diffuseColor), std::vector<double>{1.0});
}

// The failing child's chain is face, point light, face. The set stops at the point light and
// returns -1, so the face before it is set and the face after it is not. The group set still
// returns 0 and goes on to the fine child. The warning appears twice: once for the direct call and
// once when the group reaches that child.
TEST_F(ShapeMaterialTest, GroupSetGoesOnPastAFailingChild) {
    KrObj* group = top();
    KrObj* failing = child(group);
    KrObj* fine = child(group);
    KrLeaf* before = addLeaf(failing, kFaceLeaf);
    addLeaf(failing, kPointLightLeaf);
    KrLeaf* after = addLeaf(failing, kFaceLeaf);
    KrLeaf* other = addLeaf(fine, kFaceLeaf);
    Colors blue({{0, 0, 1}});

    EXPECT_EQ(krSetObjSpecular(failing, &blue.list), -1);
    EXPECT_EQ(krSetObjSpecular(group, &blue.list), 0);

    EXPECT_EQ(asShape(before)->material.get().specularColor.count, 1);
    EXPECT_EQ(asShape(after)->material.get().specularColor.count, 0);
    EXPECT_EQ(asShape(other)->material.get().specularColor.count, 1);
    EXPECT_EQ(capture.text(), "KrWarning: krSetLeafMaterialColor: LeafType is invalid\n\n"
                              "KrWarning: krSetLeafMaterialColor: LeafType is invalid\n\n");
}

// The plain setter on root leaves the grandchild's face untouched. The All variant reaches every
// descendant and stores 0.75 there.
TEST_F(ShapeMaterialTest, HierarchySetReachesDescendantsOfAShapeObject) {
    KrObj* root = top();
    KrObj* grandchild = child(child(root));
    KrLeaf* own = addLeaf(root, kFaceLeaf);
    KrLeaf* deep = addLeaf(grandchild, kFaceLeaf);
    Floats shiny({0.75});

    EXPECT_EQ(krSetObjShininess(root, &shiny.list), 0);
    EXPECT_EQ(asShape(deep)->material.get().shininess.count, 0);

    EXPECT_EQ(krSetObjAllShininess(root, &shiny.list), 0);
    EXPECT_EQ(asShape(own)->material.get().shininess.count, 1);
    ASSERT_EQ(asShape(deep)->material.get().shininess.count, 1);
    EXPECT_EQ(asShape(deep)->material.get().shininess.array[0], 0.75);
}

// The group has no shape leaf of its own, so the plain getter gives null. The All getters search
// depth first, past the child whose only leaf is a point light, and return the address of the face
// leaf's list itself, not a copy.
TEST_F(ShapeMaterialTest, GettersFindTheFirstShapeLeafDepthFirst) {
    KrObj* group = top();
    KrObj* empty = child(group);
    addLeaf(empty, kPointLightLeaf);
    KrObj* shaped = child(group);
    KrLeaf* leaf = addLeaf(shaped, kFaceLeaf);

    EXPECT_EQ(krGetObjShininess(group), nullptr);
    // The leaf's own lists, which the getter gave the leaf.
    const KrMFFloat* shininess = krGetObjAllShininess(group);
    EXPECT_EQ(shininess, &asShape(leaf)->material.get().shininess);
    const KrMFColor* emissive = krGetObjAllEmissive(group);
    EXPECT_EQ(emissive, &asShape(leaf)->material.get().emissiveColor);
    // A getter on a non-shape leaf returns null without a warning, as the empty capture shows.
    EXPECT_EQ(krGetLeafAmbient(empty->firstLeaf), nullptr);
    EXPECT_EQ(capture.text(), "");
}

// Each call runs while the array is being built, so the warnings arrive in the order of the cases.
// The codes 7, 5, 2 and 0 are ones each function refuses. The getter's null result is mapped to -1
// so it fits the same table.
TEST_F(ShapeMaterialTest, BadAttributesWarnInTheirOwnWords) {
    KrLeaf* leaf = addLeaf(top(), kFaceLeaf);
    Colors one({{1, 1, 1}});
    Floats value({1.0});
    struct {
        const char* call;
        int result;
        const char* warning;
    } cases[] = {
        {"krSetLeafMaterial", krSetLeafMaterial(leaf, &one.list, 7),
         "KrWarning: krSetLeafMaterial: attribute is invalid\n\n"},
        {"krSetLeafMaterialColor", krSetLeafMaterialColor(leaf, &one.list, 5),
         "KrWarning: krSetLeafMaterialColor: attribute is invalid\n\n"},
        {"krSetLeafMaterialFloat", krSetLeafMaterialFloat(leaf, &value.list, 2),
         "KrWarning: krSetLeafMaterialFloat: attribute is invalid\n\n"},
        {"krGetLeafMaterial", krGetLeafMaterial(leaf, 0) == nullptr ? -1 : 0,
         "KrWarning: krGetLeafMaterial: attribute is invalid\n\n"},
    };
    // Concatenated in case order, to compare against the whole capture at once.
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.result, -1);
        expected += c.warning;
    }
    EXPECT_EQ(capture.text(), expected);
}

TEST_F(ShapeMaterialTest, DeleteReportsAListWithACountButNoArray) {
    KrMaterial material{};
    krInitMaterial(&material);
    material.diffuseColor.count = 2;
    material.specularPower.count = 1;

    // A list with a count but a null array is reported by name. It is still reset, so
    // diffuse_color ends with count 0.
    krDeleteMaterial(&material);

    EXPECT_EQ(capture.text(), "KrWarning: krDeleteMaterial: diffuse_color is invalid\n\n"
                              "KrWarning: krDeleteMaterial: specularpower is invalid\n\n");
    EXPECT_EQ(material.diffuseColor.count, 0);
}

// Runs without the scene fixture or a world. The deep copy gets new arrays with equal values but
// leaves defName null. The shallow copy shares the array pointers, so only source and the deep
// copy are deleted.
TEST(ShapeMaterialRecord, DeepCopyOwnsItsListsAndShallowCopySharesThem) {
    KrDiagnosticCapture capture;
    KrMaterial* source = krGFnewKrMaterial();
    ASSERT_NE(source, nullptr);
    source->entryCount = 2;
    source->ambientIntensity = 0.3;
    for (KrMFColor* list : {&source->ambientColor, &source->diffuseColor, &source->specularColor,
                            &source->emissiveColor})
        ASSERT_EQ(krGFinitMFColor(list, 2), 0);
    for (KrMFFloat* list : {&source->shininess, &source->transparency, &source->specularPower})
        ASSERT_EQ(krGFinitMFFloat(list, 1), 0);
    source->diffuseColor.array[1] = {0.9, 0.8, 0.7};
    source->defName = krStrdup("Red");

    KrMaterial* copy = krGFnewCopyKrMaterial(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->entryCount, 2);
    EXPECT_EQ(copy->ambientIntensity, 0.3);
    EXPECT_NE(copy->diffuseColor.array, source->diffuseColor.array);
    EXPECT_EQ(copy->diffuseColor.array[1].g, 0.8);
    EXPECT_EQ(copy->defName, nullptr);

    KrMaterial shallow{};
    ASSERT_EQ(krGFshallowCopyKrMaterial(&shallow, source), 0);
    EXPECT_EQ(shallow.diffuseColor.array, source->diffuseColor.array);

    // Clear empties the lists but keeps the record, which delete then frees. Delete on null
    // returns 0.
    EXPECT_EQ(krGFclearKrMaterial(copy), 0);
    EXPECT_EQ(copy->diffuseColor.count, 0);
    EXPECT_EQ(krGFdeleteKrMaterial(copy), 0);
    EXPECT_EQ(krGFdeleteKrMaterial(source), 0);
    EXPECT_EQ(krGFdeleteKrMaterial(nullptr), 0);
    EXPECT_EQ(capture.text(), "");
}

// Index 1 is the last valid entry of a two-entry list, and -1 and 2 fall outside it. Both set and
// get refuse those with -1 and a warning. The outputs keep 0.1 from the earlier successful get.
TEST(ColourLists, IndexesOutsideTheListAreRefused) {
    KrDiagnosticCapture capture;
    KrMFColor* list = krNewKrMFColor(2);
    ASSERT_NE(list, nullptr);
    double r = 0, g = 0, b = 0;

    EXPECT_EQ(krSetKrMFColor(list, 1, 0.1, 0.2, 0.3), 0);
    EXPECT_EQ(krGetKrMFColor(list, 1, &r, &g, &b), 0);
    EXPECT_EQ(b, 0.3);
    for (int index : {-1, 2}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(krSetKrMFColor(list, index, 1, 1, 1), -1);
        EXPECT_EQ(krGetKrMFColor(list, index, &r, &g, &b), -1);
    }
    EXPECT_EQ(r, 0.1);
    EXPECT_NE(capture.text(), "");
    krDeleteKrMFColor(list);
}

} // namespace
