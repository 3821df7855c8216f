// Grouping nodes converted by the quillet program: a VRML 1.0 file in, the
// exact VRML 2.0 text and exit status out, and the text accepted by an
// independent VRML 2.0 reader when one is installed.

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// Fixture that gives each test a folder of its own under the system temporary directory and wraps
// the two shared helpers so that every case works in that folder.
class GroupingConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The running test's name goes into the folder name, so each TEST_F in this file gets a
        // separate folder.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep concurrent runs of the suite, and
        // different tests of one run, from sharing a folder, e.g.
        // quillet_grouping_4711_GroupsConvertToVrml2AndEveryUseResolves.
        folder_ = fs::temp_directory_path() /
                  ("quillet_grouping_" + std::to_string(getpid()) + "_" + info->name());
        // Clears anything left under the same name by an earlier run, so no stale file can be read
        // as this run's output.
        fs::remove_all(folder_);
        // create_directories also makes the temporary directory's missing parents, and it does not
        // fail when the folder already exists.
        fs::create_directories(folder_);
    }
    // TearDown runs after failed EXPECTs as well, so the folder is removed whether the cases pass
    // or not.
    void TearDown() override { fs::remove_all(folder_); }

    // Returns the exit status and hands back standard output and standard error through the two
    // strings, so a caller can compare all three in one place.
    int convert(const std::string& input, std::string& nodes, std::string& errors) {
        // All conversions of a test share folder_, so each call works in the same folder as the
        // one before it, and a later case can only be checked once the earlier one has finished.
        const e2e::Converted converted = e2e::convertWithSpaceTwo(folder_, input);
        nodes = converted.nodes;
        errors = converted.err;
        return converted.status;
    }

    // Called right after convert, so the reader sees the file left by the case just converted. An
    // empty optional means there is nothing to check, and an empty string means the reader raised
    // no complaint.
    std::optional<std::string> independentReaderErrors() {
        // The name must match the file the conversion leaves in folder_; the reader is never given
        // any other file.
        return e2e::independentReaderComplaints(folder_, "out.wrl");
    }

    // Valid only between SetUp and TearDown; every helper resolves its files against it.
    fs::path folder_;
};

// One table row: a label for failure messages, the whole VRML 1.0 input and the whole expected
// output, which is compared byte for byte, indentation included.
struct ConversionCase {
    // Shown through SCOPED_TRACE, so a failure names the row it came from.
    const char* what;
    const char* input;
    // Exact text, two spaces per level, which matches a conversion run with a space width of two.
    const char* nodes;
};

// A VRML 1.0 Group does not fence in its state, so in the second case its translation 0 2 0 is
// written once inside it and again as a Transform around USE Ball. An empty Separator becomes an
// empty Group that can still be DEF'd and USE'd.
TEST_F(GroupingConversionTest, GroupsConvertToVrml2AndEveryUseResolves) {
    // In the third case the nested Separators hold only shapes and change no state, so they are
    // flattened into their parent, while the Switch keeps whichChoice 1 with both choices.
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
    // Each case runs in the same folder, one after another, so the reader check below sees only
    // the current case's output.
    for (const ConversionCase& c : cases) {
        // Labels every failure in this iteration with the case's description, since all the cases
        // share one test.
        SCOPED_TRACE(c.what);
        std::string nodes, errors;
        // EXPECT rather than ASSERT, so a failing case still lets the others run and report.
        EXPECT_EQ(convert(c.input, nodes, errors), 0);
        // Standard error must be empty: a conversion that succeeds while printing warnings also
        // fails.
        EXPECT_EQ(errors, "");
        // The whole output is compared at once, so any difference in layout, order or values fails
        // the case.
        EXPECT_EQ(nodes, c.nodes);
        // The reader's verdict is checked only when it gives one; without a reader the exact text
        // comparison above stands alone.
        if (std::optional<std::string> reader = independentReaderErrors()) {
            // Any complaint text fails the case even when the text matched the expectation
            // exactly.
            EXPECT_EQ(*reader, "");
        }
    }
}

// A VRML 1.0 Switch shows one choice and an LOD one level, yet every one is
// written: each must look as it would if shown, and what follows the group
// must look as it does after the one the file shows.
TEST_F(GroupingConversionTest, ChoicesStartFromTheStateBeforeTheirGroup) {
    // In the fifth case the state before the Switch, translation 0 1 0, plus the shown inner
    // choice's 2 0 0 gives the translation 2 1 0 written around the following Separator. The
    // Material and Translation from the shown first choice reach the Sphere in the second case,
    // but they are dropped with whichChild omitted or with 5 on two children.
    const ConversionCase cases[] = {
        {"Without whichChild no choice is shown: the Material of the first choice colours neither "
         "the second choice nor what follows",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  Switch { Material { diffuseColor 1 0 0 } Cube { } }\n"
         "  Sphere { }\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    Switch {\n"
         "      whichChoice -1\n"
         "      choice [\n"
         "        Group {}\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {}\n"
         "          }\n"
         "          geometry Box {}\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "    Shape {\n"
         "      appearance Appearance {\n"
         "        material Material {}\n"
         "      }\n"
         "      geometry Sphere {}\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"The choice shown leaves its Material and Translation in force after the Switch; the "
         "other choice starts from the state before",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  Switch {\n"
         "    whichChild 0\n"
         "    Group { Material { diffuseColor 1 0 0 } Translation { translation 1 0 0 } }\n"
         "    Cube { }\n"
         "  }\n"
         "  Sphere { }\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    Switch {\n"
         "      whichChoice 0\n"
         "      choice [\n"
         "        Group {}\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {}\n"
         "          }\n"
         "          geometry Box {}\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "    Transform {\n"
         "      translation 1 0 0\n"
         "      children [\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {\n"
         "              diffuseColor 1 0 0\n"
         "            }\n"
         "          }\n"
         "          geometry Sphere {}\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"A choice past the last child shows none and changes nothing",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  Switch { whichChild 5 Material { diffuseColor 1 0 0 } Cube { } }\n"
         "  Sphere { }\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    Switch {\n"
         "      whichChoice 5\n"
         "      choice [\n"
         "        Group {}\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {}\n"
         "          }\n"
         "          geometry Box {}\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "    Shape {\n"
         "      appearance Appearance {\n"
         "        material Material {}\n"
         "      }\n"
         "      geometry Sphere {}\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"whichChild -3 shows every child in turn, and what they all change stays in force",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  Switch { whichChild -3 Material { diffuseColor 1 0 0 } Translation { translation 1 0 0 "
         "} Cube { } }\n"
         "  Sphere { }\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    Group {\n"
         "      children [\n"
         "        Transform {\n"
         "          translation 1 0 0\n"
         "          children [\n"
         "            Shape {\n"
         "              appearance Appearance {\n"
         "                material Material {\n"
         "                  diffuseColor 1 0 0\n"
         "                }\n"
         "              }\n"
         "              geometry Box {}\n"
         "            }\n"
         "          ]\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "    Transform {\n"
         "      translation 1 0 0\n"
         "      children [\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {\n"
         "              diffuseColor 1 0 0\n"
         "            }\n"
         "          }\n"
         "          geometry Sphere {}\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"A Switch shown inside the choice shown carries its change out through both",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  Translation { translation 0 1 0 }\n"
         "  Switch {\n"
         "    whichChild 1\n"
         "    Cube { }\n"
         "    Switch { whichChild 0 Translation { translation 2 0 0 } }\n"
         "  }\n"
         "  Separator { Sphere { } }\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    Transform {\n"
         "      translation 0 1 0\n"
         "      children [\n"
         "        Switch {\n"
         "          whichChoice 1\n"
         "          choice [\n"
         "            Shape {\n"
         "              appearance Appearance {\n"
         "                material Material {}\n"
         "              }\n"
         "              geometry Box {}\n"
         "            }\n"
         "            Switch {\n"
         "              whichChoice 0\n"
         "              choice [\n"
         "                Group {}\n"
         "              ]\n"
         "            }\n"
         "          ]\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "    Transform {\n"
         "      translation 2 1 0\n"
         "      children [\n"
         "        Transform {\n"
         "          children [\n"
         "            Shape {\n"
         "              appearance Appearance {\n"
         "                material Material {}\n"
         "              }\n"
         "              geometry Sphere {}\n"
         "            }\n"
         "          ]\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"Every level of an LOD starts from the state before the LOD, and nothing of it stays in "
         "force after",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         "  LOD { range [ 10 ] Group { Material { diffuseColor 1 0 0 } Cube { } } Sphere { } }\n"
         "  Cone { }\n"
         "}\n",
         "Transform {\n"
         "  children [\n"
         "    LOD {\n"
         "      range  10\n"
         "      level [\n"
         "        Group {\n"
         "          children [\n"
         "            Shape {\n"
         "              appearance Appearance {\n"
         "                material Material {\n"
         "                  diffuseColor 1 0 0\n"
         "                }\n"
         "              }\n"
         "              geometry Box {}\n"
         "            }\n"
         "          ]\n"
         "        }\n"
         "        Shape {\n"
         "          appearance Appearance {\n"
         "            material Material {}\n"
         "          }\n"
         "          geometry Sphere {}\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "    Shape {\n"
         "      appearance Appearance {\n"
         "        material Material {}\n"
         "      }\n"
         "      geometry Cone {}\n"
         "    }\n"
         "  ]\n"
         "}\n"},
    };
    // Same checks as the first test, in the same order, so convert must come before the reader.
    for (const ConversionCase& c : cases) {
        // Each case's description becomes the trace label, so the description of a failing row is
        // printed with it.
        SCOPED_TRACE(c.what);
        std::string nodes, errors;
        EXPECT_EQ(convert(c.input, nodes, errors), 0);
        EXPECT_EQ(errors, "");
        // Compared before any skip below, so the LOD case is still held to its exact expected
        // text.
        EXPECT_EQ(nodes, c.nodes);
        // The independent reader refuses a VRML 2.0 LOD's "level".
        if (std::string_view(c.nodes).find("level [") != std::string_view::npos)
            continue;
        // Reached only for outputs without a "level [" list; those cases are left out of the
        // reader check but still compared above.
        if (std::optional<std::string> reader = independentReaderErrors()) {
            // As in the first test, complaint text from the reader fails the case.
            EXPECT_EQ(*reader, "");
        }
    }
}

} // namespace
