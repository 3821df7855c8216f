// Clockwise faces through the whole converter road in-process. The faces are
// reversed once when read, so the output must not call them clockwise again
// ("ccw FALSE" would turn them round a second time). A stand-in for the
// ShapeHints reader puts CLOCKWISE, SOLID on its element slot.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/memory.h"
#include "base/node_types.h"
#include "conversion_road.h"
#include "dispatch.h"
#include "element_stack.h"
#include "node_list.h"

namespace fs = std::filesystem;

namespace {

// The ShapeHints record as its reader leaves it on element slot 18.
struct ShapeHintsRecord {
    int32_t vertexOrdering;
    int32_t shapeType;
    int32_t faceType;
    double creaseAngle;
};

void* createClockwiseHints() {
    auto* hints = static_cast<ShapeHintsRecord*>(krMalloc(sizeof(ShapeHintsRecord)));
    *hints = ShapeHintsRecord{1, 1, 1, 0.5};
    return hints;
}
void destroyHints(void* data) {
    krFree(data);
}
int searchNoField(VpFieldList*) {
    return -1;
}
int traverseHints(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    return krPFaddVpElement(krPEelementShapeHints, record);
}
constexpr VpNodeReader kClockwiseHints = {createClockwiseHints,
                                          destroyHints,
                                          nullptr,
                                          searchNoField,
                                          traverseHints,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr};

class ClockwiseConversion : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("quillet_clockwise_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        krPFreplaceNodeReader(krGEShapeHints, &kClockwiseHints);
    }
    void TearDown() override {
        krPFreplaceNodeReader(krGEShapeHints, nullptr);
        fs::remove_all(folder_);
    }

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
                                       "  ShapeHints { }\n"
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
