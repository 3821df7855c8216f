// The property readers whose values shape leaves take from the element stack:
// textures, font styles and shape hints, read from VRML 1.0 text and put in
// force as the traversal would.

#include <string>

#include "element_stack.h"
#include "nodes/shape.h"
#include "reader_fixture.h"
#include "readers/font_style_readers.h"
#include "readers/texture_readers.h"
#include "scene/leaf.h"
#include "traversal.h"

namespace {

using reader_test::ReaderTest;

constexpr const char* kV1 = "#VRML V1.0 ascii\n";

class PropertyReadersTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        // Each test gets a fresh element-stack level here, popped in TearDown, so values put in
        // force by one test do not carry into the next.
        ASSERT_EQ(krPFaddStackVpElement(0), 0);
    }
    void TearDown() override {
        krPFdelStackVpElement();
        ReaderTest::TearDown();
    }
    // Reads the text and puts its first record in force.
    VpNodeList* readInForce(const std::string& text) {
        EXPECT_EQ(read(std::string(kV1) + text), 0) << reports;
        VpNodeList* record = krPFgetHeadVpNodeList();
        EXPECT_NE(record, nullptr);
        if (record != nullptr) {
            EXPECT_EQ(krPFtrvNode(record), 0) << reports;
        }
        return record;
    }
};

TEST_F(PropertyReadersTest, ShapeHintsWithoutFieldsGiveTheirDefaults) {
    VpNodeList* record = readInForce("ShapeHints { }\n");
    // The element stack now holds the ShapeHints just traversed, both as its record and as its
    // node data.
    const auto* hints = nodeDataInForce<VpShapeHints>(krPEelementShapeHints);
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(recordInForce(krPEelementShapeHints), record);
    EXPECT_EQ(hints->vertexOrdering, 0);
    EXPECT_EQ(hints->shapeType, 0);
    EXPECT_EQ(hints->faceType, 1);
    EXPECT_EQ(hints->creaseAngle, 0.5);
}

TEST_F(PropertyReadersTest, ShapeHintsKeywordsBecomeCodes) {
    readInForce("ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID "
                "faceType UNKNOWN_FACE_TYPE creaseAngle 1.2 }\n");
    const auto* hints = nodeDataInForce<VpShapeHints>(krPEelementShapeHints);
    ASSERT_NE(hints, nullptr);
    // CLOCKWISE and SOLID both give 1 where the empty node gave 0, UNKNOWN_FACE_TYPE gives 0 where
    // the default gave 1, and creaseAngle is taken as written.
    EXPECT_EQ(hints->vertexOrdering, 1);
    EXPECT_EQ(hints->shapeType, 1);
    EXPECT_EQ(hints->faceType, 0);
    EXPECT_EQ(hints->creaseAngle, 1.2);
}

TEST_F(PropertyReadersTest, Vrml1FontStyleGivesSizeFamilyAndStyleToText) {
    readInForce("FontStyle { size 20 family SANS style ( BOLD | ITALIC ) }\n");
    KrFontStyle style{};
    // The style starts from the VRML 1.0 initial values before the FontStyle in force is applied.
    krInitFontStyle(&style, krGEversionVRML10);
    ASSERT_EQ(krPFsetKrFontStyle(&style, krGEversionVRML10), 0);
    EXPECT_EQ(style.size, 20);
    EXPECT_EQ(style.family, 1);
    // The parenthesised list BOLD | ITALIC comes out as 12, whereas the text test expects BOLD
    // alone as 4.
    EXPECT_EQ(style.style, 12);
    // With a version argument of 7 the same call returns -1.
    EXPECT_EQ(krPFsetKrFontStyle(&style, 7), -1);
    krDeleteFontStyle(&style);
}

// No FontStyle has been read here, yet the call returns 0 and leaves the initial size unchanged.
TEST_F(PropertyReadersTest, TextWithoutFontStyleKeepsItsDefaults) {
    KrFontStyle style{};
    krInitFontStyle(&style, krGEversionVRML10);
    const double size = style.size;
    EXPECT_EQ(krPFsetKrFontStyle(&style, krGEversionVRML10), 0);
    EXPECT_EQ(style.size, size);
    krDeleteFontStyle(&style);
}

TEST_F(PropertyReadersTest, Vrml1FontStyleKnowsNoJustify) {
    // justify is not a field of the VRML 1.0 FontStyle, so the read does not return 0.
    EXPECT_NE(read(std::string(kV1) + "FontStyle { justify \"MIDDLE\" }\n"), 0);
}

TEST_F(PropertyReadersTest, Texture2KeepsFileWrapAndInlineImage) {
    // The image field gives width 2, height 1 and 3 components, then one number per pixel, so
    // pixels[1] is the second pixel, 0x00ff00. wrapS CLAMP gives 1 and the unset wrapT stays 0.
    readInForce("Texture2 { filename \"wall.png\" wrapS CLAMP image 2 1 3 0xff0000 0x00ff00 }\n");
    const auto* texture = nodeDataInForce<VpTexture2>(krPEelementTexture2);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->filename.count, 1);
    EXPECT_STREQ(texture->filename.array[0], "wall.png");
    EXPECT_EQ(texture->wrapS, 1);
    EXPECT_EQ(texture->wrapT, 0);
    EXPECT_EQ(texture->image.width, 2);
    ASSERT_NE(texture->image.pixels, nullptr);
    EXPECT_EQ(texture->image.pixels[1], 0x00ff00u);
}

// The values stay for the writer, and the matrix takes a texture point
// through scale and rotation about the centre, then the translation.
TEST_F(PropertyReadersTest, Texture2TransformSetsMatrixAndValues) {
    readInForce("Texture2Transform { translation 1 0 scaleFactor 2 2 center 0.5 0.5 }\n");
    KrTexture texture{};
    krInitTexture(&texture);
    // Copies the Texture2Transform in force into the texture, both its field values and its
    // matrix.
    krPFsetuvRTInKrTexture(&texture);
    EXPECT_EQ(texture.translation.x, 1);
    EXPECT_EQ(texture.scaleFactor.y, 2);
    EXPECT_EQ(texture.center.x, 0.5);
    KrVec2 corner{0, 0};
    krMultTransRT2D1(texture.matrix, corner);
    // (0 - 0.5) * 2 + 0.5 + 1
    EXPECT_DOUBLE_EQ(corner.x, 0.5);
    // In y the translation is 0: (0 - 0.5) * 2 + 0.5 = -0.5.
    EXPECT_DOUBLE_EQ(corner.y, -0.5);
    krDeleteTexture(&texture);
}

} // namespace
