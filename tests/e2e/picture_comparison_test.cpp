// The picture comparison behind every picture test: were it to find any two
// worlds alike, those tests would pass on anything.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "program_run.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const kRedCube = "#VRML V1.0 ascii\n"
                             "Separator { Material { diffuseColor 1 0 0 } Cube { } }\n";

class PictureComparison : public ::testing::Test {
  protected:
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    TempFolder temp_{"picture_comparison_"};
    const fs::path folder_ = fs::canonical(temp_.path());
};

TEST_F(PictureComparison, TellsDifferentColoursApart) {
    write("red.wrl", kRedCube);
    write("blue.wrl", "#VRML V2.0 utf8\n"
                      "Shape { appearance Appearance { material Material { diffuseColor 0 0 1 } }"
                      " geometry Box { } }\n");
    const auto pictures = e2e::comparePictures(folder_, "red.wrl", "blue.wrl");
    if (!pictures)
        GTEST_SKIP() << e2e::kNoRenderer;
    EXPECT_EQ(pictures->status, 1) << pictures->out << pictures->err;
}

// The flat shapes' pictures stand on this: the reference browser draws a
// Cube of depth 0, and the comparison tells it from no shape at all, also at
// the threshold those pictures are held to.
TEST_F(PictureComparison, TellsAFlatShapeFromNone) {
    write("flat.wrl", "#VRML V1.0 ascii\n"
                      "Separator { Material { diffuseColor 1 0 0 } Cube { depth 0 } }\n");
    write("none.wrl", "#VRML V2.0 utf8\nGroup { }\n");
    const auto pictures = e2e::comparePictures(folder_, "flat.wrl", "none.wrl", 1.0);
    if (!pictures)
        GTEST_SKIP() << e2e::kNoRenderer;
    EXPECT_EQ(pictures->status, 1) << pictures->out << pictures->err;
}

// Two empty pictures would match; an original that shows nothing is refused.
TEST_F(PictureComparison, RefusesAnOriginalThatShowsNothing) {
    write("empty.wrl", "#VRML V1.0 ascii\nSeparator { }\n");
    write("red.wrl", kRedCube);
    const auto pictures = e2e::comparePictures(folder_, "empty.wrl", "red.wrl");
    if (!pictures)
        GTEST_SKIP() << e2e::kNoRenderer;
    EXPECT_EQ(pictures->status, 2) << pictures->out << pictures->err;
    EXPECT_NE(pictures->err.find("nothing to compare"), std::string::npos) << pictures->err;
}

} // namespace
