// Leaves of equal material values read one shared record: a write through
// any road gives the written leaf a record of its own and leaves the others
// as they were, and the record goes with the last leaf that reads it (the
// sanitizer preset reports a record freed twice, read after it went, or
// never freed).
#include "nodes/shape_material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/text_hash.h"
#include "nodes/appearance.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "scene/scene_state.h"

namespace {

KrLeafMaterial& partOf(KrLeaf* leaf) {
    return reinterpret_cast<KrShape*>(leaf)->material;
}

// The values a builder reads in: lists and name borrowed from the case.
struct Values {
    KrSFColor diffuse;
    double transparency;
    const char* defName;

    KrMaterial view() const {
        KrMaterial material{};
        material.entryCount = 1;
        material.diffuseColor = {1, const_cast<KrSFColor*>(&diffuse)};
        material.transparency = {1, const_cast<double*>(&transparency)};
        material.defName = const_cast<char*>(defName);
        return material;
    }
};

const Values kRed{{1, 0, 0}, 0.5, "Paint"};
const Values kGreen{{0, 1, 0}, 0.0, nullptr};

class SharedLeafMaterial : public ::testing::Test {
  protected:
    void SetUp() override {
        records = krCountSharedMaterials();
        lists = krCountSharedMaterialLists();
    }

    void TearDown() override {
        for (KrLeaf* leaf : leaves)
            krDeleteLeaf(leaf);
        EXPECT_EQ(krCountSharedMaterials(), records) << "a shared record outlived its leaves";
        EXPECT_EQ(krCountSharedMaterialLists(), lists) << "a shared array outlived its leaves";
    }

    KrLeaf* newFace(const Values& values) {
        KrLeaf* leaf = krNewFaceLeaf();
        EXPECT_NE(leaf, nullptr);
        if (leaf == nullptr)
            return nullptr;
        leaves.push_back(leaf);
        EXPECT_EQ(shareLeafMaterialValues(partOf(leaf), values.view()), 0);
        return leaf;
    }

    void drop(KrLeaf* leaf) {
        krDeleteLeaf(leaf);
        std::erase(leaves, leaf);
    }

    static void expectReads(KrLeaf* leaf, const Values& values) {
        const KrMaterial& material = partOf(leaf).get();
        ASSERT_EQ(material.diffuseColor.count, 1);
        EXPECT_EQ(material.diffuseColor.array[0].r, values.diffuse.r);
        EXPECT_EQ(material.diffuseColor.array[0].g, values.diffuse.g);
        ASSERT_EQ(material.transparency.count, 1);
        EXPECT_EQ(material.transparency.array[0], values.transparency);
        ASSERT_NE(material.defName, nullptr);
        EXPECT_STREQ(material.defName, values.defName);
    }

    std::size_t records = 0;
    std::size_t lists = 0;
    std::vector<KrLeaf*> leaves;
    KrDiagnosticCapture capture;
};

TEST_F(SharedLeafMaterial, EqualValuesShareOneRecordAndOtherValuesMakeAnother) {
    KrLeaf* first = newFace(kRed);
    KrLeaf* second = newFace(kRed);
    KrLeaf* other = newFace(kGreen);
    ASSERT_TRUE(first && second && other);
    EXPECT_FALSE(partOf(first).isMade());
    EXPECT_EQ(&partOf(first).get(), &partOf(second).get());
    EXPECT_NE(&partOf(first).get(), &partOf(other).get());
    EXPECT_EQ(krCountSharedMaterials(), records + 2);
    // The record keeps a copy of the name: the builder's goes on its way.
    EXPECT_NE(partOf(first).get().defName, kRed.defName);
    expectReads(second, kRed);

    // Values that read as a new leaf's need no record at all.
    EXPECT_EQ(shareLeafMaterialValues(partOf(other), KrMaterial{}), 0);
    EXPECT_EQ(partOf(other).shared(), nullptr);
    EXPECT_FALSE(partOf(other).isMade());
    EXPECT_EQ(partOf(other).get().diffuseColor.count, 0);
    EXPECT_EQ(krCountSharedMaterials(), records + 1);
    EXPECT_EQ(capture.text(), "");
}

// However the hash falls, equal values still share one record and different
// values still get records of their own.
TEST_F(SharedLeafMaterial, ValuesThatHashAlikeAreStillToldApart) {
    FixedTextHashForTesting collide([](std::string_view) { return std::uint64_t{7}; });
    std::vector<Values> distinct;
    for (int i = 0; i < 40; ++i)
        distinct.push_back(Values{{i / 40.0, 0, 0}, 0.25, "Paint"});
    std::vector<KrLeaf*> made;
    for (const Values& values : distinct)
        made.push_back(newFace(values));
    EXPECT_EQ(krCountSharedMaterials(), records + distinct.size());
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        KrLeaf* again = newFace(distinct[i]);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(&partOf(again).get(), &partOf(made[i]).get()) << i;
        expectReads(again, distinct[i]);
    }
    EXPECT_EQ(krCountSharedMaterials(), records + distinct.size());
    // Freed while the records still hash as they were made.
    for (KrLeaf* leaf : std::vector<KrLeaf*>(leaves))
        drop(leaf);
}

// Lists of several values are told apart by every value and by their
// length, whether the hash tells them apart or not.
TEST_F(SharedLeafMaterial, LongerListsShareOnlyWhenEveryValueIsEqual) {
    static const KrSFColor kColors[][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 0.5}},
        {{1, 0, 0}, {0, 1, 0.25}, {0, 0, 1}},
    };
    const auto view = [](const KrSFColor* colors, int32_t count) {
        KrMaterial material{};
        material.entryCount = count;
        material.diffuseColor = {count, const_cast<KrSFColor*>(colors)};
        return material;
    };
    for (bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "every hash alike" : "keyed hash");
        std::optional<FixedTextHashForTesting> alike;
        if (collide)
            alike.emplace([](std::string_view) { return std::uint64_t{7}; });
        // Each case against the first: the full list, one value changed at
        // the end or in the middle, and the same values cut short.
        const std::pair<KrMaterial, bool> cases[] = {
            {view(kColors[0], 3), true},
            {view(kColors[1], 3), false},
            {view(kColors[2], 3), false},
            {view(kColors[0], 2), false},
        };
        KrLeaf* first = krNewFaceLeaf();
        ASSERT_NE(first, nullptr);
        leaves.push_back(first);
        ASSERT_EQ(shareLeafMaterialValues(partOf(first), view(kColors[0], 3)), 0);
        for (const auto& [values, same] : cases) {
            KrLeaf* leaf = krNewFaceLeaf();
            ASSERT_NE(leaf, nullptr);
            leaves.push_back(leaf);
            ASSERT_EQ(shareLeafMaterialValues(partOf(leaf), values), 0);
            EXPECT_EQ(&partOf(leaf).get() == &partOf(first).get(), same);
            const KrMFColor& read = partOf(leaf).get().diffuseColor;
            ASSERT_EQ(read.count, values.diffuseColor.count);
            EXPECT_EQ(std::memcmp(read.array, values.diffuseColor.array,
                                  sizeof(KrSFColor) * static_cast<std::size_t>(read.count)),
                      0);
        }
        EXPECT_EQ(krCountSharedMaterials(), records + 4);
        for (KrLeaf* leaf : std::vector<KrLeaf*>(leaves))
            drop(leaf);
    }
}

// Taking values again, by the leaf that reads them or by another once the
// record went with its last leaf, counts each reference once and never reads
// the record that went (the sanitizer preset reports such a read).
TEST_F(SharedLeafMaterial, TakingTheSameValuesAgainCountsOnce) {
    KrLeaf* first = newFace(kRed);
    ASSERT_NE(first, nullptr);
    const KrMaterial* shared = &partOf(first).get();
    ASSERT_EQ(shareLeafMaterialValues(partOf(first), kRed.view()), 0);
    EXPECT_EQ(&partOf(first).get(), shared);
    KrLeaf* second = newFace(kRed);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(&partOf(second).get(), shared);
    EXPECT_EQ(krCountSharedMaterials(), records + 1);
    drop(first);
    expectReads(second, kRed);
    drop(second);
    EXPECT_EQ(krCountSharedMaterials(), records);

    KrLeaf* later = newFace(kRed);
    ASSERT_NE(later, nullptr);
    expectReads(later, kRed);
    EXPECT_EQ(krCountSharedMaterials(), records + 1);
    // A record of the leaf's own, made and given back, finds the same one.
    ASSERT_NE(newFace(kGreen), nullptr);
    changeLeafMaterial(partOf(later), [](KrMaterial&) { return 0; });
    EXPECT_FALSE(partOf(later).isMade());
    expectReads(later, kRed);
    EXPECT_EQ(krCountSharedMaterials(), records + 2);
}

// Each road that writes a leaf's values, on one of two leaves that share.
struct WriteCase {
    const char* name;
    std::function<void(KrLeaf*)> write;
    bool ownAfter; // the host may keep writing into what it was given
};

std::vector<WriteCase> writeCases() {
    static const KrSFColor blue{0, 0, 1};
    static const double opaque = 0.0;
    return {
        {"set a colour list",
         [](KrLeaf* leaf) {
             KrMFColor list{1, const_cast<KrSFColor*>(&blue)};
             EXPECT_EQ(krSetLeafMaterialColor(leaf, &list, KR_MATERIAL_DIFFUSE), 0);
         },
         true},
        {"set a number list",
         [](KrLeaf* leaf) {
             KrMFFloat list{1, const_cast<double*>(&opaque)};
             EXPECT_EQ(krSetLeafTransparency(leaf, &list), 0);
         },
         true},
        {"write into the list a getter gives",
         [](KrLeaf* leaf) {
             KrMFColor* list = krGetLeafDiffuse(leaf);
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(krIsSharedMaterialList(list->array), 0);
             list->array[0] = blue;
         },
         true},
        {"convert a Material into the leaf",
         [](KrLeaf* leaf) {
             changeLeafMaterial(partOf(leaf), [](KrMaterial& own) {
                 return krGFconvertKrMwMaterialIntoKrMaterial(nullptr, nullptr, 0, &own, 0, 0);
             });
         },
         false},
        {"clear the shape part",
         [](KrLeaf* leaf) {
             EXPECT_EQ(krGFclearKrShape(reinterpret_cast<KrShape*>(leaf)), 0);
             // Clearing empties the leaf head as well; the leaf stays a face
             // for the delete that ends the case.
             leaf->leafType = krFaceLeaf;
         },
         false},
        {"copy another leaf's shape part in",
         [](KrLeaf* leaf) {
             KrLeaf* source = krNewFaceLeaf();
             ASSERT_NE(source, nullptr);
             ASSERT_EQ(shareLeafMaterialValues(partOf(source), kGreen.view()), 0);
             EXPECT_EQ(krGFcopyKrShape(reinterpret_cast<KrShape*>(leaf),
                                       reinterpret_cast<KrShape*>(source)),
                       0);
             krDeleteLeaf(source);
         },
         false},
    };
}

TEST_F(SharedLeafMaterial, AWriteThroughAnyRoadLeavesTheOtherLeafAsItWas) {
    for (const WriteCase& c : writeCases()) {
        SCOPED_TRACE(c.name);
        KrLeaf* written = newFace(kRed);
        KrLeaf* bystander = newFace(kRed);
        ASSERT_TRUE(written && bystander);
        const KrMaterial* shared = &partOf(bystander).get();
        ASSERT_EQ(&partOf(written).get(), shared);

        c.write(written);

        EXPECT_NE(&partOf(written).get(), shared);
        EXPECT_EQ(&partOf(bystander).get(), shared);
        expectReads(bystander, kRed);
        EXPECT_EQ(partOf(written).isMade(), c.ownAfter);
        drop(written);
        drop(bystander);
        EXPECT_EQ(krCountSharedMaterials(), records);
    }
}

// Leaves deleted in every order of a few patterns give back each record and
// array once, whether they shared, own a copy, or share a copy again.
TEST_F(SharedLeafMaterial, DeletingLeavesInAnyOrderFreesEverything) {
    using Order = std::function<void(std::vector<KrLeaf*>&)>;
    const std::vector<std::pair<const char*, Order>> orders = {
        {"first to last", [](std::vector<KrLeaf*>&) {}},
        {"last to first", [](std::vector<KrLeaf*>& all) { std::reverse(all.begin(), all.end()); }},
        {"odd places then even ones",
         [](std::vector<KrLeaf*>& all) {
             std::vector<KrLeaf*> sequence;
             for (std::size_t start : {1, 0})
                 for (std::size_t i = start; i < all.size(); i += 2)
                     sequence.push_back(all[i]);
             all = sequence;
         }},
    };
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        std::vector<KrLeaf*> made;
        for (int i = 0; i < 12; ++i)
            made.push_back(newFace(i % 3 == 0 ? kGreen : kRed));
        // One leaf with a record of its own, one made and shared again, and
        // a copy.
        ASSERT_NE(editLeafMaterial(partOf(made[1])), nullptr);
        changeLeafMaterial(partOf(made[2]), [](KrMaterial&) { return 0; });
        made.push_back(&krGFnewCopyKrFace(reinterpret_cast<KrFace*>(made[4]))->shape.head);
        leaves.push_back(made.back());
        EXPECT_EQ(&partOf(made[2]).get(), &partOf(made[4]).get());
        // A copy takes the values but not the name: a record of its own kind.
        EXPECT_EQ(partOf(made.back()).get().defName, nullptr);
        EXPECT_EQ(krCountSharedMaterials(), records + 3);

        std::vector<KrLeaf*> sequence = made;
        order(sequence);
        for (KrLeaf* leaf : sequence)
            drop(leaf);
        EXPECT_EQ(krCountSharedMaterials(), records);
        EXPECT_EQ(krCountSharedMaterialLists(), lists);
    }
}

// A reset of the scene state frees the records that leaves of a world
// dropped as a whole still count.
TEST(SharedLeafMaterialReset, ResetFreesTheRecordsLeftBehind) {
    KrLeaf* leaf = krNewFaceLeaf();
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(shareLeafMaterialValues(partOf(leaf), kRed.view()), 0);
    partOf(leaf).init(); // the record keeps the reference the leaf had
    krDeleteLeaf(leaf);
    EXPECT_GE(krCountSharedMaterials(), 1u);
    resetSceneState();
    EXPECT_EQ(krCountSharedMaterials(), 0u);

    // The values last taken went with the reset: taking them again makes a
    // new record.
    leaf = krNewFaceLeaf();
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(shareLeafMaterialValues(partOf(leaf), kRed.view()), 0);
    EXPECT_EQ(krCountSharedMaterials(), 1u);
    EXPECT_EQ(partOf(leaf).get().transparency.array[0], kRed.transparency);
    krDeleteLeaf(leaf);
    EXPECT_EQ(krCountSharedMaterials(), 0u);
}

} // namespace
