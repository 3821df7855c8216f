/*
 * Reads VRML 1.0 and VRML 2.0 light nodes into a world and checks three things: the values in the
 * light leaf, where the transforms put the light, and what a USE of a light builds. describeLeaf
 * turns a whole leaf into one line of text, so each table row can compare every field with a
 * single string. readOneLight reads a text and requires exactly one top object with exactly one
 * leaf. The placement tests walk down last children to the light object and push two local points
 * through its world transform. TearDown empties the writer's use list before the fixture's own
 * teardown runs.
 */
#include "readers/light_readers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "nodes/camera.h"
#include "scene/leaf.h"
#include "scene/transform.h"
#include "world_reader_fixture.h"
#include "writer_notices.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;
using world_test::NearPoint;

// Each value is printed with %g and joined by single spaces, so 1.0 prints as "1" and values keep
// at most six significant digits. For example, {1, 0.5} gives "1 0.5", and an empty list gives "".
std::string numbers(std::initializer_list<double> values) {
    std::string text;
    for (double value : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", value);
        text.append(text.empty() ? "" : " ").append(number);
    }
    return text;
}

// The three components, in index order.
std::string vector(const double (&v)[3]) {
    return numbers({v[0], v[1], v[2]});
}

std::string colour(const KrSFColor& c) {
    return numbers({c.r, c.g, c.b});
}

// Every value of a light leaf, one line.
std::string describeLeaf(const KrLeaf* leaf) {
    // The leafType tag decides which light struct the leaf is reinterpreted as. The default branch
    // prints only the numeric type, so a leaf of an unexpected kind shows up in the failure
    // message instead of being read as a light.
    switch (leaf->leafType) {
    case krDirectionalLightLeaf: {
        const auto* light = reinterpret_cast<const KrDirectionalLight*>(leaf);
        return "directional on " + std::to_string(light->on) + " intensity " +
               numbers({light->intensity}) + " ambient " + numbers({light->ambientIntensity}) +
               " color " + colour(light->color) + " direction " + vector(light->direction);
    }
    case krPointLightLeaf: {
        const auto* light = reinterpret_cast<const KrPointLight*>(leaf);
        return "point on " + std::to_string(light->on) + " intensity " +
               numbers({light->intensity}) + " ambient " + numbers({light->ambientIntensity}) +
               " color " + colour(light->color) + " location " + vector(light->location) +
               " radius " + numbers({light->radius}) + " attenuation " + vector(light->attenuation);
    }
    case krSpotLightLeaf: {
        const auto* light = reinterpret_cast<const KrSpotLight*>(leaf);
        return "spot on " + std::to_string(light->on) + " intensity " +
               numbers({light->intensity}) + " ambient " + numbers({light->ambientIntensity}) +
               " color " + colour(light->color) + " location " + vector(light->location) +
               " direction " + vector(light->direction) + " cutOff " +
               numbers({light->cutOffAngle}) + " beam " + numbers({light->beamWidth}) +
               " dropOff " + numbers({light->dropOffRate}) + " radius " + numbers({light->radius}) +
               " attenuation " + vector(light->attenuation);
    }
    default:
        return "leaf type " + std::to_string(leaf->leafType);
    }
}

// Adds cleanup of the writer's use list and a helper that reads a text expected to hold one light.
class LightReaderTest : public world_test::WorldReaderTest {
  protected:
    void TearDown() override {
        // The writer owns the use list that USE statements fill.
        krPFdumpDeleteUseList();
        WorldReaderTest::TearDown();
    }

    // The one top object the text gives, with exactly one leaf.
    KrObj* readOneLight(const std::string& text) {
        // This is EXPECT rather than ASSERT, so the object checks below still run, and a failed
        // read prints the captured notices.
        EXPECT_EQ(read(text), 0) << capture.text();
        std::vector<KrObj*> objects = tops();
        // Returning nullptr after recording the failure lets the caller's ASSERT_NE end the test.
        if (objects.size() != 1 || objects[0]->firstLeaf == nullptr) {
            ADD_FAILURE() << "expected one light object";
            return nullptr;
        }
        // The light object must hold one leaf only.
        EXPECT_EQ(objects[0]->firstLeaf->next, nullptr);
        return objects[0];
    }
};

// One row of the leaf table: the name printed for the case, the file text, the vrmlType expected
// on the object, and the describeLeaf line expected for its leaf.
struct LeafCase {
    const char* name;
    std::string file;
    int type;
    std::string leaf;
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const LeafCase& c, std::ostream* out) {
    *out << c.name;
}

class LightLeafTest : public LightReaderTest, public ::testing::WithParamInterface<LeafCase> {};

// Besides the type and the leaf values, the reading must not report any notice.
TEST_P(LightLeafTest, CarriesTheValuesItsVersionGives) {
    const LeafCase& c = GetParam();
    KrObj* light = readOneLight(c.file);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->head.vrmlType, c.type);
    EXPECT_EQ(describeLeaf(light->firstLeaf), c.leaf);
    EXPECT_EQ(capture.text(), "");
}

// The rows contrast the two versions. A VRML 1.0 PointLight defaults to location 0 0 1 and radius
// 0, while a VRML 2.0 one defaults to location 0 0 0 and radius 100. A VRML 1.0 light given radius
// 7 and ambientIntensity 0.4 still shows radius 0 and ambient 0 in its leaf, yet keeps the
// attenuation 0 1 0 it was given. For a VRML 1.0 SpotLight, the beamWidth given is not kept but
// dropOffRate is.
INSTANTIATE_TEST_SUITE_P(
    Files, LightLeafTest,
    ::testing::Values(
        LeafCase{"Vrml10PointLightDefaults", std::string(kVrml1) + "PointLight { }\n",
                 krGEPointLight,
                 "point on 1 intensity 1 ambient 0 color 1 1 1 location 0 0 1 radius 0 "
                 "attenuation 1 0 0"},
        LeafCase{"Vrml20PointLightDefaults", std::string(kVrml2) + "PointLight { }\n",
                 krGEPointLight,
                 "point on 1 intensity 1 ambient 0 color 1 1 1 location 0 0 0 radius 100 "
                 "attenuation 1 0 0"},
        LeafCase{"Vrml10PointLightKeepsRadiusOutOfTheLeafButNotAttenuation",
                 std::string(kVrml1) + "PointLight { on FALSE intensity 0.5 color 1 0 0 "
                                       "location 1 2 3 radius 7 ambientIntensity 0.4 "
                                       "attenuation 0 1 0 }\n",
                 krGEPointLight,
                 "point on 0 intensity 0.5 ambient 0 color 1 0 0 location 1 2 3 radius 0 "
                 "attenuation 0 1 0"},
        LeafCase{"Vrml20PointLightFields",
                 std::string(kVrml2) + "PointLight { radius 7 attenuation 0 1 0 "
                                       "ambientIntensity 0.4 location 1 2 3 }\n",
                 krGEPointLight,
                 "point on 1 intensity 1 ambient 0.4 color 1 1 1 location 1 2 3 radius 7 "
                 "attenuation 0 1 0"},
        LeafCase{"Vrml10SpotLightTakesDropOffRateButNotBeamWidth",
                 std::string(kVrml1) + "SpotLight { dropOffRate 0.5 beamWidth 0.3 "
                                       "cutOffAngle 0.6 }\n",
                 krGESpotLight,
                 "spot on 1 intensity 1 ambient 0 color 1 1 1 location 0 0 1 direction 0 0 -1 "
                 "cutOff 0.6 beam 0 dropOff 0.5 radius 0 attenuation 1 0 0"},
        LeafCase{"Vrml20SpotLightTakesBeamWidth",
                 std::string(kVrml2) + "SpotLight { beamWidth 0.3 direction 1 0 0 }\n",
                 krGESpotLight,
                 "spot on 1 intensity 1 ambient 0 color 1 1 1 location 0 0 0 direction 1 0 0 "
                 "cutOff 0.785398 beam 0.3 dropOff 0 radius 100 attenuation 1 0 0"},
        LeafCase{"Vrml10DirectionalLightKeepsAmbientOutOfTheLeaf",
                 std::string(kVrml1) + "DirectionalLight { intensity 0.5 ambientIntensity 0.4 "
                                       "direction 0 1 0 }\n",
                 krGEDirectionalLight,
                 "directional on 1 intensity 0.5 ambient 0 color 1 1 1 direction 0 1 0"},
        LeafCase{"Vrml20DirectionalLight",
                 std::string(kVrml2) + "DirectionalLight { ambientIntensity 0.4 color 0 0 1 }\n",
                 krGEDirectionalLight,
                 "directional on 1 intensity 1 ambient 0.4 color 0 0 1 direction 0 0 -1"}));

// Where a light's transforms put its own origin and the point one unit down
// its local -Z axis.
struct PlacementCase {
    // origin and ahead are the world points that the local points 0 0 0 and 0 0 -1 must land on.
    const char* name;
    std::string file;
    KrVec3 origin;
    KrVec3 ahead;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class LightPlacementTest : public LightReaderTest,
                           public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(LightPlacementTest, PutsDirectionAndLocationIntoTheTransforms) {
    const PlacementCase& c = GetParam();
    ASSERT_EQ(read(c.file), 0) << capture.text();
    ASSERT_FALSE(tops().empty());
    // The light can sit inside grouping objects such as a Separator. It is taken as the deepest
    // object reached by always following the last child of the last top object.
    KrObj* light = tops().back();
    while (light->firstChild != nullptr)
        light = light->lastChild->obj;
    ASSERT_TRUE(krIsLightObj(light));
    const KrVec3 origin{0, 0, 0};
    const KrVec3 ahead{0, 0, -1};
    // The world transform combines the light's own placement with every transform above it, so
    // both points are checked after all of them.
    KrRotateTrans world = krGFgetWorldRT(light);
    EXPECT_THAT(apply(world, origin), NearPoint(c.origin.x, c.origin.y, c.origin.z));
    EXPECT_THAT(apply(world, ahead), NearPoint(c.ahead.x, c.ahead.y, c.ahead.z));
}

// For the spot light with direction 2 0 0, the ahead point lands at 2 2 3, one unit from its
// location, so the direction is used at unit length. For the last row, the placement comes first:
// 0 0 0 becomes 1 0 0 and 0 0 -1 becomes 1 0 -1. The Y rotation of about a quarter turn then maps
// them to 0 0 -1 and -1 0 -1. The translation of 5 finally gives 5 0 -1 and 4 0 -1.
INSTANTIATE_TEST_SUITE_P(
    Files, LightPlacementTest,
    ::testing::Values(
        PlacementCase{"DirectionalLightTurnsToItsDirection",
                      std::string(kVrml1) + "DirectionalLight { direction 0 1 0 }\n",
                      {0, 0, 0},
                      {0, 1, 0}},
        PlacementCase{"UnturnedDirectionalLight",
                      std::string(kVrml2) + "DirectionalLight { }\n",
                      {0, 0, 0},
                      {0, 0, -1}},
        PlacementCase{"PointLightMovesToItsLocation",
                      std::string(kVrml1) + "PointLight { }\n",
                      {0, 0, 1},
                      {0, 0, 0}},
        PlacementCase{"SpotLightTurnsThenMoves",
                      std::string(kVrml2) + "SpotLight { location 1 2 3 direction 2 0 0 }\n",
                      {1, 2, 3},
                      {2, 2, 3}},
        PlacementCase{"PlacementComesBeforeTheTransformInForce",
                      std::string(kVrml1) + "Separator { Translation { translation 5 0 0 }\n"
                                            "  Rotation { rotation 0 1 0 1.5707963 }\n"
                                            "  PointLight { location 1 0 0 } }\n",
                      {5, 0, -1},
                      {4, 0, -1}}));

// The location appears in two places: the local transform moves the origin to 4 5 6, and the
// placement record holds the same translation.
TEST_F(LightReaderTest, LocalTransformCarriesThePlacementToo) {
    KrObj* light = readOneLight(std::string(kVrml2) + "PointLight { location 4 5 6 }\n");
    ASSERT_NE(light, nullptr);
    EXPECT_THAT(apply(krGFgetLocalRT(light), KrVec3{0, 0, 0}), NearPoint(4, 5, 6));
    EXPECT_EQ(vector(light->placement.get().translation), "4 5 6");
}

// The USE makes a second top object with its own leaf, not the DEF's leaf pointer. Both leaves
// carry the same values, and both world transforms put the light at 1 1 1.
TEST_F(LightReaderTest, UseBuildsASecondLight) {
    ASSERT_EQ(read(std::string(kVrml1) + "DEF Lamp PointLight { location 1 1 1 }\nUSE Lamp\n"), 0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_NE(objects[0]->firstLeaf, objects[1]->firstLeaf);
    for (KrObj* light : objects) {
        EXPECT_EQ(describeLeaf(light->firstLeaf),
                  "point on 1 intensity 1 ambient 0 color 1 1 1 location 1 1 1 radius 0 "
                  "attenuation 1 0 0");
        EXPECT_THAT(apply(krGFgetWorldRT(light), KrVec3{0, 0, 0}), NearPoint(1, 1, 1));
    }
}

} // namespace
