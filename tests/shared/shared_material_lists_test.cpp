// Leaves whose material lists share one read-only array: every road that
// copies, writes or frees a leaf's lists must leave the other leaves' values
// alone and give the array back exactly once (the sanitizer preset runs each
// array in an allocation of its own, so a double free or a read after the
// last release is reported there).
#include "nodes/shape_material.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/diagnostics.h"
#include "base/node_types.h"
#include "nodes/appearance.h"
#include "nodes/shape.h"
#include "scene/leaf.h"

namespace {

constexpr KrSFColor kRed{1, 0, 0};
constexpr double kHalf = 0.5;

// The leaf's own record: these tests share its lists one by one.
KrMaterial& materialOf(KrLeaf* leaf) {
    return *editLeafMaterial(reinterpret_cast<KrShape*>(leaf)->material);
}

// A Cube's six faces, each with a red diffuse colour and a transparency of
// one half from the shared store; deleted with the fixture.
class SharedMaterialLists : public ::testing::Test {
  protected:
    void SetUp() override {
        baseline = krCountSharedMaterialLists();
        KrLeaf* first = krNewCubeLeaf();
        ASSERT_NE(first, nullptr);
        for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
            faces.push_back(leaf);
            ASSERT_EQ(krShareMaterialColors(&materialOf(leaf).diffuseColor, &kRed, 1), 0);
            ASSERT_EQ(krShareMaterialFloats(&materialOf(leaf).transparency, &kHalf, 1), 0);
        }
        for (KrLeaf* leaf : faces)
            leaf->next = nullptr;
    }

    void TearDown() override {
        for (KrLeaf* leaf : faces)
            krDeleteLeaf(leaf);
        EXPECT_EQ(krCountSharedMaterialLists(), baseline) << "a shared array outlived its leaves";
    }

    const KrSFColor* redArray() const { return materialOf(faces[0]).diffuseColor.array; }

    void expectOthersStillRed(std::size_t except) const {
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (i == except)
                continue;
            const KrMaterial& material = materialOf(faces[i]);
            ASSERT_EQ(material.diffuseColor.count, 1);
            EXPECT_EQ(material.diffuseColor.array, redArray());
            EXPECT_EQ(material.diffuseColor.array[0].r, 1.0) << "face " << i;
            EXPECT_EQ(material.transparency.array[0], kHalf) << "face " << i;
        }
    }

    std::size_t baseline = 0;
    std::vector<KrLeaf*> faces;
    KrDiagnosticCapture capture;
};

TEST_F(SharedMaterialLists, EqualValuesShareOneArrayUntilTheLastLeafGoes) {
    EXPECT_EQ(krCountSharedMaterialLists(), baseline + 2);
    EXPECT_EQ(krIsSharedMaterialList(redArray()), 1);
    expectOthersStillRed(0);

    // Other values make an array of their own.
    const KrSFColor green{0, 1, 0};
    ASSERT_EQ(krShareMaterialColors(&materialOf(faces[5]).diffuseColor, &green, 1), 0);
    EXPECT_NE(materialOf(faces[5]).diffuseColor.array, redArray());
    EXPECT_EQ(krCountSharedMaterialLists(), baseline + 3);

    // Deleting leaves one by one keeps the array for the ones left.
    for (int i = 0; i < 4; ++i) {
        krDeleteLeaf(faces.front());
        faces.erase(faces.begin());
        expectOthersStillRed(faces.size() - 1);
    }
    EXPECT_EQ(krCountSharedMaterialLists(), baseline + 3);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(SharedMaterialLists, ALeafCopyOwnsItsLists) {
    auto* copy = krGFnewCopyKrFace(reinterpret_cast<KrFace*>(faces[2]));
    ASSERT_NE(copy, nullptr);
    const KrMaterial& copied = copy->shape.material.get();
    EXPECT_NE(copied.diffuseColor.array, redArray());
    EXPECT_EQ(krIsSharedMaterialList(copied.diffuseColor.array), 0);
    EXPECT_EQ(copied.diffuseColor.array[0].r, 1.0);
    EXPECT_EQ(copied.transparency.array[0], kHalf);
    krDeleteLeaf(&copy->shape.head);
    expectOthersStillRed(99);
}

// A record copied by value holds the source's arrays; copying into it must
// give it its own without releasing the source's reference.
TEST_F(SharedMaterialLists, CopyIntoACopyByValueLeavesTheSourceItsReference) {
    KrMaterial byValue = materialOf(faces[1]);
    ASSERT_EQ(krGFcopyKrMaterial(&byValue, &materialOf(faces[1])), 0);
    EXPECT_NE(byValue.diffuseColor.array, redArray());
    EXPECT_EQ(byValue.diffuseColor.array[0].r, 1.0);
    krDeleteMaterial(&byValue);
    expectOthersStillRed(99);
}

// Copying into a leaf that holds shared lists replaces them.
TEST_F(SharedMaterialLists, CopyIntoALeafWithSharedListsReleasesThem) {
    KrMaterial* blue = krGFnewKrMaterial();
    ASSERT_NE(blue, nullptr);
    ASSERT_EQ(krGFinitMFColor(&blue->diffuseColor, 1), 0);
    blue->diffuseColor.array[0] = {0, 0, 1};
    ASSERT_EQ(krGFinitMFFloat(&blue->transparency, 1), 0);
    ASSERT_EQ(krGFcopyKrMaterial(&materialOf(faces[3]), blue), 0);
    EXPECT_EQ(materialOf(faces[3]).diffuseColor.array[0].b, 1.0);
    EXPECT_EQ(krIsSharedMaterialList(materialOf(faces[3]).diffuseColor.array), 0);
    EXPECT_EQ(krGFdeleteKrMaterial(blue), 0);
    expectOthersStillRed(3);
}

// Every road that writes a leaf's values touches that leaf alone.
TEST_F(SharedMaterialLists, WritesGiveTheLeafItsOwnArray) {
    const KrSFColor blueValue{0, 0, 1};
    KrMFColor blue{1, const_cast<KrSFColor*>(&blueValue)};
    ASSERT_EQ(krSetLeafDiffuse(faces[0], &blue), 0);
    EXPECT_EQ(materialOf(faces[0]).diffuseColor.array[0].b, 1.0);
    EXPECT_NE(materialOf(faces[0]).diffuseColor.array, materialOf(faces[1]).diffuseColor.array);

    KrMFFloat* transparency = krGetLeafTransparency(faces[1]);
    ASSERT_NE(transparency, nullptr);
    EXPECT_EQ(krIsSharedMaterialList(transparency->array), 0);
    transparency->array[0] = 0.25;

    // The VRML 2.0 Material conversion writes entry 0 of each list.
    ASSERT_EQ(krGFconvertKrMwMaterialIntoKrMaterial(nullptr, nullptr, 0, &materialOf(faces[2]), 0,
                                                    krGEIndexedFaceSet),
              0);
    EXPECT_EQ(materialOf(faces[2]).diffuseColor.array[0].g, 0.8);

    for (std::size_t i = 3; i < faces.size(); ++i) {
        EXPECT_EQ(materialOf(faces[i]).diffuseColor.array[0].r, 1.0);
        EXPECT_EQ(materialOf(faces[i]).transparency.array[0], kHalf);
    }
    EXPECT_EQ(materialOf(faces[1]).transparency.array[0], 0.25);
}

TEST_F(SharedMaterialLists, ClearingAndSharingAgainKeepTheCountsRight) {
    EXPECT_EQ(krGFclearKrMaterial(&materialOf(faces[0])), 0);
    EXPECT_EQ(materialOf(faces[0]).diffuseColor.count, 0);
    ASSERT_EQ(krShareMaterialColors(&materialOf(faces[1]).diffuseColor, &kRed, 1), 0);
    ASSERT_EQ(krShareMaterialColors(&materialOf(faces[2]).diffuseColor, nullptr, 0), 0);
    EXPECT_EQ(materialOf(faces[2]).diffuseColor.count, 0);
    EXPECT_EQ(materialOf(faces[2]).diffuseColor.array, nullptr);
    EXPECT_EQ(krOwnMaterialLists(&materialOf(faces[4])), 0);
    EXPECT_EQ(krIsSharedMaterialList(materialOf(faces[4]).transparency.array), 0);
    EXPECT_EQ(krCountSharedMaterialLists(), baseline + 2);
}

// More different values than the store's table has places: values push each
// other out of it, and arrays pushed out are still found while they are the
// newest of their value, never after their last release (the sanitizer
// preset reports a look at a released array), and each goes back once.
TEST(SharedMaterialStore, ManyDifferentValuesComeAndGo) {
    const std::size_t baseline = krCountSharedMaterialLists();
    constexpr int kValues = 5000;
    auto colorOf = [](int i) { return KrSFColor{i * 0.25, 1.0 / (i + 1), -i * 0.5}; };
    std::vector<KrMaterial> first(kValues);
    std::vector<KrMaterial> second(kValues);
    for (int i = 0; i < kValues; ++i) {
        krInitMaterial(&first[i]);
        krInitMaterial(&second[i]);
        const KrSFColor color = colorOf(i);
        ASSERT_EQ(krShareMaterialColors(&first[i].diffuseColor, &color, 1), 0);
        ASSERT_EQ(krShareMaterialColors(&second[i].diffuseColor, &color, 1), 0);
        EXPECT_EQ(second[i].diffuseColor.array, first[i].diffuseColor.array) << i;
    }
    EXPECT_EQ(krCountSharedMaterialLists(), baseline + kValues);
    for (int i = 0; i < kValues; i += 2)
        krDeleteMaterial(&first[i]);
    for (int i = 0; i < kValues; i += 2)
        krDeleteMaterial(&second[i]);
    EXPECT_EQ(krCountSharedMaterialLists(), baseline + kValues / 2);
    for (int i = 0; i < kValues; ++i) {
        const KrSFColor color = colorOf(i);
        ASSERT_EQ(krShareMaterialColors(&second[i].diffuseColor, &color, 1), 0);
        ASSERT_EQ(second[i].diffuseColor.count, 1);
        EXPECT_EQ(second[i].diffuseColor.array[0].r, color.r) << i;
        EXPECT_EQ(second[i].diffuseColor.array[0].b, color.b) << i;
    }
    for (int i = 0; i < kValues; ++i) {
        krDeleteMaterial(&first[i]);
        krDeleteMaterial(&second[i]);
    }
    EXPECT_EQ(krCountSharedMaterialLists(), baseline);
}

} // namespace
