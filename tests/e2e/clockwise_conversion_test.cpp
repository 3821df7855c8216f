// Clockwise faces through the whole converter road in-process. The faces are
// reversed once when read, so the output must not call them clockwise again
// ("ccw FALSE" would turn them round a second time).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "conversion_road.h"

namespace fs = std::filesystem;

namespace {

class ClockwiseConversion : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("quillet_clockwise_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string convert(const std::string& input) {
        const ConversionOutcome outcome = convertBytesInProcess(
            input, (folder_ / "in.wrl").string(), (folder_ / "out.wrl").string());
        EXPECT_EQ(outcome.result, 0) << outcome.reports;
        std::ifstream in(folder_ / "out.wrl", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

TEST_F(ClockwiseConversion, FacesAreWrittenCounterclockwiseOnceAndSolid) {
    const std::string output = convert("#VRML V1.0 ascii\n"
                                       "Separator {\n"
                                       "  ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }\n"
                                       "  Material { diffuseColor 1 0 0 }\n"
                                       "  Coordinate3 { point [ 0 0 0, 0 1 0, 1 1 0, 1 0 0 ] }\n"
                                       "  IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n"
                                       "}\n");
    EXPECT_NE(output.find("coordIndex [\n\t\t\t\t\t0, 1, 2, 3, -1\n"), std::string::npos) << output;
    // The first point of the reversed face is the file's last.
    EXPECT_NE(output.find("point [\n\t\t\t\t\t\t1 0 0,\n\t\t\t\t\t\t1 1 0,\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("ccw"), std::string::npos) << output;
    EXPECT_EQ(output.find("solid"), std::string::npos) << output;
}

} // namespace
