/*
 * Checks the writers that turn a VRML 1.0 shape texture into VRML 2.0 nodes: ImageTexture for a
 * file, PixelTexture for an inline image, and MovieTexture for a movie. It also checks
 * TextureTransform and TextureCoordinate. Each writer has a matching query, and the texture and
 * movie writers take an optional flag they set to 1 when a node was written and to 0 when not. The
 * fixture keeps one KrTexture and one url entry of its own. SetUp points the entry at a writable
 * url buffer.
 */
#include "writer_fixture.h"

#include <initializer_list>
#include <string>

#include "base/memory.h"
#include "host/url_cache.h"
#include "nodes/movie_texture.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "writer/texture_writers.h"

namespace {

// A shape leaf's texture as the VRML 1.0 texture readers leave it.
class TextureWritersTest : public WriterOutputTest {
  protected:
    void SetUp() override {
        WriterOutputTest::SetUp();
        krInitTexture(&texture_);
        entry_.url = url_;
    }
    void TearDown() override {
        texture_.image = nullptr; // the entry is the test's own, not the cache's
        krDeleteTexture(&texture_);
        WriterOutputTest::TearDown();
    }
    void setImage(int32_t width, int32_t height, int32_t components,
                  std::initializer_list<uint32_t> pixels) {
        texture_.imageWidth = width;
        texture_.imageHeight = height;
        texture_.imageComponents = components;
        // One uint32_t per pixel, whatever the component count; width, height and components are
        // set alongside so the writer can shape the image lines.
        texture_.pixels = static_cast<uint32_t*>(krMalloc(sizeof(uint32_t) * pixels.size()));
        int i = 0;
        for (uint32_t pixel : pixels)
            texture_.pixels[i++] = pixel;
    }

    // Writable, so a test can change the url in place through the entry.
    char url_[16] = "brick.png";
    KrUrlHash entry_{};
    KrTexture texture_{};
};

TEST_F(TextureWritersTest, FileGivesImageTextureWithClampAsRepeatFalse) {
    texture_.image = &entry_;
    // repeatS 1 marks clamping in the VRML 1.0 record and is written as repeatS FALSE; repeatT
    // left at 0 writes nothing.
    texture_.repeatS = 1;
    // This query answers 0 when there is a texture to write.
    ASSERT_EQ(krPF1to2dumpIsTexture2(&texture_), 0);
    int flag = 0;
    EXPECT_EQ(krPF1to2dumpTexture2(&texture_, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(written(), "texture ImageTexture {\n"
                         "\turl     \"brick.png\"\n"
                         "\trepeatS FALSE\n"
                         "}\n");
}

// The file wins over the inline image, which then stays with the leaf.
TEST_F(TextureWritersTest, FileAndInlineImageGiveOnlyTheImageTexture) {
    texture_.image = &entry_;
    setImage(1, 1, 1, {0xff});
    // No flag is wanted here, so nullptr is passed.
    krPF1to2dumpTexture2(&texture_, nullptr);
    EXPECT_EQ(written(), "texture ImageTexture {\n"
                         "\turl \"brick.png\"\n"
                         "}\n");
    EXPECT_NE(texture_.pixels, nullptr);
}

TEST_F(TextureWritersTest, InlineImageGivesPixelTextureInUpperCaseColumns) {
    // Two by three is six pixels, written four to a line. Three components give six upper-case hex
    // digits each, so 0x1 becomes 0x000001, and continuation lines line up under the first value.
    setImage(2, 3, 3, {0xff0000, 0x00ff00, 0x0000ff, 0xabcdef, 0x1, 0x10});
    texture_.repeatT = 1;
    int flag = 0;
    EXPECT_EQ(krPF1to2dumpTexture2(&texture_, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(written(), "texture PixelTexture {\n"
                         "\timage   2 3 3\n"
                         "\t        0xFF0000 0x00FF00 0x0000FF 0xABCDEF\n"
                         "\t        0x000001 0x000010\n"
                         "\trepeatT FALSE\n"
                         "}\n");
    // Written once: the leaf gives its image up.
    EXPECT_EQ(texture_.pixels, nullptr);
    // With the pixels gone and no file, the query now answers 1: nothing is left to write.
    EXPECT_EQ(krPF1to2dumpIsTexture2(&texture_), 1);
}

// Digits are twice the component count, capped at eight: 1 gives 0x0F, 2 gives 0x000F, and 4 and 5
// both give 0x0000000F.
TEST_F(TextureWritersTest, PixelDigitsFollowTheComponentCount) {
    const struct {
        int32_t components;
        const char* line;
    } cases[] = {{1, "\t      0x0F\n"},
                 {2, "\t      0x000F\n"},
                 {4, "\t      0x0000000F\n"},
                 {5, "\t      0x0000000F\n"}};
    std::string expected;
    for (const auto& c : cases) {
        // Each round stores a new pixel array, since the writer gave up the previous one in the
        // last round.
        setImage(1, 1, c.components, {0x0f});
        krPF1to2dumpTexture2(&texture_, nullptr);
        expected += "texture PixelTexture {\n\timage 1 1 " + std::to_string(c.components) + "\n" +
                    c.line + "}\n";
    }
    EXPECT_EQ(written(), expected);
}

TEST_F(TextureWritersTest, NoFileAndNoImageWritesNothing) {
    int flag = 7;
    entry_.url[0] = '\0';
    texture_.image = &entry_;
    texture_.imageWidth = 4; // a header without height is no image
    // The query answers 1 here and for a null texture, and the movie query answers 1 with no
    // movie. The writer also resets the flag from 7 to 0.
    EXPECT_EQ(krPF1to2dumpIsTexture2(&texture_), 1);
    EXPECT_EQ(krPF1to2dumpTexture2(&texture_, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(krPF1to2dumpIsTexture2(nullptr), 1);
    EXPECT_EQ(krPF1to2dumpIsMovie2(&texture_), 1);
    EXPECT_EQ(written(), "");
}

// VRML 1.0 translates last and scales and turns about the centre; the VRML
// 2.0 node translates first, so its translation is the one that puts every
// texture coordinate where VRML 1.0 put it.
TEST_F(TextureWritersTest, TransformKeepsWhereTheTextureLands) {
    // The query answers 1 for an all-default transform, and the writer then writes nothing. It
    // answers 0 once any field differs, the centre included.
    EXPECT_EQ(krPF1to2dumpIsTexture2Transform(&texture_), 1);
    krPF1to2dumpTexture2Transform(&texture_);
    texture_.scaleFactor = {2, 2};
    EXPECT_EQ(krPF1to2dumpIsTexture2Transform(&texture_), 0);
    krPF1to2dumpTexture2Transform(&texture_);
    texture_.translation = {0.5, 0};
    // With scale 2 and translation 0.5, VRML 1.0 maps s to 2s + 0.5. Scaling after translating,
    // 2(s + t) matches it for t = 0.25.
    krPF1to2dumpTexture2Transform(&texture_);
    texture_.translation = {0, 0};
    texture_.scaleFactor = {1, 1};
    texture_.rotation = 3.14159265358979323846;
    texture_.center = {0.5, 0.5};
    // Half a turn about (0.5, 0.5) sends s to 1 - s. Turning after a translation t gives -(s + t),
    // which matches for t = -1 on both axes, so no centre is written and the rotation prints as
    // 3.14159.
    krPF1to2dumpTexture2Transform(&texture_);
    texture_.rotation = 0;
    EXPECT_EQ(krPF1to2dumpIsTexture2Transform(&texture_), 0);
    krPF1to2dumpTexture2Transform(&texture_); // a centre alone moves nothing
    EXPECT_EQ(written(), "textureTransform TextureTransform {\n"
                         "\tscale 2 2\n"
                         "}\n"
                         "textureTransform TextureTransform {\n"
                         "\ttranslation 0.25 0\n"
                         "\tscale       2 2\n"
                         "}\n"
                         "textureTransform TextureTransform {\n"
                         "\ttranslation -1 -1\n"
                         "\trotation    3.14159\n"
                         "}\n");
}

void setCoordinates(KrLeaf* leaf, std::initializer_list<KrSFVec2f> points) {
    // The list lives in the shape leaf's texture record and is cleared before being resized.
    KrMFVec2f& list = reinterpret_cast<KrShape*>(leaf)->texture.edit().texCoord;
    krGFclearMFVec2f(&list);
    krGFinitMFVec2f(&list, static_cast<int>(points.size()));
    int i = 0;
    for (const KrSFVec2f& point : points)
        list.array[i++] = point;
}

// The faces' lists are joined in chain order; faces that all hold the single
// default point write nothing.
TEST_F(TextureWritersTest, FaceCoordinatesJoinIntoOneNode) {
    KrLeaf* first = krNewFaceLeaf();
    first->next = krNewFaceLeaf();
    // Both faces hold only the point (0, 0), so the query answers 0 and the writer writes nothing,
    // still returning 0.
    setCoordinates(first, {{0, 0}});
    setCoordinates(first->next, {{0, 0}});
    EXPECT_EQ(krPF1to2dumpIsTextureCoordinate2IndexedFaceSet(first), 0);
    EXPECT_EQ(krPF1to2dumpTextureCoordinate2IndexedFaceSet(first), 0);
    // The joined list is now the first face's (0, 0) followed by (1, 0) and (1, 1).
    setCoordinates(first->next, {{1, 0}, {1, 1}});
    EXPECT_EQ(krPF1to2dumpIsTextureCoordinate2IndexedFaceSet(first), 1);
    EXPECT_EQ(krPF1to2dumpTextureCoordinate2IndexedFaceSet(first), 0);
    EXPECT_EQ(krPF1to2dumpIsTextureCoordinate2IndexedFaceSet(nullptr), 0);
    // Each call's result is taken as the next leaf to delete, until it gives null.
    for (KrLeaf* leaf = first; leaf != nullptr;)
        leaf = krDeleteLeaf(leaf);
    EXPECT_EQ(written(), "texCoord TextureCoordinate {\n"
                         "\tpoint [\n"
                         "\t\t0 0,\n"
                         "\t\t1 0,\n"
                         "\t\t1 1\n"
                         "\t]\n"
                         "}\n");
}

} // namespace

namespace {

// Four frames a second are speed 1; the movie's clamp flags are the texture's.
TEST_F(TextureWritersTest, MovieGivesAMovieTextureRunningAtItsFrameRate) {
    texture_.image = &entry_;
    texture_.repeatT = 1;
    texture_.movie = krNewMovie();
    ASSERT_NE(texture_.movie, nullptr);
    // 0 from the movie query means a movie is there to write.
    EXPECT_EQ(krPF1to2dumpIsMovie2(&texture_), 0);
    int flag = 0;
    // The third argument is the field name written before MovieTexture.
    EXPECT_EQ(krPF1to2dumpMovie2(&texture_, &flag, "texture"), 0);
    EXPECT_EQ(flag, 1);
    // Speed is frameRate divided by four: the new movie writes speed 1, and frameRate 10 gives
    // 2.5. The url comes from the texture's entry, and repeatT 1 is written FALSE as for still
    // textures.
    texture_.movie->frameRate = 10;
    krPF1to2dumpMovie2(&texture_, nullptr, "texture");
    EXPECT_EQ(written(), "texture MovieTexture {\n"
                         "\turl     \"brick.png\"\n"
                         "\tspeed   1\n"
                         "\trepeatT FALSE\n"
                         "}\n"
                         "texture MovieTexture {\n"
                         "\turl     \"brick.png\"\n"
                         "\tspeed   2.5\n"
                         "\trepeatT FALSE\n"
                         "}\n");
}

} // namespace
