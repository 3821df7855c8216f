/*
 * Checks how the material writer turns a VRML 1.0 material leaf into a VRML 2.0 material field. It
 * covers when a leaf counts as the default and writes nothing, which fields appear for each Live3D
 * flag and shape kind, how field names are padded, and how a DEF name is written once and then
 * used. The fixture opens the use list, resets the Live3D flag around each test and keeps one
 * default material for the parameterised cases. Most cases build a fresh default material, change
 * it, write it and free it, and the collected text is compared at the end.
 */
#include "writer_fixture.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "base/diagnostics.h"
#include "base/node_types.h"
#include "shape_fixture.h"
#include "writer/material_writer.h"
#include "writer_notices.h"

namespace {

class MaterialWriterTest : public WriterOutputTest {
  protected:
    // The use list and Live3D flag start fresh, and material_ is set to the defaults so each test
    // changes only what it checks.
    void SetUp() override {
        WriterOutputTest::SetUp();
        krPFdumpInitUseList();
        krPF1to2dumpInitLive3D();
        krGFinitKrMaterial(&material_);
        setDefaultMaterial(material_);
    }
    void TearDown() override {
        krDeleteMaterial(&material_);
        krPFdumpDeleteUseList();
        // The flag is reset on the way out as well, so a flag set by a case does not carry into
        // the next test.
        krPF1to2dumpInitLive3D();
        WriterOutputTest::TearDown();
    }
    KrMaterial material_{};
};

// krPF1to2dumpIsMaterial returns 1 for a default or null material and 0 once any list differs in
// value or in length. Two copies of the default diffuse colour, or a shininess list emptied to
// zero entries, each stop the material counting as the default.
TEST_F(MaterialWriterTest, EveryListCountsForTheDefaultTest) {
    using Change = std::function<void(KrMaterial&)>;
    const struct {
        const char* what;
        Change change;
    } changes[] = {
        {"ambient",
         [](KrMaterial& m) {
             setColors(m.ambientColor, {{0.3, 0.2, 0.2}});
         }},
        {"diffuse",
         [](KrMaterial& m) {
             setColors(m.diffuseColor, {{0.8, 0.8, 0.7}});
         }},
        {"specular",
         [](KrMaterial& m) {
             setColors(m.specularColor, {{0, 0, 0.1}});
         }},
        {"emissive",
         [](KrMaterial& m) {
             setColors(m.emissiveColor, {{0.1, 0, 0}});
         }},
        {"shininess", [](KrMaterial& m) { setFloats(m.shininess, {0.5}); }},
        {"transparency", [](KrMaterial& m) { setFloats(m.transparency, {0.5}); }},
        {"second default diffuse",
         [](KrMaterial& m) {
             setColors(m.diffuseColor, {{0.8, 0.8, 0.8}, {0.8, 0.8, 0.8}});
         }},
        {"emptied shininess", [](KrMaterial& m) { krGFclearMFFloat(&m.shininess); }},
    };
    EXPECT_EQ(krPF1to2dumpIsMaterial(&material_), 1);
    EXPECT_EQ(krPF1to2dumpIsMaterial(nullptr), 1);
    for (const auto& change : changes) {
        // Each change starts from its own fresh default, so only that one list differs.
        KrMaterial material{};
        krGFinitKrMaterial(&material);
        setDefaultMaterial(material);
        change.change(material);
        EXPECT_EQ(krPF1to2dumpIsMaterial(&material), 0) << change.what;
        krDeleteMaterial(&material);
    }
}

struct FieldCase {
    const char* what;
    std::function<void(KrMaterial&)> change;
    // Passed to krPF1to2dumpSetLive3D. The cases show flag 1 dropping ambientIntensity, and 2
    // keeping it but leaving it out of the padding width.
    int live3D;
    int vrmlType;
    const char* expected;
};

// Gives every list one non-default value, so all six fields are written.
void setEveryField(KrMaterial& m) {
    setColors(m.ambientColor, {{0.3, 0.6, 0.9}});
    setColors(m.diffuseColor, {{1, 0, 0}});
    setColors(m.specularColor, {{0, 1, 0}});
    setColors(m.emissiveColor, {{0, 0, 1}});
    setFloats(m.shininess, {0.5});
    setFloats(m.transparency, {0.25});
}

void setEmissiveOnly(KrMaterial& m) {
    setColors(m.emissiveColor, {{1, 0.5, 0}});
}

// Ambient colour 0.3 0.6 0.9 is written as ambientIntensity 0.6, the mean (0.3+0.6+0.9)/3. Names
// are padded to the longest counted name plus a blank, so with ambientIntensity (16 letters)
// present, diffuseColor gets five blanks. Under flag 1 on a face or line set, an emissive-only
// colour is written as diffuseColor, yet emissiveColor still sets the width, hence the two blanks.
TEST_F(MaterialWriterTest, FieldsByLive3DFlagAndShapeKind) {
    const FieldCase cases[] = {
        {"default", [](KrMaterial&) {}, 0, krGECube, ""},
        {"first of several diffuse colours",
         [](KrMaterial& m) {
             setColors(m.diffuseColor, {{1, 0, 0}, {0, 1, 0}});
         },
         0, krGECube,
         "material Material {\n"
         "\tdiffuseColor 1 0 0\n"
         "}\n"},
        {"ambient colour as the mean intensity",
         [](KrMaterial& m) {
             setColors(m.ambientColor, {{0.3, 0.6, 0.9}});
         },
         0, krGECube,
         "material Material {\n"
         "\tambientIntensity 0.6\n"
         "}\n"},
        {"no ambient under spin-group rules",
         [](KrMaterial& m) {
             setColors(m.ambientColor, {{0.3, 0.6, 0.9}});
         },
         1, krGECube,
         "material Material {\n"
         "}\n"},
        {"every field, names padded to ambientIntensity", setEveryField, 0, krGESphere,
         "material Material {\n"
         "\tambientIntensity 0.6\n"
         "\tdiffuseColor     1 0 0\n"
         "\temissiveColor    0 0 1\n"
         "\tspecularColor    0 1 0\n"
         "\tshininess        0.5\n"
         "\ttransparency     0.25\n"
         "}\n"},
        {"non-solid bit alone: ambient written, not counted in the padding", setEveryField, 2,
         krGESphere,
         "material Material {\n"
         "\tambientIntensity 0.6\n"
         "\tdiffuseColor  1 0 0\n"
         "\temissiveColor 0 0 1\n"
         "\tspecularColor 0 1 0\n"
         "\tshininess     0.5\n"
         "\ttransparency  0.25\n"
         "}\n"},
        {"emissive only, face set, spin-group rules", setEmissiveOnly, 1, krGEIndexedFaceSet,
         "material Material {\n"
         "\tdiffuseColor  1 0.5 0\n"
         "}\n"},
        {"emissive only, line set, spin-group rules", setEmissiveOnly, 3, krGEIndexedLineSet,
         "material Material {\n"
         "\tdiffuseColor  1 0.5 0\n"
         "}\n"},
        {"emissive only, other shape, spin-group rules", setEmissiveOnly, 1, krGECone,
         "material Material {\n"
         "\tdiffuseColor  0 0 0\n"
         "\temissiveColor 1 0.5 0\n"
         "}\n"},
        {"emissive only, face set, plain rules", setEmissiveOnly, 0, krGEIndexedFaceSet,
         "material Material {\n"
         "\temissiveColor 1 0.5 0\n"
         "}\n"},
        {"emissive beside a diffuse colour stays emissive",
         [](KrMaterial& m) {
             setEmissiveOnly(m);
             setColors(m.diffuseColor, {{0, 0, 1}});
         },
         1, krGEIndexedFaceSet,
         "material Material {\n"
         "\tdiffuseColor  0 0 1\n"
         "\temissiveColor 1 0.5 0\n"
         "}\n"},
        {"an emptied list writes nothing and widens nothing",
         [](KrMaterial& m) {
             krGFclearMFColor(&m.diffuseColor);
             krGFclearMFColor(&m.emissiveColor);
             setFloats(m.shininess, {0.5});
         },
         1, krGEIndexedFaceSet,
         "material Material {\n"
         "\tshininess 0.5\n"
         "}\n"},
    };
    for (const FieldCase& c : cases) {
        KrMaterial material{};
        krGFinitKrMaterial(&material);
        setDefaultMaterial(material);
        c.change(material);
        // The flag is reset before each set, so one case's flag cannot add to the next.
        krPF1to2dumpInitLive3D();
        krPF1to2dumpSetLive3D(c.live3D);
        krPF1to2dumpMaterial(&material, c.vrmlType);
        // Freed before the marker is printed, so the marker follows the case's output.
        krDeleteMaterial(&material);
        krPF1to2dump("-- %s", c.what);
    }
    std::string expected;
    for (const FieldCase& c : cases)
        expected += std::string(c.expected) + "-- " + c.what + "\n";
    EXPECT_EQ(written(), expected);
}

// Three leaves share one named material, as after "DEF Red Material" applied
// to three shapes.
TEST_F(MaterialWriterTest, UsedNameIsDefinedOnceThenUsed) {
    // The name must be in the use list for the writer to write DEF once and USE after, and the
    // ASSERT stops the test if adding it fails.
    ASSERT_EQ(krPFdumpAddUseList("Red", krGEMaterial), 0);
    KrMaterial leaves[3]{};
    for (KrMaterial& leaf : leaves) {
        krGFinitKrMaterial(&leaf);
        setDefaultMaterial(leaf);
        setColors(leaf.diffuseColor, {{1, 0, 0}});
        setDefName(leaf, "Red");
    }
    for (KrMaterial& leaf : leaves) {
        EXPECT_EQ(krPF1to2dumpMaterial(&leaf, krGECube), 0);
        // Writing a leaf clears its defName, so writing it again gives the plain node without a
        // name.
        EXPECT_EQ(leaf.defName, nullptr) << "a written name leaves the leaf";
    }
    // written marks the entry as already defined, which is why the second and third leaves get
    // USE.
    EXPECT_EQ(krPFdumpSearchUseList("Red")->written, 1);
    // Writing a leaf again finds no name and writes the plain node.
    krPF1to2dumpMaterial(&leaves[0], krGECube);
    for (KrMaterial& leaf : leaves)
        krDeleteMaterial(&leaf);
    EXPECT_EQ(written(), "material DEF Red Material {\n"
                         "\tdiffuseColor 1 0 0\n"
                         "}\n"
                         "material USE Red\n"
                         "material USE Red\n"
                         "material Material {\n"
                         "\tdiffuseColor 1 0 0\n"
                         "}\n");
}

// Two leaves carry the same name; whether the name is in the use list decides
// between DEF then USE and a DEF on each.
struct NamedPairCase {
    const char* what;
    const char* name;
    bool inUseList;
    std::optional<KrSFColor> firstDiffuse; // none: the default
    const char* expected;
    bool reportsName; // the diagnostics mention the name as read
};

// Lets GoogleTest name a failing case by its label instead of printing its bytes.
void PrintTo(const NamedPairCase& c, std::ostream* out) {
    *out << c.what;
}

class NamedMaterialPair : public MaterialWriterTest,
                          public ::testing::WithParamInterface<NamedPairCase> {};

// With the name in the use list, the first leaf is written with DEF and the second with USE;
// without it, each leaf carries its own DEF. A named default material is still written, as
// Material {}, whereas an unnamed default writes nothing.
TEST_P(NamedMaterialPair, WritesTheNameAsTheUseListSays) {
    const NamedPairCase& c = GetParam();
    if (c.inUseList) {
        ASSERT_EQ(krPFdumpAddUseList(c.name, krGEMaterial), 0);
    }
    KrMaterial second{};
    krGFinitKrMaterial(&second);
    setDefaultMaterial(second);
    if (c.firstDiffuse)
        setColors(material_.diffuseColor, {*c.firstDiffuse});
    setDefName(material_, c.name);
    setDefName(second, c.name);
    // Captures diagnostics across both writes, so a name that had to change, such as dark red
    // becoming dark_red, can be checked to be reported as it was read.
    KrDiagnosticCapture capture;
    krPF1to2dumpMaterial(&material_, krGECube);
    krPF1to2dumpMaterial(&second, krGECube);
    krDeleteMaterial(&second);
    EXPECT_EQ(written(), c.expected);
    if (c.reportsName) {
        EXPECT_NE(capture.text().find(c.name), std::string::npos) << capture.text();
    }
}

// The case labels become the test names, so each must use only letters, digits and underscores, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    MaterialWriter, NamedMaterialPair,
    ::testing::Values(NamedPairCase{"DefaultNamedMaterialIsWrittenInItsEmptyForm", "Plain", true,
                                    std::nullopt,
                                    "material DEF Plain Material {}\n"
                                    "material USE Plain\n",
                                    false},
                      NamedPairCase{"UnusedNameIsDefinedByEveryLeaf", "Once", false, std::nullopt,
                                    "material DEF Once Material {}\n"
                                    "material DEF Once Material {}\n",
                                    false},
                      NamedPairCase{"NameVrml2CannotCarryIsMappedAlikeInDefAndUse", "dark red",
                                    true, KrSFColor{0.5, 0, 0},
                                    "material DEF dark_red Material {\n"
                                    "\tdiffuseColor 0.5 0 0\n"
                                    "}\n"
                                    "material USE dark_red\n",
                                    true}),
    [](const ::testing::TestParamInfo<NamedPairCase>& info) { return info.param.what; });

} // namespace
