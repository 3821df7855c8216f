#include <gtest/gtest.h>

#include <string>

#include "writer/field_printing.h"
#include "writer/field_width.h"

namespace {

// A node writer pads its names either way: both must give the same column.
TEST(FieldWidthTest, PaddedNameIsTheSharedPaddedName) {
    const struct {
        const char* name;
        int width;
    } cases[] = {
        {"size", 4},   {"size", 12}, {"bottomRadius", 6},
        {"height", 0}, {"side", -3}, {"ambientIntensity", 16},
        {"x", 31},     {"", 8},
    };
    for (const auto& c : cases) {
        const std::string shared = krPF1to2dumpGetFieldName(c.name, c.width);
        EXPECT_EQ(PaddedName(c.name, c.width).c_str(), shared) << c.name << " " << c.width;
    }
}

} // namespace
