/*
 * Tests the texture nodes. A TextureTransform's center, rotation, scale and translation fields are
 * turned into a 2D matrix in the texture record of each face leaf of the shape it is attached to.
 * An ImageTexture's url list is resolved against its declaring file and shared through the world's
 * url cache. A KrTexture record is copied, cleared and deleted. Both fixtures build on
 * ShapeLeafScene, which provides the world, top(), addLeaf, asShape and a diagnostic capture. Each
 * fixture attaches its node to a shape that holds face leaves and a point-light leaf, then adds
 * the node to the world.
 */
#include "nodes/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/field_types.h"
#include "host/links.h"
#include "shape_leaf_scene.h"

namespace {

// Checks a texture matrix by its effect: the matrix is applied to a point, and the test compares
// where the point lands, not the matrix entries.
KrSFVec2f mapped(const KrTexture& texture, KrSFVec2f point) {
    KrSFVec2f out{};
    krMultTransRT2D(texture.matrix, point, out);
    return out;
}

// Goes through the generic krGFsetNodeField, passing null as its second argument, so the tests
// exercise the dispatch by field kind rather than the TextureTransform setter directly.
int setField(KrMwTextureTransform* node, int kind, int dataType, void* value) {
    return krGFsetNodeField(&node->head.head, nullptr, kind, dataType, value);
}

class TextureTransformTest : public ShapeLeafScene {
  protected:
    void SetUp() override {
        ShapeLeafScene::SetUp();
        transform = krGFnewKrMwTextureTransform();
        ASSERT_EQ(krGFaddTextureTransformToWorld(world, transform), 0);
        // A box's six faces, and a light leaf that carries no texture.
        KrObj* box = top();
        for (int face = 0; face < 6; ++face)
            faces.push_back(addLeaf(box, kFaceLeaf));
        addLeaf(box, kPointLightLeaf);
        ASSERT_EQ(krGFattachTextureTransformToShape(box, transform), 0);
    }

    KrMwTextureTransform* transform = nullptr;
    std::vector<KrLeaf*> faces;
};

TEST_F(TextureTransformTest, NewNodeHoldsTheDefaultsAndGivesThemByKind) {
    struct {
        int kind;
        int dataType;
        std::vector<double> value;
    } cases[] = {
        {krGEfieldCenter, krGEsfVec2f, {0, 0}},
        {krGEfieldRotation, krGEsfFloat, {0}},
        {krGEfieldScale, krGEsfVec2f, {1, 1}},
        {krGEfieldTranslation, krGEsfVec2f, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        int dataType = 0;
        void* value = nullptr;
        ASSERT_EQ(krGFgetNodeField(&transform->head.head, nullptr, c.kind, &dataType, &value), 0);
        EXPECT_EQ(dataType, c.dataType);
        // The returned pointer is to the node's stored value, read here as doubles. Rotation is
        // tagged krGEsfFloat, yet it is compared as one double.
        const auto* doubles = static_cast<const double*>(value);
        EXPECT_EQ(std::vector<double>(doubles, doubles + c.value.size()), c.value);
    }
}

// The field values to set, one input point, and the point the resulting matrix must map it to.
struct MappingCase {
    const char* name;
    KrSFVec2f center;
    double rotation;
    KrSFVec2f scale;
    KrSFVec2f translation;
    KrSFVec2f point;
    KrSFVec2f expected;
};

// These cases fix the order of steps: subtract the centre, scale, rotate, add the centre back,
// then translate. For the quarter turn, (1,0.5)-(0.5,0.5)=(0.5,0), which turns to (0,0.5), plus
// the centre gives (0.5,1). Scale about the centre gives (0.5,0)*(2,1)+(0.5,0.5)=(1.5,0.5). For
// the last two, (1,0) turns to (0,1), plus (3,4) gives (3,5); and (1,0) scaled by (2,1) is (2,0),
// which turns to (0,2).
const MappingCase kMappingCases[] = {
    {"scale", {0, 0}, 0, {2, 2}, {0, 0}, {1, 1}, {2, 2}},
    {"quarter turn about the centre",
     {0.5, 0.5},
     std::numbers::pi / 2,
     {1, 1},
     {0, 0},
     {1, 0.5},
     {0.5, 1}},
    {"scale about the centre", {0.5, 0.5}, 0, {2, 1}, {0, 0}, {1, 0.5}, {1.5, 0.5}},
    {"translation after the turn", {0, 0}, std::numbers::pi / 2, {1, 1}, {3, 4}, {1, 0}, {3, 5}},
    {"scale before the turn", {0, 0}, std::numbers::pi / 2, {2, 1}, {0, 0}, {1, 0}, {0, 2}},
};

TEST_F(TextureTransformTest, EveryFaceGetsTheMatrixOfTheFields) {
    for (const MappingCase& c : kMappingCases) {
        SCOPED_TRACE(c.name);
        KrSFVec2f center = c.center, scale = c.scale, translation = c.translation;
        double rotation = c.rotation;
        // All four fields are set in each case, so values from the previous case never leak into
        // this one.
        ASSERT_EQ(setField(transform, krGEfieldCenter, krGEsfVec2f, &center), 0);
        ASSERT_EQ(setField(transform, krGEfieldRotation, krGEsfFloat, &rotation), 0);
        ASSERT_EQ(setField(transform, krGEfieldScale, krGEsfVec2f, &scale), 0);
        ASSERT_EQ(setField(transform, krGEfieldTranslation, krGEsfVec2f, &translation), 0);

        for (KrLeaf* face : faces) {
            KrSFVec2f out = mapped(asShape(face)->texture.get(), c.point);
            EXPECT_NEAR(out.x, c.expected.x, 1e-12);
            EXPECT_NEAR(out.y, c.expected.y, 1e-12);
        }
    }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(TextureTransformTest, UnknownKindsAreRefusedWithoutRebuilding) {
    KrMwImageTexture* image = krGFnewKrMwImageTexture();
    // Plants a translation of (9,9) in the first face's matrix. If a refused set rebuilt the
    // matrices, this value would be overwritten.
    asShape(faces[0])->texture.edit().matrix.t = {9, 9};
    KrSFVec2f value{2, 2};
    struct {
        KrNode* node;
        int (*set)(KrNode*, int, int, void*);
        int (*get)(KrNode*, int, int*, void**);
        int kind;
        const char* warnings;
    } cases[] = {
        {&transform->head.head, krGFsetTextureTransformField, krGFgetTextureTransformField,
         krGEfieldUrl,
         "KrWarning: krGFsetTextureTransformField : invalid field kind. 'url'\n"
         "KrWarning: krGFgetTextureTransformField : invalid field kind. 'url'\n"},
        {&image->head.head, krGFsetImageTextureField, krGFgetImageTextureField, krGEfieldCenter,
         "KrWarning: krGFsetImageTextureField : invalid field kind. 'center'\n"
         "KrWarning: krGFgetImageTextureField : invalid field kind. 'center'\n"},
    };
    // Each node refuses a kind that belongs to the other node: url on the transform, center on the
    // image texture. The set and the get each return -1 and each log one warning naming the field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warnings);
        int dataType = -1;
        // `out` starts non-null so the check below can see that a refused get resets it to null,
        // and resets dataType to 0.
        void* out = &value;
        EXPECT_EQ(c.set(c.node, c.kind, krGEsfVec2f, &value), -1);
        EXPECT_EQ(c.get(c.node, c.kind, &dataType, &out), -1);
        EXPECT_EQ(dataType, 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(capture.take(), c.warnings);
    }
    EXPECT_EQ(asShape(faces[0])->texture.get().matrix.t.x, 9);
    EXPECT_EQ(krGFdeleteKrMwImageTexture(image), 0);
}

// --- ImageTexture url ------------------------------------------------------------------

int cacheSize(const KrWorld* world) {
    int entries = 0;
    for (int32_t b = 0; b < world->urlCache->bucketCount; ++b)
        for (const KrUrlHash* e = world->urlCache->buckets[b]; e != nullptr; e = e->next)
            ++entries;
    return entries;
}

class ImageTextureUrlTest : public ShapeLeafScene {
  protected:
    void SetUp() override {
        ShapeLeafScene::SetUp();
        // The current world is set because krWwwLoadFile looks it up. The unloadable-url test
        // clears it to make loading fail.
        krSetCurrentWorld(world);
        image = krGFnewKrMwImageTexture();
        ASSERT_EQ(krGFaddImageTextureToWorld(world, image), 0);
        image->declaringEntry = krWwwLoadFile("file:///scenes/room.wrl", krUrlParentAbsolute());
        ASSERT_NE(image->declaringEntry, nullptr);
        KrObj* obj = top();
        leaf = addLeaf(obj, kFaceLeaf);
        addLeaf(obj, kPointLightLeaf);
        ASSERT_EQ(krGFattachImageTextureToShape(obj, image), 0);
    }
    void TearDown() override {
        krGFclearMFString(&urls);
        krSetCurrentWorld(nullptr);
        ShapeLeafScene::TearDown();
    }

    // Rebuilds the fixture's list with fresh copies of the texts (a null stays null) and sets it
    // as the node's url field. It returns the setter's result. The fixture owns `urls` and clears
    // it before each rebuild and in TearDown.
    int setUrls(std::vector<const char*> texts) {
        krGFclearMFString(&urls);
        EXPECT_EQ(krGFinitMFString(&urls, static_cast<int>(texts.size())), 0);
        for (size_t i = 0; i < texts.size(); ++i)
            urls.array[i] = texts[i] != nullptr ? krStrdup(texts[i]) : nullptr;
        return krGFsetImageTextureField(&image->head.head, krGEfieldUrl, krGEmfString, &urls);
    }

    std::vector<std::string> nodeUrls() const {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < image->url.count; ++i) {
            // Each stored text must be the very pointer that krGetUrl gives for the matching
            // entry, which shows the text and entry arrays stay parallel.
            EXPECT_EQ(image->url.urls.array[i], krGetUrl(image->url.entries[i]));
            texts.push_back(image->url.urls.array[i]);
        }
        return texts;
    }

    KrMwImageTexture* image = nullptr;
    KrLeaf* leaf = nullptr;
    KrMFString urls{};
};

TEST_F(ImageTextureUrlTest, KnownUrlsAreReusedAndNewOnesLoadedOnce) {
    int before = cacheSize(world);
    // Two unseen urls add two cache entries, and the leaf's texture takes the first entry as its
    // image.
    ASSERT_EQ(setUrls({"wood.png", "stone.png"}), 0);
    EXPECT_EQ(cacheSize(world), before + 2);
    EXPECT_EQ(nodeUrls(), (std::vector<std::string>{"wood.png", "stone.png"}));
    EXPECT_STREQ(krGetAbsUrl(image->url.entries[0]), "file:///scenes/wood.png");
    KrUrlHash* wood = image->url.entries[0];
    EXPECT_EQ(asShape(leaf)->texture.get().image, wood);

    ASSERT_EQ(setUrls({"wood.png", "stone.png"}), 0);
    EXPECT_EQ(cacheSize(world), before + 2);
    EXPECT_EQ(image->url.entries[0], wood);

    // Only glass.png is new, so the cache grows by one. stone.png stays cached although the node
    // no longer lists it, which is why the count is before + 3.
    ASSERT_EQ(setUrls({"wood.png", "glass.png"}), 0);
    EXPECT_EQ(cacheSize(world), before + 3);
    EXPECT_EQ(image->url.entries[0], wood);
    EXPECT_EQ(nodeUrls(), (std::vector<std::string>{"wood.png", "glass.png"}));

    int dataType = 0;
    void* value = nullptr;
    ASSERT_EQ(krGFgetImageTextureField(&image->head.head, krGEfieldUrl, &dataType, &value), 0);
    EXPECT_EQ(dataType, krGEmfString);
    // The get hands out a pointer to the node's own string list, not a copy.
    EXPECT_EQ(value, &image->url.urls);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(ImageTextureUrlTest, EmptyListEmptiesTheNodeAndLeavesTheLeaves) {
    ASSERT_EQ(setUrls({"wood.png"}), 0);
    KrUrlHash* wood = image->url.entries[0];

    // An empty list empties the node, but each leaf keeps the image it already had.
    EXPECT_EQ(setUrls({}), 0);

    EXPECT_EQ(image->url.count, 0);
    EXPECT_EQ(asShape(leaf)->texture.get().image, wood);
}

TEST_F(ImageTextureUrlTest, UnloadableUrlKeepsTheOldListAndTheLeaves) {
    ASSERT_EQ(setUrls({"wood.png"}), 0);
    KrUrlHash* wood = image->url.entries[0];
    capture.take();
    krSetCurrentWorld(nullptr);

    // Loading stone.png fails without a current world, and the whole set is refused. The node
    // keeps its previous list of wood alone, not a partial one.
    EXPECT_EQ(setUrls({"wood.png", "stone.png"}), -1);

    EXPECT_EQ(capture.take(), "KrWarning: krWwwLoadFile: krGetCurrentWorld returns is null.\n"
                              "KrWarning: krGFsetImageTextureUrl: krWwwLoadFile( ) failed.\n");
    EXPECT_EQ(nodeUrls(), std::vector<std::string>{"wood.png"});
    EXPECT_EQ(asShape(leaf)->texture.get().image, wood);
}

TEST_F(ImageTextureUrlTest, CopyListsTheSameEntriesWithItsOwnArrays) {
    ASSERT_EQ(setUrls({"wood.png", "stone.png"}), 0);
    image->repeatS = 1;

    KrMwImageTexture* copy = krGFnewCopyKrMwImageTexture(image);
    ASSERT_NE(copy, nullptr);
    // The copy gets its own entries array but points to the same cache entries. The url texts,
    // repeatS and declaringEntry are carried over.
    EXPECT_NE(copy->url.entries, image->url.entries);
    EXPECT_EQ(copy->url.entries[1], image->url.entries[1]);
    EXPECT_STREQ(copy->url.urls.array[1], "stone.png");
    EXPECT_EQ(copy->repeatS, 1);
    EXPECT_EQ(copy->declaringEntry, image->declaringEntry);
    EXPECT_EQ(krGFdeleteKrMwImageTexture(copy), 0);
}

// --- Texture record ----------------------------------------------------------------------

TEST(TextureRecord, CopySharesImagesAndNeverTakesTheMovie) {
    KrDiagnosticCapture capture;
    KrUrlHash image{};
    KrTexture* source = krGFnewKrTexture();
    ASSERT_NE(source, nullptr);
    source->image = &image;
    source->repeatS = 1;
    source->matrix.t = {0.5, 0.25};

    KrTexture* copy = krGFnewCopyKrTexture(source);
    ASSERT_NE(copy, nullptr);
    // Copying does not take the source's movie, and the image pointer is shared, not duplicated.
    EXPECT_NE(capture.take(), ""); // the empty coordinate list is reported
    EXPECT_EQ(copy->image, &image);
    EXPECT_EQ(copy->repeatS, 1);
    EXPECT_EQ(copy->matrix.t.y, 0.25);
    EXPECT_EQ(copy->movie, nullptr);

    ASSERT_EQ(krGFinitMFVec2f(&source->texCoord, 2), 0);
    // Copying into an existing record gives it its own texture-coordinate array of the same count.
    ASSERT_EQ(krGFcopyKrTexture(copy, source), 0);
    EXPECT_EQ(copy->texCoord.count, 2);
    EXPECT_NE(copy->texCoord.array, source->texCoord.array);

    // Clearing drops the image and the coordinates but keeps repeatS and the matrix. Deleting a
    // null record returns 0.
    EXPECT_EQ(krGFclearKrTexture(source), 0);
    EXPECT_EQ(source->image, nullptr);
    EXPECT_EQ(source->texCoord.count, 0);
    EXPECT_EQ(source->repeatS, 1);
    EXPECT_EQ(source->matrix.t.x, 0.5);

    EXPECT_EQ(krGFdeleteKrTexture(copy), 0);
    EXPECT_EQ(krGFdeleteKrTexture(source), 0);
    EXPECT_EQ(krGFdeleteKrTexture(nullptr), 0);
}

} // namespace
