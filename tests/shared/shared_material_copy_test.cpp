// Copying one leaf's material into another leaf that already holds shared
// read-only lists: equal values of different fields share one array (black
// is both the specular and the emissive colour of most leaves), so the copy
// must neither write into an array other leaves read nor drop a reference
// without giving it back.
#include "nodes/shape_material.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/diagnostics.h"
#include "nodes/shape.h"
#include "scene/leaf.h"

namespace {

constexpr KrSFColor kBlack{0, 0, 0};
constexpr KrSFColor kRed{1, 0, 0};
constexpr KrSFColor kGreen{0, 1, 0};

// The leaf's own record: these tests share its lists one by one.
KrMaterial& materialOf(KrLeaf* leaf) {
    return *editLeafMaterial(reinterpret_cast<KrShape*>(leaf)->material);
}

class SharedMaterialCopy : public ::testing::Test {
  protected:
    void SetUp() override { baseline = krCountSharedMaterialLists(); }

    void TearDown() override {
        for (KrLeaf* leaf : leaves)
            krDeleteLeaf(leaf);
        EXPECT_EQ(krCountSharedMaterialLists(), baseline) << "a shared array outlived its leaves";
    }

    KrLeaf* newFace(const KrSFColor& specular, const KrSFColor& emissive) {
        KrLeaf* leaf = krNewFaceLeaf();
        EXPECT_NE(leaf, nullptr);
        if (leaf == nullptr)
            return nullptr;
        leaves.push_back(leaf);
        EXPECT_EQ(krShareMaterialColors(&materialOf(leaf).specularColor, &specular, 1), 0);
        EXPECT_EQ(krShareMaterialColors(&materialOf(leaf).emissiveColor, &emissive, 1), 0);
        return leaf;
    }

    std::size_t baseline = 0;
    std::vector<KrLeaf*> leaves;
    KrDiagnosticCapture capture;
};

// The target's specular array is the one black array, which the source holds
// as its emissive colour: it is still the target's own reference, and the
// source's red must not be written into it.
TEST_F(SharedMaterialCopy, ACopyNeverWritesIntoAnArrayOtherLeavesRead) {
    KrLeaf* target = newFace(kBlack, kGreen);
    KrLeaf* source = newFace(kRed, kBlack);
    KrLeaf* bystander = newFace(kBlack, kBlack);
    ASSERT_TRUE(target && source && bystander);
    ASSERT_EQ(materialOf(target).specularColor.array, materialOf(source).emissiveColor.array);

    ASSERT_EQ(krGFcopyKrMaterial(&materialOf(target), &materialOf(source)), 0);

    EXPECT_EQ(materialOf(target).specularColor.array[0].r, 1.0);
    EXPECT_EQ(materialOf(bystander).specularColor.array[0].r, 0.0)
        << "the copy wrote the source's red into the array every black leaf shares";
    EXPECT_EQ(materialOf(source).emissiveColor.array[0].r, 0.0);
    EXPECT_EQ(materialOf(target).emissiveColor.array[0].g, 0.0);
    EXPECT_EQ(krIsSharedMaterialList(materialOf(target).specularColor.array), 0);
}

// The values given may be the leaf's own list, or a copy by value of it,
// whose array the leaf may hold the last reference to: they are read before
// the leaf gives its array back.
TEST_F(SharedMaterialCopy, SettingALeafsListFromItselfKeepsItsValues) {
    KrLeaf* leaf = newFace(kRed, kBlack);
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(krSetLeafSpecular(leaf, &materialOf(leaf).specularColor), 0);
    ASSERT_EQ(materialOf(leaf).specularColor.count, 1);
    EXPECT_EQ(materialOf(leaf).specularColor.array[0].r, 1.0);
}

TEST_F(SharedMaterialCopy, SettingLeavesFromACopyOfTheLastReferenceReadsNoFreedArray) {
    const KrSFColor blue{0, 0, 1};
    KrLeaf* holder = newFace(blue, kBlack); // the only reference to the blue array
    KrLeaf* black = newFace(kBlack, kBlack);
    KrLeaf* red = newFace(kRed, kBlack);
    ASSERT_TRUE(holder && black && red);
    const KrMFColor byValue = materialOf(holder).specularColor; // no reference of its own
    for (KrLeaf* face : {holder, black, red})
        ASSERT_EQ(krSetLeafSpecular(face, const_cast<KrMFColor*>(&byValue)), 0);
    for (KrLeaf* face : {holder, black, red}) {
        ASSERT_EQ(materialOf(face).specularColor.count, 1);
        EXPECT_EQ(materialOf(face).specularColor.array[0].b, 1.0);
        EXPECT_EQ(materialOf(face).specularColor.array[0].r, 0.0);
    }
}

} // namespace
