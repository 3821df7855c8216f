// A world setting an Info node gives but that cannot be read is reported and
// left out; the conversion goes on and writes the rest of the file.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(KR_TEST_DATA_DIR) / "e2e" / "conversions";

class WorldSettingConversion : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("quillet_setting_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(kFixtures / "background_colour.wrl", folder_ / "in.wrl");
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(WorldSettingConversion, UnreadableSettingIsIgnoredAndTheSkyColourWritten) {
    const e2e::RunResult run =
        e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl", "-space", "2"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Can't convert strings to value!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("krPFsetTravInfo: line 6: 'ViewerSpeed' setting ignored."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(e2e::readAll(folder_ / "out.wrl"),
              e2e::readAll(kFixtures / "background_colour.expected"));
}

} // namespace
