// VRML 1.0 materials converted by the quillet program: a file in, the exact
// VRML 2.0 text of its nodes and the exit status out.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// One conversion case: the name labels the test and its temporary folder, the input is a whole
// VRML 1.0 file, and the nodes are the exact VRML 2.0 text the converted nodes must equal.
struct MaterialCase {
    const char* name;
    const char* input;
    const char* nodes;
};

// Googletest prints a parameter with this in its messages; printing only the name keeps the long
// VRML texts out of every failure report.
void PrintTo(const MaterialCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case gets a folder of its own, made before the case and removed after it.
class MaterialConversion : public ::testing::TestWithParam<MaterialCase> {
  protected:
    void SetUp() override {
        // The process id keeps test runs held at once apart, and the case's name keeps cases
        // within one run apart, so that name must also be usable as part of a path.
        folder_ = fs::temp_directory_path() /
                  ("quillet_material_" + std::to_string(getpid()) + "_" + GetParam().name);
        // Removing the folder first clears anything an earlier run left at that path, so the
        // conversion starts from an empty folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Converts the input text inside this case's folder and returns the exit status, handing back
    // the converted nodes and the standard error through the two references.
    int convert(const std::string& input, std::string& nodes, std::string& errors) {
        // The helper's name says the output is laid out with two spaces, the indentation the
        // expected texts use.
        const e2e::Converted converted = e2e::convertWithSpaceTwo(folder_, input);
        nodes = converted.nodes;
        errors = converted.err;
        return converted.status;
    }

    fs::path folder_;
};

TEST_P(MaterialConversion, WritesTheMaterialTheShapesCarry) {
    std::string nodes;
    std::string errors;
    // ASSERT rather than EXPECT: a failed conversion ends the case here, so its nodes are never
    // compared, and the errors show why it failed.
    ASSERT_EQ(convert(GetParam().input, nodes, errors), 0) << errors;
    // The errors are printed with a mismatch as well, since a warning can explain why a node
    // differs.
    EXPECT_EQ(nodes, GetParam().nodes) << errors;
}

// The lambda turns each case's name into its test name, so every name must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Quillet, MaterialConversion,
    ::testing::Values(
        // The first of three diffuse colours is written, the ambient colour
        // becomes an intensity, and the DEF name is written once and then used.
        MaterialCase{"DefThenUse",
                     "#VRML V1.0 ascii\n"
                     "Separator {\n"
                     "  DEF Paint Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ]\n"
                     "                       ambientColor 0.3 0.6 0.9 }\n"
                     "  Cube { }\n"
                     "  Separator { Translation { translation 3 0 0 } USE Paint Sphere { } }\n"
                     "}\n",
                     "Transform {\n"
                     "  children [\n"
                     "    Shape {\n"
                     "      appearance Appearance {\n"
                     "        material DEF Paint Material {\n"
                     "          ambientIntensity 0.6\n"
                     "          diffuseColor     1 0 0\n"
                     "        }\n"
                     "      }\n"
                     "      geometry Box {}\n"
                     "    }\n"
                     "    Transform {\n"
                     "      translation 3 0 0\n"
                     "      children [\n"
                     "        Shape {\n"
                     "          appearance Appearance {\n"
                     "            material USE Paint\n"
                     "          }\n"
                     "          geometry Sphere {}\n"
                     "        }\n"
                     "      ]\n"
                     "    }\n"
                     "  ]\n"
                     "}\n"},
        // A Material ends with its Separator; a shape after it has the
        // defaults again, written as the default Material so that it stays lit.
        MaterialCase{"EndsWithItsSeparator",
                     "#VRML V1.0 ascii\n"
                     "Separator {\n"
                     "  Separator { Translation { translation 0 2 0 }\n"
                     "              Material { emissiveColor 0 0 1 shininess 0.5 } Cone { } }\n"
                     "  Cylinder { }\n"
                     "}\n",
                     "Transform {\n"
                     "  children [\n"
                     "    Transform {\n"
                     "      translation 0 2 0\n"
                     "      children [\n"
                     "        Shape {\n"
                     "          appearance Appearance {\n"
                     "            material Material {\n"
                     "              emissiveColor 0 0 1\n"
                     "              shininess     0.5\n"
                     "            }\n"
                     "          }\n"
                     "          geometry Cone {}\n"
                     "        }\n"
                     "      ]\n"
                     "    }\n"
                     "    Shape {\n"
                     "      appearance Appearance {\n"
                     "        material Material {}\n"
                     "      }\n"
                     "      geometry Cylinder {}\n"
                     "    }\n"
                     "  ]\n"
                     "}\n"}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) { return info.param.name; });

} // namespace
