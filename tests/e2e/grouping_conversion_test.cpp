// Grouping nodes converted by the quillet program: a VRML 1.0 file in, the
// exact VRML 2.0 text and exit status out, and the text accepted by an
// independent VRML 2.0 reader when one is installed.

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

class GroupingConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("quillet_grouping_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    int convert(const std::string& input, std::string& nodes, std::string& errors) {
        const e2e::Converted converted = e2e::convertWithSpaceTwo(folder_, input);
        nodes = converted.nodes;
        errors = converted.err;
        return converted.status;
    }

    std::optional<std::string> independentReaderErrors() {
        return e2e::independentReaderComplaints(folder_, "out.wrl");
    }

    fs::path folder_;
};

struct ConversionCase {
    const char* what;
    const char* input;
    const char* nodes;
};

TEST_F(GroupingConversionTest, GroupsConvertToVrml2AndEveryUseResolves) {
    const ConversionCase cases[] = {
        {"DEF and USE of Separators, the empty one stood in for by a Group",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  DEF Nothing Separator { }\n"
         "  DEF Post Separator { Translation { translation 1 0 0 } Cube { } }\n"
         "  Translation { translation 0 0 5 }\n"
         "  USE Post\n"
         "  USE Nothing\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    DEF Nothing Group {}\n"
         "    DEF Post Transform {\n"
         "      children [\n"
         "        Transform {\n"
         "          translation 1 0 0\n"
         "          children [\n"
         "            Shape {\n"
         "              appearance Appearance {\n"
         "                material Material {}\n"
         "              }\n"
         "              geometry Box {}\n"
         "            }\n"
         "          ]\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "    Transform {\n"
         "      translation 0 0 5\n"
         "      children [\n"
         "        USE Post\n"
         "      ]\n"
         "    }\n"
         "    Transform {\n"
         "      translation 0 0 5\n"
         "      children [\n"
         "        USE Nothing\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"a Group's translation is written once, and still moves what follows",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  Group { Translation { translation 0 2 0 } DEF Ball Sphere { } }\n"
         "  USE Ball\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    Group {\n"
         "      children [\n"
         "        Transform {\n"
         "          translation 0 2 0\n"
         "          children [\n"
         "            Shape {\n"
         "              appearance Appearance {\n"
         "                material Material {}\n"
         "              }\n"
         "              geometry DEF Ball Sphere {}\n"
         "            }\n"
         "          ]\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "    Transform {\n"
         "      translation 0 2 0\n"
         "      children [\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {}\n"
         "          }\n"
         "          geometry USE Ball\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"Separators that add nothing give way; a Switch keeps its choice",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  Separator { Separator { Cube { } } Separator { Cone { } } }\n"
         "  Switch { whichChild 1 Cube { } Sphere { } }\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    Shape {\n"
         "      appearance Appearance {\n"
         "        material Material {}\n"
         "      }\n"
         "      geometry Box {}\n"
         "    }\n"
         "    Shape {\n"
         "      appearance Appearance {\n"
         "        material Material {}\n"
         "      }\n"
         "      geometry Cone {}\n"
         "    }\n"
         "    Switch {\n"
         "      whichChoice 1\n"
         "      choice [\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {}\n"
         "          }\n"
         "          geometry Box {}\n"
         "        }\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {}\n"
         "          }\n"
         "          geometry Sphere {}\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string nodes, errors;
        EXPECT_EQ(convert(c.input, nodes, errors), 0);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(nodes, c.nodes);
        if (std::optional<std::string> reader = independentReaderErrors()) {
            EXPECT_EQ(*reader, "");
        }
    }
}

} // namespace
