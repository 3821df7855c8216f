/*
 * Tests for the writer that turns a VRML 1.0 shape object's material and text font into VRML 2.0
 * appearance and fontStyle text, checked against what written() collects. Each test starts with
 * the USE list and Live3D state initialised and a sphere shape object; TearDown deletes the sphere
 * before the USE list, and objects a test makes itself are deleted inside it.
 */
#include "writer_fixture.h"

#include <string>

#include "base/node_types.h"
#include "shape_fixture.h"
#include "writer/appearance_writer.h"
#include "writer_notices.h"

namespace {

class AppearanceWriterTest : public WriterOutputTest {
  protected:
    void SetUp() override {
        WriterOutputTest::SetUp();
        krPFdumpInitUseList();
        krPF1to2dumpInitLive3D();
        sphere_ = newShapeObject(krGESphere, krNewSphereLeaf());
    }
    void TearDown() override {
        deleteShapeObject(sphere_);
        krPFdumpDeleteUseList();
        WriterOutputTest::TearDown();
    }
    KrObj* sphere_ = nullptr;
};

// A VRML 2.0 shape without a Material is drawn unlit, so a shape whose
// appearance is all defaults still gets the default Material.
TEST_F(AppearanceWriterTest, DefaultsStillWriteAMaterialSoTheShapeIsLit) {
    // Starts at 7 so the test sees the writer set the flag to 0 rather than leave it.
    int textureFlag = 7;
    EXPECT_EQ(krPF1to2dumpIsAppearance(sphere_->firstLeaf), 1);
    EXPECT_EQ(krPF1to2dumpAppearance(sphere_, &textureFlag), 0);
    EXPECT_EQ(textureFlag, 0);
    // A null object writes nothing and gives 0; a null leaf gives 1, as the default sphere leaf
    // does above.
    EXPECT_EQ(krPF1to2dumpAppearance(nullptr, nullptr), 0);
    EXPECT_EQ(krPF1to2dumpIsAppearance(nullptr), 1);
    EXPECT_EQ(written(), "appearance Appearance {\n"
                         "\tmaterial Material {}\n"
                         "}\n");
}

// A named default material keeps its name: DEF the first time, USE after.
TEST_F(AppearanceWriterTest, NamedDefaultMaterialKeepsDefAndUse) {
    KrObj* second = newShapeObject(krGESphere, krNewSphereLeaf());
    setDefName(materialOf(sphere_), "Plain");
    setDefName(materialOf(second), "Plain");
    // Registering the name with the material type code makes the first write emit DEF Plain and
    // the second USE Plain instead of repeating the fields.
    krPFdumpAddUseList("Plain", krGEMaterial);
    EXPECT_EQ(krPF1to2dumpAppearance(sphere_, nullptr), 0);
    EXPECT_EQ(krPF1to2dumpAppearance(second, nullptr), 0);
    // Deleted before the check: its text has already been written.
    deleteShapeObject(second);
    EXPECT_EQ(written(), "appearance Appearance {\n"
                         "\tmaterial DEF Plain Material {}\n"
                         "}\n"
                         "appearance Appearance {\n"
                         "\tmaterial USE Plain\n"
                         "}\n");
}

// A leaf that is no shape (a light, say) has no appearance to write.
TEST_F(AppearanceWriterTest, NoShapeLeafWritesNothing) {
    // A shape object with no leaf: neither an Appearance nor a Material line is written.
    KrObj* empty = newShapeObject(krGESphere, nullptr);
    EXPECT_EQ(krPF1to2dumpAppearance(empty, nullptr), 0);
    deleteShapeObject(empty);
    EXPECT_EQ(written(), "");
}

TEST_F(AppearanceWriterTest, MaterialIsWrittenInsideTheAppearance) {
    KrMaterial& material = materialOf(sphere_);
    setColors(material.diffuseColor, {{0, 0.5, 1}});
    setFloats(material.transparency, {0.5});
    // Once a field differs the check gives 0, where the default sphere above gave 1.
    ASSERT_EQ(krPF1to2dumpIsAppearance(sphere_->firstLeaf), 0);
    int textureFlag = 7;
    EXPECT_EQ(krPF1to2dumpAppearance(sphere_, &textureFlag), 0);
    EXPECT_EQ(textureFlag, 0);
    EXPECT_EQ(written(), "appearance Appearance {\n"
                         "\tmaterial Material {\n"
                         "\t\tdiffuseColor 0 0.5 1\n"
                         "\t\ttransparency 0.5\n"
                         "\t}\n"
                         "}\n");
}

// The material is written with the owning object's kind, so face and line
// sets get their own form under spin-group rules.
TEST_F(AppearanceWriterTest, MaterialTakesTheObjectsTypeCode) {
    KrObj* faceSet = newShapeObject(krGEIndexedFaceSet, krNewFaceLeaf());
    setColors(materialOf(faceSet).emissiveColor, {{1, 1, 0}});
    setColors(materialOf(sphere_).emissiveColor, {{1, 1, 0}});
    // With Live3D on, the face set's emissive colour is written as its diffuseColor and no
    // emissive line follows, while the sphere writes diffuse 0 0 0 and keeps its emissive colour;
    // the two blanks after diffuseColor in both blocks keep the width of emissiveColor.
    krPF1to2dumpSetLive3D(1);
    krPF1to2dumpAppearance(faceSet, nullptr);
    krPF1to2dumpAppearance(sphere_, nullptr);
    deleteShapeObject(faceSet);
    EXPECT_EQ(written(), "appearance Appearance {\n"
                         "\tmaterial Material {\n"
                         "\t\tdiffuseColor  1 1 0\n"
                         "\t}\n"
                         "}\n"
                         "appearance Appearance {\n"
                         "\tmaterial Material {\n"
                         "\t\tdiffuseColor  0 0 0\n"
                         "\t\temissiveColor 1 1 0\n"
                         "\t}\n"
                         "}\n");
}

struct FontStyleCase {
    const char* what;
    double size;
    int family, style, justification;
    double spacing;
    const char* expected;
};

TEST_F(AppearanceWriterTest, FontStyleWritesWhatDiffersPadded) {
    // Each case sets size, family, style bits, justification and spacing on a fresh VRML 1.0
    // AsciiText leaf; only fields that differ from the VRML 2.0 defaults are written, in the order
    // family, justify, size, spacing, style, names padded to the longest. Justification 2 writes
    // "END", style bits 4|8 write "BOLDITALIC", and size 10 is written because the VRML 2.0
    // default is 1.
    const FontStyleCase cases[] = {
        {"VRML 2.0 defaults", 1, krFontSerif, 1, 0, 1, ""},
        {"the VRML 1.0 default size keeps its height", 10, krFontSerif, 1, 0, 1,
         "fontStyle FontStyle {\n"
         "\tsize 10\n"
         "}\n"},
        {"size 20 in sans", 20, krFontSans, 1, 0, 1,
         "fontStyle FontStyle {\n"
         "\tfamily \"SANS\"\n"
         "\tsize   20\n"
         "}\n"},
        {"right justification", 1, krFontSerif, 1, 2, 1,
         "fontStyle FontStyle {\n"
         "\tjustify \"END\"\n"
         "}\n"},
        {"bold and italic", 1, krFontSerif, 4 | 8, 0, 1,
         "fontStyle FontStyle {\n"
         "\tstyle \"BOLDITALIC\"\n"
         "}\n"},
        {"everything, in field order", 5, krFontTypewriter, 4, 1, 1.5,
         "fontStyle FontStyle {\n"
         "\tfamily  \"TYPEWRITER\"\n"
         "\tjustify \"MIDDLE\"\n"
         "\tsize    5\n"
         "\tspacing 1.5\n"
         "\tstyle   \"BOLD\"\n"
         "}\n"},
    };
    std::string expected;
    for (const FontStyleCase& c : cases) {
        KrLeaf* leaf = krNewAsciiTextLeaf(krGEversionVRML10);
        auto* text = reinterpret_cast<KrAsciiText*>(leaf);
        text->fontStyle.size = c.size;
        text->fontStyle.family = c.family;
        text->fontStyle.style = c.style;
        text->justification = c.justification;
        text->spacing = c.spacing;
        EXPECT_EQ(krPF1to2dumpFontStyle(text), 0);
        krDeleteLeaf(leaf);
        // A marker line after each case splits the combined output, so a mismatch shows which case
        // it follows; the expected text is built the same way.
        krPF1to2dump("-- %s", c.what);
        expected += std::string(c.expected) + "-- " + c.what + "\n";
    }
    EXPECT_EQ(written(), expected);
}

} // namespace
