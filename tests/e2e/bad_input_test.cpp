// What a user sees when the input is not a whole VRML 1.0 file: one clear
// report naming the file, and a failed run instead of a silent half result.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct BadInput {
    const char* name;
    std::string input;
    int status;
    const char* errors;   // the whole of standard error; "{in}" is the input's name
    const char* inOutput; // a text the output holds; null: no output at all
};

void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.name;
}

const std::string kHeader = "#VRML V1.0 ascii\n";

class BadInputAnswer : public ::testing::TestWithParam<BadInput> {
  protected:
    TempFolder temp_{"quillet_bad_input_"};
    const fs::path folder_ = fs::canonical(temp_.path());
};

TEST_P(BadInputAnswer, SaysWhatAndWhereAndFailsTheRun) {
    const BadInput& c = GetParam();
    std::ofstream(folder_ / "in.wrl", std::ios::binary) << c.input;
    const e2e::RunResult result = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl"});

    std::string errors = c.errors;
    const std::string name = (folder_ / "in.wrl").string();
    for (std::size_t at; (at = errors.find("{in}")) != std::string::npos;)
        errors.replace(at, 4, name);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, errors);
    if (c.inOutput == nullptr)
        EXPECT_EQ(result.out, "");
    else
        EXPECT_NE(result.out.find(c.inOutput), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Quillet, BadInputAnswer,
    ::testing::Values(
        BadInput{"EmptyFile", "", 1, "KrError: krPFreadNode: the file is empty.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"EndInsideANode", kHeader + "Separator { Cube { width 2", 1,
                 "KrError: krPFreadNode: line 2: the file ends inside an open node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"EndAfterAClosedChild", kHeader + "Separator {\n  Cube {}\n", 1,
                 "KrError: krPFreadNode: line 4: the file ends inside an open node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"EndInsideAList", kHeader + "Separator { Coordinate3 { point [ 1 2 3, 4", 1,
                 "KrMessage: line 2:Invalid value 'point' field in 'Coordinate' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"EndInsideAString", kHeader + "Info { string \"a cut", 1,
                 "KrMessage: line 2:Invalid value 'string' field in 'Info' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"GzipFile", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xfe", 12),
                 1,
                 "KrError: krPFyyFread: the file is compressed (gzip); unpack it with gunzip "
                 "first.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"BarBetweenMaskWords", kHeader + "Cylinder { parts (SIDES | BOTTOM) }\n", 0, "",
                 "geometry Cylinder {\n\t\ttop FALSE\n\t}"},
        BadInput{"BarOutsideAMaskStaysStray", kHeader + "Separator { Cube {} } |\n", 0,
                 "KrWarning: krPFyyFread: line 2: unexpected character '|' ignored.\n"
                 "VRML file: {in}\n",
                 "Box"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

} // namespace
