// Whole conversions: a VRML 1.0 file in, the exact VRML 2.0 text, standard
// error and exit status out. Every converted file is also read back by an
// independent VRML 2.0 reader, which must report no problem.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// Each fixture NAME lives here as NAME.wrl, the input, and NAME.expected, the exact text the
// converter must write; extra files a row names sit here as well.
const fs::path kFixtures = fs::path(KR_TEST_DATA_DIR) / "e2e" / "conversions";

// An independent VRML reader that prints every problem it meets on standard
// error; absent on a machine that has not installed it.
const std::string kIndependentReader = "/usr/bin/tovrmlx3d";

// One row per fixture; every row runs all three parameterised tests below, each in a folder of its
// own.
struct Conversion {
    const char* name; // NAME.wrl in, NAME.expected the output
    // Appended after the file names in the first and third tests; the independent-reader test
    // converts without them.
    std::vector<std::string> options;
    // Compared whole with standard error, so the empty default means the converter must print
    // nothing at all; the fog row expects exactly its one warning line.
    const char* err = "";                // exact standard error of the converter
    // The standard-output test allows exactly these files beside in.wrl, so a row that copies
    // nothing must leave the list empty.
    std::vector<const char*> files = {}; // fixtures the input names, copied beside it
};

// Lets gtest show a failing parameter by its fixture name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Conversion& conversion) {
    return out << conversion.name;
}

const Conversion kConversions[] = {
    {"separator_cube", {}},
    {"transforms", {"-space", "2"}},
    {"def_use", {"-space", "2"}},
    {"materials", {"-space", "2"}},
    {"world_info", {"-space", "2"}},
    {"cube_mesh", {"-space", "2"}},
    {"per_face_materials", {"-space", "2"}},
    {"per_vertex_normals", {"-space", "2"}},
    {"texture_coordinates", {"-space", "2"}},
    {"clockwise_cube", {"-space", "2"}},
    {"concave_face", {"-space", "2"}},
    {"directional_light", {"-space", "2"}},
    {"point_spot_lights", {"-space", "2"}},
    {"spot_light_cut_off", {"-space", "2"}},
    {"cameras", {"-space", "2"}},
    {"default_material", {"-space", "2"}},
    {"texture_file", {"-space", "2"}},
    {"texture_inline", {"-space", "2"}},
    {"texture_transform", {"-space", "2"}},
    {"shape_hints", {"-space", "2"}},
    {"line_sets", {"-space", "2"}},
    {"ambient_sound", {"-space", "2"}, "", {"bell.wav"}},
    {"movie2", {"-space", "2"}},
    {"ascii_text", {"-space", "2"}},
    {"background_node", {"-space", "2"}},
    {"fog", {"-space", "2"}, "Warning: 'Fog' is unsupported yet.\n"},
};

class ConversionTest : public ::testing::TestWithParam<Conversion> {
  protected:
    void SetUp() override {
        // The process id and fixture name keep concurrent runs and different rows apart;
        // remove_all clears what an earlier run with the same id left, so copy_file below never
        // meets an existing destination and throws only if a fixture is absent.
        folder_ = fs::temp_directory_path() /
                  ("conversion_" + std::to_string(getpid()) + "_" + GetParam().name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(kFixtures / (std::string(GetParam().name) + ".wrl"), folder_ / "in.wrl");
        for (const char* file : GetParam().files)
            fs::copy_file(kFixtures / file, folder_ / file);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_P(ConversionTest, WritesTheExpectedVrml2) {
    const Conversion& conversion = GetParam();
    // The names are relative to folder_, the folder runProgram is given; the output name stands
    // second, before the row's options.
    std::vector<std::string> arguments = {"in.wrl", "out.wrl"};
    arguments.insert(arguments.end(), conversion.options.begin(), conversion.options.end());

    const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, arguments);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, conversion.err);
    const std::string expected =
        e2e::readAll(kFixtures / (std::string(conversion.name) + ".expected"));
    // An empty expected text would let an empty output pass, so an empty fixture stops the test
    // here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(e2e::readAll(folder_ / "out.wrl"), expected);
}

TEST_P(ConversionTest, OutputIsReadByAnIndependentReaderWithoutComplaint) {
    if (!fs::exists(kIndependentReader))
        GTEST_SKIP() << kIndependentReader << " is not installed";
    // No options here: only the reader's verdict on the written file is checked, not its exact
    // text.
    const e2e::RunResult converted = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});
    ASSERT_EQ(converted.status, 0);

    const e2e::RunResult read = e2e::runProgram(kIndependentReader, folder_, {"out.wrl"}, {},
                                                e2e::kIndependentReaderEnvironment);

    // A zero status with nothing on standard error is how the reader says it met no problem.
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, "");
}

TEST_P(ConversionTest, WithoutOutputFileWritesTheSameTextToStandardOutput) {
    const Conversion& conversion = GetParam();
    // With no output name the converted text must appear on standard output, matching the same
    // .expected fixture as the file.
    std::vector<std::string> arguments = {"in.wrl"};
    arguments.insert(arguments.end(), conversion.options.begin(), conversion.options.end());

    const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, arguments);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, e2e::readAll(kFixtures / (std::string(conversion.name) + ".expected")));
    // Counts every entry in folder_: in.wrl plus the row's copied files, so ambient_sound expects
    // 2 and every other row 1; one more means the run wrote a file, such as out.wrl, that it
    // should not have.
    const auto left = std::distance(fs::directory_iterator(folder_), fs::directory_iterator());
    EXPECT_EQ(left, 1 + static_cast<long>(conversion.files.size()))
        << "the run left files beside in.wrl";
}

// The generator gives tests names such as Fixtures/ConversionTest.WritesTheExpectedVrml2/fog, so
// each fixture name must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, ConversionTest, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
