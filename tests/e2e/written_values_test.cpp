// Values the converter writes, run as a user runs it: a number the converter
// works out from huge input values is never written as "inf" or "nan",
// pixels hold what their components can, and DEF names made writable never
// take another node's name.

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct Conversion {
    const char* name;
    const char* input; // after the VRML 1.0 header line
    int status;
    // The whole of standard error; "{in}" stands for the input's absolute
    // name, "{dir}" for its folder.
    const char* errors;
    const char* nodes; // the output from its first top-level Transform on
};

void PrintTo(const Conversion& c, std::ostream* out) {
    *out << c.name;
}

std::string replaced(std::string text, const std::string& mark, const std::string& by) {
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += by.size())
        text.replace(at, mark.size(), by);
    return text;
}

class WrittenValues : public ::testing::TestWithParam<Conversion> {};

TEST_P(WrittenValues, ConvertsWithTheseMessagesAndNodes) {
    const Conversion& c = GetParam();
    const TempFolder folder("quillet_values_");
    const fs::path dir = fs::canonical(folder.path());
    const e2e::Converted converted =
        e2e::convertWithSpaceTwo(dir, std::string("#VRML V1.0 ascii\n") + c.input);

    EXPECT_EQ(converted.status, c.status);
    EXPECT_EQ(converted.err, replaced(replaced(c.errors, "{in}", (dir / "in.wrl").string()),
                                      "{dir}", dir.string()));
    EXPECT_EQ(converted.nodes, c.nodes);
    for (const char* word : {"inf", "nan"})
        EXPECT_EQ(converted.nodes.find(word), std::string::npos) << word;
}

// A conversion of the shape `Separator { Cube {} }` with the given appearance
// lines, as the writer gives it with -space 2.
#define KR_CUBE_WITH_APPEARANCE(appearance)                                                        \
    "Transform {\n"                                                                                \
    "  children [\n"                                                                               \
    "    Shape {\n"                                                                                \
    "      appearance Appearance {\n" appearance "      }\n"                                       \
    "      geometry Box {}\n"                                                                      \
    "    }\n"                                                                                      \
    "  ]\n"                                                                                        \
    "}\n"
#define KR_PLAIN_CUBE KR_CUBE_WITH_APPEARANCE("        material Material {}\n")

INSTANTIATE_TEST_SUITE_P(
    NoInfinityOrNan, WrittenValues,
    ::testing::Values(
        // A turn of 1e-320 radians a second takes longer than any double.
        Conversion{"SpinTooSlowStandsStill", "SpinGroup { rotation 0 1 0 1e-320 Cube {} }\n", 0,
                   "Warning: 'SpinGroup' turns too slowly for a finite cycleInterval: it is "
                   "written standing still.\n",
                   KR_PLAIN_CUBE},
        // VRML 2.0 turns about the centre before it translates: the
        // translation that keeps the VRML 1.0 placement is beyond doubles.
        Conversion{"TextureTransformBeyondDoubles",
                   "Separator {\n"
                   "  Texture2Transform { translation 1 0 center 1e308 0 scaleFactor 2 2\n"
                   "                      rotation 1 }\n"
                   "  Texture2 { filename \"a.png\" } Cube {}\n"
                   "}\n",
                   0,
                   "Warning: 'TextureTransform' is left out: its translation is not a finite "
                   "number.\n",
                   KR_CUBE_WITH_APPEARANCE("        material Material {}\n"
                                           "        texture ImageTexture {\n"
                                           "          url \"a.png\"\n"
                                           "        }\n")},
        // Two translations add up beyond doubles; the USE of the node left
        // out names an empty group rather than nothing.
        Conversion{"TranslationsAddUpBeyondDoubles",
                   "Separator {\n"
                   "  Separator { Translation { translation 1e308 0 0 }\n"
                   "              Translation { translation 1e308 0 0 } DEF Far Cube {} }\n"
                   "  USE Far\n"
                   "}\n",
                   0,
                   "Warning: line 4: 'Cube' (DEF Far) is left out: its transform is not a "
                   "finite number.\nVRML file: {in}\n",
                   "Transform {\n"
                   "  children [\n"
                   "    DEF Far Group {}\n"
                   "    USE Far\n"
                   "  ]\n"
                   "}\n"},
        // The intensity is the mean of the colour, and lies from 0 to 1: the
        // colour is clamped to that range when it is read.
        Conversion{"AmbientColourSumBeyondDoubles",
                   "Separator { Material { ambientColor 1e308 1e308 1e308 } Cube {}\n"
                   "            Material { ambientColor -1e308 -1e308 0 } Sphere {} }\n",
                   0,
                   "KrWarning: Material: line 2: 1 ambientColor value outside 0 to 1; clamped "
                   "to it.\nVRML file: {in}\n"
                   "KrWarning: Material: line 3: 1 ambientColor value outside 0 to 1; clamped "
                   "to it.\nVRML file: {in}\n",
                   "Transform {\n"
                   "  children [\n"
                   "    Shape {\n"
                   "      appearance Appearance {\n"
                   "        material Material {\n"
                   "          ambientIntensity 1\n"
                   "        }\n"
                   "      }\n"
                   "      geometry Box {}\n"
                   "    }\n"
                   "    Shape {\n"
                   "      appearance Appearance {\n"
                   "        material Material {\n"
                   "          ambientIntensity 0\n"
                   "        }\n"
                   "      }\n"
                   "      geometry Sphere {}\n"
                   "    }\n"
                   "  ]\n"
                   "}\n"},
        // The sound reaches half the diagonal of its box.
        Conversion{"SoundReachBeyondDoubles",
                   "Separator { AmbientSound { filename \"a.wav\" bboxSize 1e308 1e308 1e308 }\n"
                   "            Cube {} }\n",
                   0,
                   "KrWarning: Can't find URL '{dir}/a.wav'.\n"
                   "Warning: line 2: 'AmbientSound' is left out: its reach (maxFront, maxBack) "
                   "is not a finite number.\nVRML file: {in}\n",
                   KR_PLAIN_CUBE},
        // A direction beyond single precision is left out as it stands, and
        // the rotation in force turns it beyond doubles.
        Conversion{"LightDirectionTurnedBeyondDoubles",
                   "Separator { DirectionalLight { direction 1.7e308 1.7e308 0 } }\n"
                   "Separator { Rotation { rotation 0 0 1 0.7 }\n"
                   "            DirectionalLight { direction 1.7e308 1.7e308 0 } }\n",
                   0,
                   "Warning: line 2: 'DirectionalLight' is left out: its direction is not a "
                   "finite number.\nVRML file: {in}\n"
                   "Warning: line 4: 'DirectionalLight' is left out: its direction is not a "
                   "finite number.\nVRML file: {in}\n",
                   "Transform {\n"
                   "  children [\n"
                   "  ]\n"
                   "}\n"
                   "Transform {\n"
                   "  children [\n"
                   "  ]\n"
                   "}\n"},
        // An axis whose length is beyond doubles turns by no rotation at all.
        Conversion{"CameraAxisBeyondDoubles",
                   "Separator { PerspectiveCamera { orientation 1e308 1e308 0 1 } Cube {} }\n", 0,
                   "Warning: line 2: 'PerspectiveCamera' is left out: its transform is not a "
                   "finite number.\nVRML file: {in}\n",
                   KR_PLAIN_CUBE},
        // A frame rate of "inf" is refused like any text that is no number.
        Conversion{"MovieRateInfinite",
                   "Separator { Movie2 { filename \"m.mpg\" option \"framesPerSec=inf\" }\n"
                   "            Cube {} }\n",
                   0, "KrWarning: setFramesPerSec: fails to get value.\nVRML file: {in}\n",
                   KR_CUBE_WITH_APPEARANCE("        material Material {}\n"
                                           "        texture MovieTexture {\n"
                                           "          url   \"m.mpg\"\n"
                                           "          speed 1\n"
                                           "        }\n")}));

#define KR_PIXEL_CUBE(image)                                                                       \
    KR_CUBE_WITH_APPEARANCE("        material Material {}\n"                                       \
                            "        texture PixelTexture {\n" image "        }\n")

INSTANTIATE_TEST_SUITE_P(
    Pixels, WrittenValues,
    ::testing::Values(
        Conversion{"NegativePixelRefused",
                   "Separator { Texture2 { image 2 1 4 0xFF\n -5 } Cube {} }\n", 1,
                   "KrWarning: image: line 3: the pixel value -5 is negative.\n"
                   "VRML file: {in}\n"
                   "KrMessage: line 3:Invalid value 'image' field in 'Texture2' node.\n"
                   "VRML file: {in}\n",
                   ""},
        // A token that is no whole number fails the image where it stands,
        // rather than being passed over for the next number.
        Conversion{"WordInTheImageHeaderRefused",
                   "Separator { Texture2 { image 1\n one 1 0xFF } Cube {} }\n", 1,
                   "KrMessage: line 3:Invalid value 'image' field in 'Texture2' node.\n"
                   "VRML file: {in}\n",
                   ""},
        Conversion{"FractionInTheImageHeaderRefused",
                   "Separator { Texture2 { image 1 1 1.5 0xFF } Cube {} }\n", 1,
                   "KrMessage: line 2:Invalid value 'image' field in 'Texture2' node.\n"
                   "VRML file: {in}\n",
                   ""},
        Conversion{"WordAmongThePixelsRefused",
                   "Separator { Texture2 { image 2 1 1 0xFF\n bright } Cube {} }\n", 1,
                   "KrMessage: line 3:Invalid value 'image' field in 'Texture2' node.\n"
                   "VRML file: {in}\n",
                   ""},
        Conversion{"PixelBeyondItsComponentsClamped",
                   "Separator { Texture2 { image 3 1 2 0x1FFFF 65535 0x10000 } Cube {} }\n", 0,
                   "KrWarning: image: line 2: 2 pixel values above 0xFFFF; clamped to it.\n"
                   "VRML file: {in}\n",
                   KR_PIXEL_CUBE("          image 3 1 2\n"
                                 "                0xFFFF 0xFFFF 0xFFFF\n")},
        Conversion{"FiveComponentsRefused",
                   "Separator { Texture2 { image 1 1 5 0x1234567 } Cube {} }\n", 1,
                   "KrWarning: image: line 2: an image of 5 components; it may have 1 to 4.\n"
                   "VRML file: {in}\n"
                   "KrMessage: line 2:Invalid value 'image' field in 'Texture2' node.\n"
                   "VRML file: {in}\n",
                   ""},
        // The field after the surplus is still read.
        Conversion{"SurplusPixelsLeftOut",
                   "Separator { Texture2 { image 1 1 1 0xFF 0x11 0x22 wrapS CLAMP } Cube {} }\n", 0,
                   "KrWarning: image: line 2: 2 pixel values more than the image's size; left "
                   "out.\n"
                   "VRML file: {in}\n",
                   KR_PIXEL_CUBE("          image   1 1 1\n"
                                 "                  0xFF\n"
                                 "          repeatS FALSE\n")}));

#define KR_SHAPE(geometry)                                                                         \
    "    Shape {\n"                                                                                \
    "      appearance Appearance {\n"                                                              \
    "        material Material {}\n"                                                               \
    "      }\n"                                                                                    \
    "      geometry " geometry "\n"                                                                \
    "    }\n"

// "1st" is written "_st" unless a node has that name: the USE of each name
// shows its own node whichever comes first.
INSTANTIATE_TEST_SUITE_P(
    DefNames, WrittenValues,
    ::testing::Values(
        Conversion{"MadeSafeAfterTheNameItBecomes",
                   "Separator { DEF _st Sphere {} DEF 1st Cube {} USE 1st USE _st }\n", 0,
                   "Warning: DEF name '1st' is written as '_st_1'.\n",
                   "Transform {\n"
                   "  children [\n" KR_SHAPE("DEF _st Sphere {}") KR_SHAPE("DEF _st_1 Box {}")
                       KR_SHAPE("USE _st_1") KR_SHAPE("USE _st") "  ]\n"
                                                                 "}\n"},
        Conversion{"MadeSafeBeforeTheNameItBecomes",
                   "Separator { DEF 1st Cube {} DEF _st Sphere {} USE 1st USE _st }\n", 0,
                   "Warning: DEF name '1st' is written as '_st'.\n"
                   "Warning: DEF name '_st' is written as '_st_1'.\n",
                   "Transform {\n"
                   "  children [\n" KR_SHAPE("DEF _st Box {}") KR_SHAPE("DEF _st_1 Sphere {}")
                       KR_SHAPE("USE _st") KR_SHAPE("USE _st_1") "  ]\n"
                                                                 "}\n"},
        // Each of several names made safe alike gets a suffix of its own,
        // past one that a node already has.
        Conversion{
            "ManyMadeSafeAlike",
            "Separator { DEF 1a Cube {} DEF 2a Cone {} DEF _a_1 Sphere {} DEF 3a Cylinder {}\n"
            "            USE 3a USE _a_1 USE 2a USE 1a }\n",
            0,
            "Warning: DEF name '1a' is written as '_a'.\n"
            "Warning: DEF name '2a' is written as '_a_1'.\n"
            "Warning: DEF name '_a_1' is written as '_a_1_1'.\n"
            "Warning: DEF name '3a' is written as '_a_2'.\n",
            "Transform {\n"
            "  children [\n" KR_SHAPE("DEF _a Box {}") KR_SHAPE("DEF _a_1 Cone {}")
                KR_SHAPE("DEF _a_1_1 Sphere {}") KR_SHAPE("DEF _a_2 Cylinder {}")
                    KR_SHAPE("USE _a_2") KR_SHAPE("USE _a_1_1") KR_SHAPE("USE _a_1")
                        KR_SHAPE("USE _a") "  ]\n"
                                           "}\n"}));

// The nodes a SpinGroup is written with have names of the converter's own;
// an input name made safe may take one of them first, and the routes then
// follow the node's renamed DEF.
TEST(WrittenSpinNames, RoutesFollowARenamedSensor) {
    const TempFolder folder("quillet_values_");
    const e2e::Converted converted = e2e::convertWithSpaceTwo(
        folder.path(),
        "#VRML V1.0 ascii\n"
        "Separator { DEF 1_TS_001001__ Cube {}\n"
        "            SpinGroup { rotation 0 1 0 1 Sphere {} } USE 1_TS_001001__ }\n");

    EXPECT_EQ(converted.status, 0);
    // The sensor's name is the converter's own: no name of the file is
    // renamed for it.
    EXPECT_EQ(converted.err, "Warning: DEF name '1_TS_001001__' is written as '__TS_001001__'.\n");
    for (const char* line :
         {"      geometry DEF __TS_001001__ Box {}\n", "    DEF __TS_001001___1 TimeSensor {\n",
          "      geometry USE __TS_001001__\n",
          "\nROUTE __TS_001001___1.fraction_changed TO "
          "__OI_001001__.set_fraction\n"})
        EXPECT_NE(converted.nodes.find(line), std::string::npos) << line;
}

// A backslash that escapes nothing stands for itself in VRML 1.0 and is
// doubled, so a VRML 2.0 reader reads the value the file held; an escape
// pair stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Strings, WrittenValues,
    ::testing::Values(Conversion{"BackslashesOfPathsDoubled",
                                 R"(Separator {
  Texture2 { filename "\bluerock.jpg" } Cube {}
  WWWAnchor { name "docs\index.html" description "see C:\docs\" "
    AsciiText { string [ "tex\wood.gif", "a\\b", "say \"hi\"", "end\\" quote" ] } }
  WWWInline { name "parts\wheel.wrl" }
}
)",
                                 0, "",
                                 R"(Transform {
  children [
    Shape {
      appearance Appearance {
        material Material {}
        texture ImageTexture {
          url "\\bluerock.jpg"
        }
      }
      geometry Box {}
    }
    Anchor {
      url         "docs\\index.html"
      description "see C:\\docs\" "
      children [
        Shape {
          appearance Appearance {
            material Material {}
            texture ImageTexture {
              url "\\bluerock.jpg"
            }
          }
          geometry Text {
            string [
              "tex\\wood.gif",
              "a\\b",
              "say \"hi\"",
              "end\\\" quote"
            ]
            fontStyle FontStyle {
              size 10
            }
          }
        }
      ]
    }
    Inline {
      url "parts\\wheel.wrl"
    }
  ]
}
)"},
                      // Without a Transform the whole output is compared (and no info
                      // line, whose word "info" the test would take for an infinity).
                      Conversion{"BackslashesOfTheTitleDoubled",
                                 R"(DEF Title Info { string "C:\worlds\rock.wrl on \\host\share" }
Sphere {}
)",
                                 0, "",
                                 R"(#VRML V2.0 utf8

# This file is converted using quillet version 1.6
# This converter is based on Final VRML2.0 - August 4, 1996.


WorldInfo {
  title "C:\\worlds\\rock.wrl on \\host\\share"
}
Shape {
  appearance Appearance {
    material Material {}
  }
  geometry Sphere {}
}
)"}));

// VRML 2.0 takes sizes above zero. The reference browser draws a VRML 1.0
// shape of negative size as that of its absolute size; one with a size of
// zero as the flat shape it is (a rectangle, a disc), which is written that
// thin; and one that is flat more ways than one as nothing.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WrittenValues,
    ::testing::Values(
        Conversion{"NegativeSizesWrittenAsMagnitudes",
                   "Separator { Sphere { radius -1.5 } Cube { width -2 height 1 depth -3 }\n"
                   "            Cone { bottomRadius -1 height -2 } Cylinder { radius -2 } }\n",
                   0, "",
                   "Transform {\n"
                   "  children [\n" KR_SHAPE("Sphere {\n"
                                             "        radius 1.5\n"
                                             "      }") KR_SHAPE("Box {\n"
                                                                 "        size 2 1 3\n"
                                                                 "      }") KR_SHAPE("Cone {}")
                       KR_SHAPE("Cylinder {\n"
                                "        radius 2\n"
                                "      }") "  ]\n"
                                           "}\n"},
        // A flat disc shows from both sides, as both caps of a Cylinder do;
        // a flat Cone's side alone stays a Cone. A size too small for a
        // float, which a reader would take for zero, is written as thin.
        Conversion{"FlatShapesKept",
                   "Separator { Cube { depth 0 } Cube { width -0 height 3 }\n"
                   "            Cylinder { height 0 radius 2 } Cylinder { height 0 parts TOP }\n"
                   "            Cone { height 0 } Cone { height 0 bottomRadius 0.5 parts SIDES }\n"
                   "            Sphere { radius 1e-50 } }\n",
                   0, "",
                   R"(Transform {
  children [
    Shape {
      appearance Appearance {
        material Material {}
      }
      geometry Box {
        size 2 2 1e-30
      }
    }
    Shape {
      appearance Appearance {
        material Material {}
      }
      geometry Box {
        size 1e-30 3 2
      }
    }
    Shape {
      appearance Appearance {
        material Material {}
      }
      geometry Cylinder {
        radius 2
        height 1e-30
        side   FALSE
      }
    }
    Shape {
      appearance Appearance {
        material Material {}
      }
      geometry Cylinder {
        height 1e-30
        side   FALSE
      }
    }
    Shape {
      appearance Appearance {
        material Material {}
      }
      geometry Cylinder {
        height 1e-30
        side   FALSE
      }
    }
    Shape {
      appearance Appearance {
        material Material {}
      }
      geometry Cone {
        bottomRadius 0.5
        height       1e-30
        bottom       FALSE
      }
    }
    Shape {
      appearance Appearance {
        material Material {}
      }
      geometry Sphere {
        radius 1e-30
      }
    }
  ]
}
)"},
        // A line or a point draws nothing. Each is named by its line; a USE
        // of a shape left out names an empty group.
        Conversion{"ShapesThatDrawNothingLeftOut",
                   "Separator { DEF Dot Sphere { radius 0 }\n"
                   "  Cube { depth 0 width 0 } Cube { width 0 height -0 depth 0 }\n"
                   "  Cone { bottomRadius 0 }\n"
                   "  Cylinder { radius 0 height 0 } Cylinder { height 0 parts SIDES }\n"
                   "  USE Dot }\n",
                   0,
                   "Warning: line 2: 'Sphere' (DEF Dot) is left out: its radius is zero.\n"
                   "VRML file: {in}\n"
                   "Warning: line 3: 'Cube' is left out: its width and depth are zero.\n"
                   "VRML file: {in}\n"
                   "Warning: line 3: 'Cube' is left out: its width, height and depth are zero.\n"
                   "VRML file: {in}\n"
                   "Warning: line 4: 'Cone' is left out: its bottomRadius is zero.\n"
                   "VRML file: {in}\n"
                   "Warning: line 5: 'Cylinder' is left out: its radius and height are zero.\n"
                   "VRML file: {in}\n"
                   "Warning: line 5: 'Cylinder' is left out: its height is zero and it has no "
                   "top or bottom.\nVRML file: {in}\n",
                   "Transform {\n"
                   "  children [\n"
                   "    DEF Dot Group {}\n"
                   "    USE Dot\n"
                   "  ]\n"
                   "}\n"}));

// Colours, intensities, shininess and transparency lie from 0 to 1 in VRML
// 2.0: a value outside is clamped when it is read, one warning for each field.
INSTANTIATE_TEST_SUITE_P(
    Ranges, WrittenValues,
    ::testing::Values(
        Conversion{
            "MaterialClamped",
            "Separator {\n"
            "  Material { diffuseColor 2 0.5 -1 specularColor 0 0 3 emissiveColor 0.5 0.5 0.5\n"
            "             shininess 1.5 transparency -0.5 }\n"
            "  Cube {}\n"
            "}\n",
            0,
            "KrWarning: Material: line 3: 1 diffuseColor value outside 0 to 1; clamped to "
            "it.\nVRML file: {in}\n"
            "KrWarning: Material: line 3: 1 specularColor value outside 0 to 1; clamped to "
            "it.\nVRML file: {in}\n"
            "KrWarning: Material: line 4: 1 shininess value outside 0 to 1; clamped to it.\n"
            "VRML file: {in}\n"
            "KrWarning: Material: line 4: 1 transparency value outside 0 to 1; clamped to "
            "it.\nVRML file: {in}\n",
            KR_CUBE_WITH_APPEARANCE("        material Material {\n"
                                    "          diffuseColor  1 0.5 0\n"
                                    "          emissiveColor 0.5 0.5 0.5\n"
                                    "          specularColor 0 0 1\n"
                                    "          shininess     1\n"
                                    "        }\n")},
        // Each value of a list is clamped; the warning counts them.
        Conversion{"MaterialListClamped",
                   "Separator { Material { diffuseColor [ 1 1 2, 0.5 0.5 0.5, -1 0 0 ] }\n"
                   "            MaterialBinding { value PER_FACE }\n"
                   "            Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                   "            IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] } }\n",
                   0,
                   "KrWarning: Material: line 2: 2 diffuseColor values outside 0 to 1; clamped "
                   "to it.\nVRML file: {in}\n",
                   "Transform {\n"
                   "  children [\n"
                   "    Shape {\n"
                   "      appearance Appearance {\n"
                   "        material Material {\n"
                   "          diffuseColor 1 1 1\n"
                   "        }\n"
                   "      }\n"
                   "      geometry IndexedFaceSet {\n"
                   "        coord Coordinate {\n"
                   "          point [\n"
                   "            0 0 0,\n"
                   "            1 0 0,\n"
                   "            1 1 0,\n"
                   "            0 1 0\n"
                   "          ]\n"
                   "        }\n"
                   "        coordIndex [\n"
                   "          0, 1, 2, -1,\n"
                   "          0, 2, 3, -1\n"
                   "        ]\n"
                   "        color Color {\n"
                   "          color [\n"
                   "            1 1 1,\n"
                   "            0.5 0.5 0.5\n"
                   "          ]\n"
                   "        }\n"
                   "        colorIndex [\n"
                   "          0, 1\n"
                   "        ]\n"
                   "        colorPerVertex FALSE\n"
                   "        normalPerVertex FALSE\n"
                   "        solid           FALSE\n"
                   "        creaseAngle     0.5\n"
                   "      }\n"
                   "    }\n"
                   "  ]\n"
                   "}\n"},
        Conversion{"LightsClamped",
                   "Separator {\n"
                   "  PointLight { intensity 1.5 color 2 1 0 }\n"
                   "  SpotLight { intensity -1 }\n"
                   "  DirectionalLight { color -1 0 0 }\n"
                   "}\n",
                   0,
                   "KrWarning: PointLight: line 3: 1 intensity value outside 0 to 1; clamped to "
                   "it.\nVRML file: {in}\n"
                   "KrWarning: PointLight: line 3: 1 color value outside 0 to 1; clamped to it.\n"
                   "VRML file: {in}\n"
                   "KrWarning: SpotLight: line 4: 1 intensity value outside 0 to 1; clamped to "
                   "it.\nVRML file: {in}\n"
                   "KrWarning: DirectionalLight: line 5: 1 color value outside 0 to 1; clamped to "
                   "it.\nVRML file: {in}\n",
                   "Transform {\n"
                   "  children [\n"
                   "    PointLight {\n"
                   "      color    1 1 0\n"
                   "      location 0 0 1\n"
                   "    }\n"
                   "    SpotLight {\n"
                   "      intensity 0\n"
                   "      location  0 0 1\n"
                   "    }\n"
                   "    DirectionalLight {\n"
                   "      color 0 0 0\n"
                   "    }\n"
                   "  ]\n"
                   "}\n"}));

// A VRML 2.0 reader reads floats in single precision, where 1e300 is an
// infinity: such a number is handled as one that is not finite.
INSTANTIATE_TEST_SUITE_P(
    BeyondSinglePrecision, WrittenValues,
    ::testing::Values(
        Conversion{"SizeLeftOut", "Separator { Sphere { radius 1e300 } Cube { height -4e38 } }\n",
                   0,
                   "Warning: line 2: 'Sphere' is left out: its radius is not a finite number.\n"
                   "VRML file: {in}\n"
                   "Warning: line 2: 'Cube' is left out: its height is not a finite number.\n"
                   "VRML file: {in}\n",
                   "Transform {\n"
                   "  children [\n"
                   "  ]\n"
                   "}\n"},
        Conversion{"TransformLeftOut",
                   "Separator { Translation { translation 0 1e300 0 } Sphere {} }\n", 0,
                   "Warning: line 2: 'Sphere' is left out: its transform is not a finite "
                   "number.\nVRML file: {in}\n",
                   "Transform {\n"
                   "  children [\n"
                   "  ]\n"
                   "}\n"},
        // A value that no node writer checks is written as the largest
        // float rather than make the file unreadable.
        Conversion{"PointWrittenAsTheLargestFloat",
                   "Separator { Coordinate3 { point [ 0 0 0, 1e300 0 0, 0 -1e39 0 ] }\n"
                   "            IndexedLineSet { coordIndex [ 0, 1, 2 ] } }\n",
                   0, "",
                   "Transform {\n"
                   "  children [\n"
                   "    Shape {\n"
                   "      appearance Appearance {\n"
                   "      }\n"
                   "      geometry IndexedLineSet {\n"
                   "        coord Coordinate {\n"
                   "          point [\n"
                   "            0 0 0,\n"
                   "            3.40282e+38 0 0,\n"
                   "            0 -3.40282e+38 0\n"
                   "          ]\n"
                   "        }\n"
                   "        coordIndex [\n"
                   "          0, 1, 2, -1\n"
                   "        ]\n"
                   "      }\n"
                   "    }\n"
                   "  ]\n"
                   "}\n"}));

} // namespace
