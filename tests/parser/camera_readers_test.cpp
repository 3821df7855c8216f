/*
 * Checks that the camera readers turn a VRML 1 PerspectiveCamera or OrthographicCamera, and a VRML
 * 2 Viewpoint, into one object with a single camera leaf that the world's camera table lists as
 * unbound. Each test reads a text with the WorldReaderTest fixture's read() and takes the
 * resulting top objects from tops(). Some tests compare the leaf's fields, flattened to one line
 * by describeLeaf, with an expected line. Others apply the world transform krGFgetWorldRT gives
 * the camera to two points. The fixture clears the reader's use list after every test, so a DEF
 * made in one test is gone in the next.
 */
#include "readers/camera_readers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "nodes/camera.h"
#include "scene/leaf.h"
#include "scene/transform.h"
#include "base/slist.h"
#include "world_reader_fixture.h"
#include "writer_notices.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;
using world_test::NearPoint;

// Joins the values as printed by %g, six significant digits, with one space between them and none
// at either end, so {1, 2, 3} gives "1 2 3" and a height read as 0.7853981 gives "0.785398".
std::string numbers(std::initializer_list<double> values) {
    std::string text;
    for (double value : values) {
        // %g output of any double, sign and exponent included, stays well under 32 characters.
        char number[32];
        std::snprintf(number, sizeof number, "%g", value);
        if (!text.empty())
            text += ' ';
        text += number;
    }
    return text;
}

// Every value of a camera leaf that a reader fills, one line.
std::string describeLeaf(const KrLeaf* leaf) {
    // A leaf of any other type gives only its type number, so a wrong leaf shows up in the failure
    // message instead of being read through the wrong cast.
    if (leaf->leafType != krOrthographicCameraLeaf && leaf->leafType != krPerspectiveCameraLeaf)
        return "leaf type " + std::to_string(leaf->leafType);
    // Both camera kinds are read through the orthographic layout, so this relies on the shared
    // fields lying at the same offsets in both leaf types; attribute7 and attribute8 are printed
    // as near and far because nearDistance 0.1 and farDistance 90 land there in the cases below.
    const auto* camera = reinterpret_cast<const KrOrthographicCamera*>(leaf);
    std::string text = leaf->leafType == krOrthographicCameraLeaf ? "orthographic" : "perspective";
    text += " focal " + numbers({camera->focalDistance}) + " height " + numbers({camera->height}) +
            " near " + numbers({camera->attribute7}) + " far " + numbers({camera->attribute8}) +
            " position " +
            numbers({camera->position[0], camera->position[1], camera->position[2]}) +
            " orientation " +
            numbers({camera->orientation[0], camera->orientation[1], camera->orientation[2],
                     camera->orientation[3]});
    // Only perspective leaves have jump and description, so an orthographic line ends at its
    // orientation; a null description prints as "(none)".
    if (leaf->leafType == krPerspectiveCameraLeaf) {
        const auto* perspective = reinterpret_cast<const KrPerspectiveCamera*>(leaf);
        text += " jump " + std::to_string(perspective->jump) + " description " +
                (perspective->description != nullptr ? perspective->description : "(none)");
    }
    return text;
}

// Adds to the world fixture a helper that reads exactly one camera and a lookup of a camera in the
// world's camera table.
class CameraReaderTest : public world_test::WorldReaderTest {
  protected:
    // The use list is cleared first, and then the base fixture's own teardown runs.
    void TearDown() override {
        krPFdumpDeleteUseList();
        WorldReaderTest::TearDown();
    }

    // The one top object the text gives, with exactly one leaf.
    KrObj* readOneCamera(const std::string& text) {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from functions
        // that return void; after a failed read the checks below still run and report what the
        // read left behind.
        EXPECT_EQ(read(text), 0) << capture.text();
        std::vector<KrObj*> objects = tops();
        // Returns nullptr unless there is exactly one top object and it has a leaf; callers stop
        // the test with ASSERT_NE on that result.
        if (objects.size() != 1 || objects[0]->firstLeaf == nullptr) {
            ADD_FAILURE() << "expected one camera object";
            return nullptr;
        }
        // A second leaf would mean the reader built more than the one camera leaf.
        EXPECT_EQ(objects[0]->firstLeaf->next, nullptr);
        return objects[0];
    }

    // The entry id under which the world's camera table holds the object; 0
    // when it does not.
    int registeredAs(const KrObj* camera) const {
        if (world->krCamera == nullptr)
            return 0;
        for (tagSNode* cell = world->krCamera->list; cell != nullptr; cell = cell->next) {
            const auto* entry = static_cast<const KrCameraEntry*>(cell->data);
            if (entry != nullptr && entry->camera == camera)
                return entry->id;
        }
        return 0;
    }
};

// One parameter row: the test's printed name, the whole file text, and the line describeLeaf must
// give for its leaf.
struct LeafCase {
    const char* name;
    std::string file;
    std::string leaf;
};

// gtest calls this to print a parameter, so a failure names the case instead of dumping its file
// text.
void PrintTo(const LeafCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraLeafTest : public CameraReaderTest, public ::testing::WithParamInterface<LeafCase> {};

// The expected node type follows from the leaf, so the Viewpoint rows must come out as
// krGEPerspectiveCamera; an empty capture means the read reported nothing at all.
TEST_P(CameraLeafTest, CarriesTheFieldsAndIsRegistered) {
    const LeafCase& c = GetParam();
    KrObj* camera = readOneCamera(c.file);
    ASSERT_NE(camera, nullptr);
    const bool orthographic = camera->firstLeaf->leafType == krOrthographicCameraLeaf;
    EXPECT_EQ(camera->head.vrmlType, orthographic ? krGEOrthographicCamera : krGEPerspectiveCamera);
    EXPECT_EQ(describeLeaf(camera->firstLeaf), c.leaf);
    EXPECT_EQ(registeredAs(camera), krUnboundCamera);
    EXPECT_EQ(capture.text(), "");
}

// In the Viewpoint rows, fieldOfView lands in height, jump FALSE reads as 0, and the quoted
// description loses its quotes, while the leaf's position stays 0 0 1 even though the text gives 1
// 1 1.
INSTANTIATE_TEST_SUITE_P(
    Files, CameraLeafTest,
    ::testing::Values(
        LeafCase{"PerspectiveDefaults", std::string(kVrml1) + "PerspectiveCamera { }\n",
                 "perspective focal 5 height 0.785398 near 0 far 0 position 0 0 1 "
                 "orientation 0 0 1 0 jump 1 description (none)"},
        LeafCase{"PerspectiveFields",
                 std::string(kVrml1) +
                     "PerspectiveCamera { position 1 2 3 orientation 0 1 0 1.5 "
                     "focalDistance 7 heightAngle 0.5 nearDistance 0.1 farDistance 90 }\n",
                 "perspective focal 7 height 0.5 near 0.1 far 90 position 1 2 3 "
                 "orientation 0 1 0 1.5 jump 1 description (none)"},
        LeafCase{"OrthographicFields",
                 std::string(kVrml1) + "OrthographicCamera { position 0 0 5 height 4 }\n",
                 "orthographic focal 5 height 4 near 0 far 0 position 0 0 5 "
                 "orientation 0 0 1 0"},
        LeafCase{"ViewpointDefaultsBecomeAPerspectiveCamera",
                 std::string(kVrml2) + "Viewpoint { }\n",
                 "perspective focal 5 height 0.785398 near 0 far 0 position 0 0 1 "
                 "orientation 0 0 1 0 jump 1 description (none)"},
        LeafCase{"ViewpointFields",
                 std::string(kVrml2) + "Viewpoint { fieldOfView 1.2 jump FALSE "
                                       "description \"Front door\" position 1 1 1 }\n",
                 "perspective focal 5 height 1.2 near 0 far 0 position 0 0 1 "
                 "orientation 0 0 1 0 jump 0 description Front door"}));

// Where a camera's transforms put its own origin and the point one unit
// along its line of sight.
struct PlacementCase {
    const char* name;
    std::string file;
    // Where the camera's world transform maps the point (0, 0, 0).
    KrVec3 origin;
    // Where it maps (0, 0, -1).
    KrVec3 ahead;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraPlacementTest : public CameraReaderTest,
                            public ::testing::WithParamInterface<PlacementCase> {};

// Both points are pushed through the whole chain of transforms above the camera. In
// TurnedFirstThenMoved, turning 1.5707963 about y sends (0, 0, -1) to (-1, 0, 0), and then the
// position (1, 2, 3) is added, giving (0, 2, 3); adding the position before turning would give
// another point.
TEST_P(CameraPlacementTest, PutsOrientationThenPositionIntoTheTransforms) {
    const PlacementCase& c = GetParam();
    ASSERT_EQ(read(c.file), 0) << capture.text();
    ASSERT_FALSE(tops().empty());
    // The last top object, which in the Separator case is the group and not the camera.
    KrObj* camera = tops().back();
    // Follows the last child at each level down to the innermost object, the camera in these
    // files.
    while (camera->firstChild != nullptr)
        camera = camera->lastChild->obj;
    ASSERT_TRUE(krIsCameraObj(camera));
    KrRotateTrans world = krGFgetWorldRT(camera);
    EXPECT_THAT(apply(world, KrVec3{0, 0, 0}), NearPoint(c.origin.x, c.origin.y, c.origin.z));
    EXPECT_THAT(apply(world, KrVec3{0, 0, -1}), NearPoint(c.ahead.x, c.ahead.y, c.ahead.z));
}

// AfterTheTransformsInForce: the position moves the origin to (1, 0, 0), the Rotation turns that
// to (0, 0, -1), and the Translation gives (5, 0, -1); the point ahead goes (1, 0, -1), then (-1,
// 0, -1), then (4, 0, -1).
INSTANTIATE_TEST_SUITE_P(
    Files, CameraPlacementTest,
    ::testing::Values(
        PlacementCase{"PerspectiveCameraDefaults", std::string(kVrml1) + "PerspectiveCamera { }\n",
                      {0, 0, 1},
                      {0, 0, 0}},
        PlacementCase{"ViewpointDefaults", std::string(kVrml2) + "Viewpoint { }\n",
                      {0, 0, 10},
                      {0, 0, 9}},
        PlacementCase{"TurnedFirstThenMoved",
                      std::string(kVrml1) + "OrthographicCamera { orientation 0 1 0 1.5707963 "
                                            "position 1 2 3 }\n",
                      {1, 2, 3},
                      {0, 2, 3}},
        PlacementCase{"AfterTheTransformsInForce",
                      std::string(kVrml1) + "Separator { Translation { translation 5 0 0 }\n"
                                            "  Rotation { rotation 0 1 0 1.5707963 }\n"
                                            "  PerspectiveCamera { position 1 0 0 } }\n",
                      {5, 0, -1},
                      {4, 0, -1}}));

// The parser records are freed when the reading ends, the record's own
// description with them (the sanitizer build sees a leaf that shared it).
TEST_F(CameraReaderTest, ViewpointLeafOwnsItsDescription) {
    // The description is given twice, and the leaf must keep the second one, "Door".
    ASSERT_EQ(read(std::string(kVrml2) +
                   "DEF Door Viewpoint { description \"Hall\" description \"Door\" }\n"),
              0)
        << capture.text();
    ASSERT_EQ(tops().size(), 1u);
    const auto* leaf = reinterpret_cast<const KrPerspectiveCamera*>(tops()[0]->firstLeaf);
    ASSERT_NE(leaf->description, nullptr);
    EXPECT_STREQ(leaf->description, "Door");
}

// A USE of a DEF camera must build a second object with a leaf of its own, and that object is
// registered and placed like the first one.
TEST_F(CameraReaderTest, UseBuildsASecondRegisteredCamera) {
    ASSERT_EQ(read(std::string(kVrml1) +
                   "DEF Eye PerspectiveCamera { position 1 1 1 }\nUSE Eye\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), 2u);
    // Separate leaves, so each object owns and frees its own leaf.
    EXPECT_NE(objects[0]->firstLeaf, objects[1]->firstLeaf);
    for (KrObj* camera : objects) {
        EXPECT_EQ(registeredAs(camera), krUnboundCamera);
        EXPECT_THAT(apply(krGFgetWorldRT(camera), KrVec3{0, 0, 0}), NearPoint(1, 1, 1));
    }
}

} // namespace
