// Worlds whose converted form once looked different from the original: lit,
// placed or shown otherwise. Each converts to the exact text expected, which
// an independent VRML 2.0 reader reads without complaint and which renders
// as the input does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(KR_TEST_DATA_DIR) / "e2e" / "conversions";
// Flat shapes are held to more than the comparison's own threshold: but for
// the one seen edge on, where the check is that the shape written draws no
// more than the flat one, each left out would differ by 4 or more.
constexpr double kFlatThreshold = 1.0;

struct Conversion {
    const char* name;                    // NAME.wrl in, NAME.expected out, with -space 2
    std::vector<const char*> files = {}; // fixtures the input names, copied beside it
    // The independent reader and renderer refuse a VRML 2.0 LOD's "level"
    // and read the same list under its later name, "children": they are
    // given the output with that one name changed.
    bool lodLevels = false;
    const char* warning = nullptr; // a text standard error must hold, if any
    // The largest mean difference of the pictures per colour channel; 0:
    // the comparison's own.
    double threshold = 0;
};

void PrintTo(const Conversion& c, std::ostream* out) {
    *out << c.name;
}

const Conversion kConversions[] = {
    // The headlight the file's own NavigationInfo gives is kept.
    {"headlight_from_file"},
    // The headlight stays on: a VRML 1.0 world has no headlight setting, and
    // a light that is never drawn lights nothing either.
    {"light_never_drawn"},
    // Every field of a Background under its own name, turned by the
    // rotation in force where it stood.
    {"background_every_field",
     {"sky_front.png", "sky_back.png", "sky_left.png", "sky_right.png", "sky_top.png",
      "sky_bottom.png"}},
    // A sky neither moves nor stretches with the transforms in force: only
    // their rotation turns it...
    {"background_moved_scaled",
     {"sky_front.png", "sky_back.png", "sky_left.png", "sky_right.png", "sky_top.png",
      "sky_bottom.png"}},
    // ...and where a scale along axes a rotation then turned leaves no
    // rotation of its own, the scale stays with it.
    {"background_turned_scale"},
    // A Scale scales everything after it, as a Translation moves it.
    {"scale_stays_in_force"},
    // A point light reaches the whole world, beyond the default radius.
    {"light_radius_whole_world"},
    // A scale that a rotation after it turns, and a shear, are written with
    // the scale orientation that gives the same shape.
    {"turned_scale"},
    // A DirectionalLight in a Group lights what follows the Group.
    {"group_light_scope"},
    // So does one a USE names, in a Group or not, turned for its own place.
    {"used_light_in_group"},
    // A light leaving its Group stays with it as one choice of a Switch or
    // one level of a LOD, so the choice or level shown stays the same.
    {"switch_light_choice"},
    {"lod_light_level", {}, true},
    // A choice or level that draws nothing (an empty Separator, a node left
    // out, a property node) keeps its place as an empty Group, and one written
    // as several nodes stays one in a Group: the Switch shows the choice it
    // names and the LOD's levels stay in step with its ranges.
    {"switch_empty_choices", {}, false, "'Fog' is unsupported yet."},
    {"lod_empty_levels", {}, true, "PointSet is not supported."},
    // Every choice of a Switch starts from what was in force before it, and
    // only the choices shown leave their changes in force after it.
    {"switch_choice_state"},
    // A line set keeps its lines and their colours when one line is dropped
    // that has no colour of its own.
    {"line_set_dropped_lines", {}, false, "1 found a line with less than two vertices."},
    // Face and line sets whose materialIndex is shorter than their faces,
    // lines or vertices are drawn whole, the parts without an entry in the
    // first material.
    {"short_material_index", {}, false, "run out of materialIndex"},
    // A point light reaches a floor that only an inline file holds.
    {"light_over_inline_floor", {"floor.wrl"}},
    // A camera turned about an axis close to z stands in no scaled Transform.
    {"camera_turned_near_z"},
    // A USE under another material than its definition's is written as a
    // copy drawn with that material.
    {"use_under_other_material"},
    // Worlds that need all of these at once. A furnished room: a sky, a sun
    // in a Group, chairs of one model under several materials, a table
    // under one Scale.
    {"lit_room"},
    // A courtyard larger than a light's default reach, under a turned sky of
    // six images, with columns used under stone and brass and a scaled arch.
    {"courtyard",
     {"checker.png", "sky_front.png", "sky_back.png", "sky_left.png", "sky_right.png",
      "sky_top.png", "sky_bottom.png"}},
    // A shape with a size of zero is flat, and drawn: a Cube as a
    // rectangle, from its front, its back, edge on, turned and scaled, lit
    // and of its emissive colour alone...
    {"flat_cube_face_on", {}, false, nullptr, kFlatThreshold},
    {"flat_cube_from_behind", {}, false, nullptr, kFlatThreshold},
    {"flat_cube_edge_on", {}, false, nullptr, kFlatThreshold},
    {"flat_cube_turned_scaled", {}, false, nullptr, kFlatThreshold},
    {"flat_cube_lit_unlit", {}, false, nullptr, kFlatThreshold},
    // ...a Cylinder or a Cone as a disc, from above and from below. The
    // reference browser draws a flat Cone's side and bottom at one depth, so
    // that some of its pixels show the one and some the other: the pictures
    // differ by those, in proportion to the disc's size on the screen.
    {"flat_cylinder_above", {}, false, nullptr, kFlatThreshold},
    {"flat_cylinder_parts", {}, false, nullptr, kFlatThreshold},
    {"flat_cone_above", {}, false, nullptr, kFlatThreshold},
    {"flat_cone_below", {}, false, nullptr, kFlatThreshold},
    {"flat_cone_parts", {}, false, nullptr, kFlatThreshold},
};

class PictureConversion : public ::testing::TestWithParam<Conversion> {
  protected:
    void SetUp() override {
        fs::copy_file(kFixtures / (std::string(GetParam().name) + ".wrl"), folder_ / "in.wrl");
        for (const char* file : GetParam().files)
            fs::copy_file(kFixtures / file, folder_ / file);
    }

    // The converted world as the independent reader and renderer read it.
    std::string readableOutput() const {
        if (!GetParam().lodLevels)
            return "out.wrl";
        std::string text = e2e::readAll(folder_ / "out.wrl");
        for (std::size_t at = text.find("level ["); at != std::string::npos;
             at = text.find("level [", at))
            text.replace(at, 5, "children");
        std::ofstream(folder_ / "readable.wrl", std::ios::binary) << text;
        return "readable.wrl";
    }

    TempFolder temp_{"quillet_picture_"};
    const fs::path folder_ = fs::canonical(temp_.path());
};

TEST_P(PictureConversion, WritesTheExpectedText) {
    const e2e::RunResult run =
        e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl", "-space", "2"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    if (GetParam().warning != nullptr)
        EXPECT_NE(run.err.find(GetParam().warning), std::string::npos) << run.err;
    else
        EXPECT_EQ(run.err, "");
    EXPECT_EQ(e2e::readAll(folder_ / "out.wrl"),
              e2e::readAll(kFixtures / (std::string(GetParam().name) + ".expected")));
    if (const auto complaints = e2e::independentReaderComplaints(folder_, readableOutput())) {
        EXPECT_EQ(*complaints, "");
    }
}

TEST_P(PictureConversion, RendersAsTheInput) {
    ASSERT_EQ(e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"}).status, 0);
    const auto pictures =
        e2e::comparePictures(folder_, "in.wrl", readableOutput(), GetParam().threshold);
    if (!pictures)
        GTEST_SKIP() << e2e::kNoRenderer;
    EXPECT_EQ(pictures->status, 0) << pictures->out << pictures->err;
}

// Converting the inline files as well changes nothing in how far the main
// file's light reaches.
TEST(PictureConversionWithInlines, LightReachesTheInlineFloorWithRecursion) {
    TempFolder temp{"quillet_picture_"};
    const fs::path folder = fs::canonical(temp.path());
    fs::copy_file(kFixtures / "light_over_inline_floor.wrl", folder / "in.wrl");
    fs::copy_file(kFixtures / "floor.wrl", folder / "floor.wrl");
    fs::create_directory(folder / "out");
    const e2e::RunResult run =
        e2e::runProgram(e2e::kQuillet, folder, {"in.wrl", "out/in.wrl", "-space", "2", "-r"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string text = e2e::readAll(folder / "out" / "in.wrl");
    EXPECT_NE(text.find("      location 0 80 0\n      radius   1e+30\n"), std::string::npos)
        << text;
    EXPECT_TRUE(fs::exists(folder / "out" / "floor.wrl"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PictureConversion, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
