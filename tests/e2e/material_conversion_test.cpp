// VRML 1.0 materials converted by the quillet program: a file in, the exact
// VRML 2.0 text of its nodes and the exit status out.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(KR_BINARY_DIR) + "/converter/quillet";

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct MaterialCase {
    const char* name;
    const char* input;
    const char* nodes;
};

class MaterialConversion : public ::testing::TestWithParam<MaterialCase> {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quillet_material_" + std::to_string(getpid()) + "_" + GetParam().name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Converts the input with -space 2; gives the exit status and the output
    // from its first node on.
    int convert(const std::string& input, std::string& nodes, std::string& errors) {
        std::ofstream(folder_ / "in.wrl", std::ios::binary) << input;
        const std::string command = "cd '" + folder_.string() + "' && '" + kProgram +
                                    "' in.wrl out.wrl -space 2 2> err.txt";
        const int status = std::system(command.c_str());
        errors = readAll(folder_ / "err.txt");
        const std::string output = readAll(folder_ / "out.wrl");
        const std::size_t first = output.find("\nTransform {\n");
        nodes = first == std::string::npos ? output : output.substr(first + 1);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder_;
};

TEST_P(MaterialConversion, WritesTheMaterialTheShapesCarry) {
    std::string nodes;
    std::string errors;
    ASSERT_EQ(convert(GetParam().input, nodes, errors), 0) << errors;
    EXPECT_EQ(nodes, GetParam().nodes) << errors;
}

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
        // defaults again, which write no material at all.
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
                     "      geometry Cylinder {}\n"
                     "    }\n"
                     "  ]\n"
                     "}\n"}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) { return info.param.name; });

} // namespace
