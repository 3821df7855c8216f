// Small VRML 2.0 worlds with PROTOs, ROUTEs, Scripts, sensors and
// interpolators, read through the parser's entry into a fresh world.

#include <string>
#include <vector>

#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/slist.h"
#include "nodes/interpolator.h"
#include "nodes/node_head.h"
#include "nodes/proto.h"
#include "nodes/proximity_sensor.h"
#include "nodes/routes.h"
#include "nodes/script.h"
#include "nodes/time_sensor.h"
#include "nodes/touch_sensor.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "world_reader_fixture.h"

namespace {

using world_test::kVrml2;

class ProtoRouteScriptTest : public world_test::WorldReaderTest {
  protected:
    // Every world gets a name table of its own, so no DEF name of an earlier
    // world is found.
    void SetUp() override {
        // The word dictionary is made before the base SetUp and deleted after the base TearDown.
        // The name table is pushed last and dropped first.
        pGlobalWordDictionary = krGFnewKrDictionary(0);
        WorldReaderTest::SetUp();
        krGFpushNodeNameTable();
    }
    void TearDown() override {
        dropNameTable();
        WorldReaderTest::TearDown();
        krGFdeleteKrDictionary(pGlobalWordDictionary);
        pGlobalWordDictionary = nullptr;
    }

    // Stops only when krGFgetCurrentNodeNameTable returns null, so each delete must change which
    // table is current for the loop to end.
    static void dropNameTable() {
        while (KrNodeNameTable* table = krGFgetCurrentNodeNameTable())
            krGFdeleteNodeNameTable(table);
    }

    // Drops the names before deleting the world, then installs a new current world with its own
    // table. Loops over cases call this so no DEF name or node list carries into the next case.
    void freshWorld() {
        dropNameTable();
        krDeleteWorld(world);
        world = krNewWorld(nullptr);
        krSetCurrentWorld(world);
        krGFpushNodeNameTable();
    }

    // Every body is read as VRML 2.0 by prefixing the header.
    int read2(const std::string& body) { return read(std::string(kVrml2) + body); }

    // Follows the singly linked cells in list order and casts each cell's data to Node; a null
    // list gives an empty vector.
    template <typename Node> static std::vector<Node*> listed(tagSNode* list) {
        std::vector<Node*> nodes;
        for (tagSNode* cell = list; cell != nullptr; cell = cell->next)
            nodes.push_back(static_cast<Node*>(cell->data));
        return nodes;
    }

    static std::vector<double> keysOf(const KrMwInterpolator* node) {
        // Copies count doubles starting at array; a count of 0 gives an empty vector.
        return {node->keys.array, node->keys.array + node->keys.count};
    }

    // Reads value_changed, which must be an SFFloat. Returns -1 if no value pointer comes back,
    // after the EXPECTs have already flagged the failure.
    static double lastScalar(KrNode* node) {
        int type = 0;
        void* value = nullptr;
        EXPECT_EQ(krGFgetNodeField(node, nullptr, krGEfieldValue_changed, &type, &value), 0);
        EXPECT_EQ(type, krGEsfFloat);
        return value != nullptr ? *static_cast<double*>(value) : -1.0;
    }
};

// The default k [ 0 1 ] is replaced by the instance's [ 0 0.5 1 ] through IS. DEF M names the
// instance head, not the interpolator inside the body.
TEST_F(ProtoRouteScriptTest, InstanceFieldReachesTheBodyThroughIs) {
    ASSERT_EQ(read2("PROTO Mover [ field MFFloat k [ 0 1 ] ] {\n"
                    "  ScalarInterpolator { key IS k keyValue [ 10 20 ] }\n"
                    "}\n"
                    "DEF M Mover { k [ 0 0.5 1 ] }\n"),
              0)
        << capture.text();
    auto interpolators = listed<KrMwInterpolator>(world->interpolatorNodes);
    ASSERT_EQ(interpolators.size(), 1u);
    EXPECT_EQ(keysOf(interpolators[0]), (std::vector<double>{0, 0.5, 1}));
    KrProtoInstance* instance = interpolators[0]->head.pProtoInstance;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(krGFlookupNodeName("M"), &instance->head);
    // Setting the instance's field goes on to the interpolator.
    KrMFFloat keys{2, nullptr};
    double values[] = {0, 4};
    keys.array = values;
    EXPECT_EQ(krGFsetNodeFieldNamedWithString(&instance->head, "k", krGEmfFloat, &keys), 0);
    EXPECT_EQ(keysOf(interpolators[0]), (std::vector<double>{0, 4}));
    // A value of another data type is refused and reaches nothing.
    double scalar = 3;
    EXPECT_EQ(krGFsetNodeFieldNamedWithString(&instance->head, "k", krGEsfFloat, &scalar), -1);
    EXPECT_EQ(keysOf(interpolators[0]), (std::vector<double>{0, 4}));
}

// The instance value 1 2 3 replaces the default 0 0 0 through IS, and the built object keeps a
// link to its instance.
TEST_F(ProtoRouteScriptTest, TransformFieldOfTheBodyTakesTheInstanceValue) {
    ASSERT_EQ(read2("PROTO Place [ field SFVec3f where 0 0 0 ] {\n"
                    "  Transform { translation IS where }\n"
                    "}\n"
                    "Place { where 1 2 3 }\n"),
              0)
        << capture.text();
    auto objects = tops();
    ASSERT_EQ(objects.size(), 1u);
    int type = 0;
    void* value = nullptr;
    ASSERT_EQ(krGFgetNodeField(&objects[0]->head, nullptr, krGEfieldTranslation, &type, &value),
              0);
    const auto* translation = static_cast<KrSFVec3f*>(value);
    EXPECT_EQ(translation->x, 1);
    EXPECT_EQ(translation->y, 2);
    EXPECT_EQ(translation->z, 3);
    EXPECT_NE(objects[0]->head.pProtoInstance, nullptr);
}

// Both declarations of P stay as proto worlds, and the lookup returns the head of the list. Only
// the second declaration has field k, and the instance's keys { 0, 2 } show that this newest one
// was used.
TEST_F(ProtoRouteScriptTest, DeclarationBecomesAProtoWorldAndTheNewestOfANameWins) {
    ASSERT_EQ(read2("PROTO P [ field SFFloat v 1 ] { ScalarInterpolator { } }\n"
                    "PROTO P [ field MFFloat k [ 0 1 ] ] {\n"
                    "  ScalarInterpolator { key IS k keyValue [ 1 2 ] }\n"
                    "}\n"
                    "P { k [ 0 2 ] }\n"),
              0)
        << capture.text();
    auto protoWorlds = listed<KrWorld>(world->protoWorlds);
    ASSERT_EQ(protoWorlds.size(), 2u);
    EXPECT_EQ(krGFfindKrWorldAsProto(world, "P"), protoWorlds[0]);
    auto interpolators = listed<KrMwInterpolator>(world->interpolatorNodes);
    ASSERT_EQ(interpolators.size(), 1u);
    EXPECT_EQ(keysOf(interpolators[0]), (std::vector<double>{0, 2}));
}

// A PROTO with no instance builds no interpolator, but its proto world keeps the body, field and
// eventIn lists.
TEST_F(ProtoRouteScriptTest, ProtoAsTheLastStatementIsKeptOnceAndBuildsNothing) {
    ASSERT_EQ(read2("PROTO Last [ field SFFloat x 1 eventIn SFTime go ] {\n"
                    "  ScalarInterpolator { key [ 0 1 ] keyValue [ 1 2 ] }\n"
                    "}\n"),
              0)
        << capture.text();
    EXPECT_EQ(world->interpolatorNodes, nullptr);
    KrWorld* protoWorld = krGFfindKrWorldAsProto(world, "Last");
    ASSERT_NE(protoWorld, nullptr);
    ASSERT_NE(protoWorld->m_pProto, nullptr);
    EXPECT_NE(protoWorld->m_pProto->bodyNodeList, nullptr);
    EXPECT_NE(protoWorld->m_pProto->fields, nullptr);
    EXPECT_NE(protoWorld->m_pProto->eventIns, nullptr);
}

// EXTERNPROTO adds no proto world, and its instance Ext is not built. Reading still goes on,
// because the TimeSensor after it is built.
TEST_F(ProtoRouteScriptTest, ExternProtoBuildsNothingAndItsInstancesAreUnknown) {
    ASSERT_EQ(read2("EXTERNPROTO Ext [ field SFFloat a eventIn SFTime go ] \"ext.wrl#Ext\"\n"
                    "Ext { }\n"
                    "DEF T TimeSensor { }\n"),
              0)
        << capture.text();
    EXPECT_EQ(world->protoWorlds, nullptr);
    EXPECT_EQ(listed<KrTimeSensor>(world->timeSensorNodes).size(), 1u);
}

// The body instantiates its own PROTO, so expansion recurses until the read fails with a "nest too
// deep" message.
TEST_F(ProtoRouteScriptTest, InstanceThatHoldsItselfEndsWithAnError) {
    EXPECT_NE(read2("PROTO Loop [ ] { Loop { } }\nLoop { }\n"), 0);
    EXPECT_NE(capture.text().find("nest too deep"), std::string::npos) << capture.text();
}

TEST_F(ProtoRouteScriptTest, RouteFromTimeSensorToInterpolatorCarriesTheFraction) {
    ASSERT_EQ(read2("DEF T TimeSensor { }\n"
                    "DEF I ScalarInterpolator { key [ 0 1 ] keyValue [ 10 20 ] }\n"
                    "ROUTE T.fraction_changed TO I.set_fraction\n"),
              0)
        << capture.text();
    KrNode* sensor = krGFlookupNodeName("T");
    KrNode* interpolator = krGFlookupNodeName("I");
    ASSERT_NE(sensor, nullptr);
    ASSERT_NE(interpolator, nullptr);
    ASSERT_EQ(sensor->routes.count, 1);
    const KrRoute& route = sensor->routes.route[0];
    // fraction_changed and set_fraction both map to the single field kind krGEfieldFraction, so
    // source and destination kinds are equal.
    EXPECT_EQ(route.srcFieldKind, krGEfieldFraction);
    EXPECT_EQ(route.dstFieldKind, krGEfieldFraction);
    EXPECT_EQ(route.pRefDstObj, interpolator);
    EXPECT_EQ(route.dataType, krGEsfFloat);

    // The event is set up, routed and then cleared, so its value is released only after routing.
    // The result is interpolated between keys 0 and 1 onto 10 and 20: 10 + 0.25 × (20 − 10) =
    // 12.5.
    KrMwEvent event;
    krGFinitKrMwEvent(&event);
    event.fieldKind = krGEfieldFraction;
    double fraction = 0.25;
    ASSERT_EQ(krGFsetEventValue(&event, krGEsfFloat, &fraction), 0);
    EXPECT_EQ(krGFrouteEvent(sensor, &event), 0);
    krGFclearKrMwEvent(&event);
    EXPECT_DOUBLE_EQ(lastScalar(interpolator), 12.5);
}

TEST_F(ProtoRouteScriptTest, RouteFailuresEndTheReading) {
    // Each text pairs with a substring its failure message must contain: an unknown node X, a
    // route from the SFBool isActive into the SFFloat set_fraction, and a ROUTE missing TO.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"DEF T TimeSensor { }\nROUTE X.y TO T.set_enabled\n", "X"},
        {"DEF T TimeSensor { }\nDEF I ScalarInterpolator { }\n"
         "ROUTE T.isActive TO I.set_fraction\n",
         "Unmatch"},
        {"DEF T TimeSensor { }\nROUTE T.fraction_changed\n", "TO"},
    };
    for (const Case& c : cases) {
        // Clears earlier output so the message search sees only this case.
        capture.take();
        EXPECT_NE(read2(c.text), 0) << c.text;
        EXPECT_NE(capture.text().find(c.message), std::string::npos) << capture.text();
        freshWorld();
    }
}

TEST_F(ProtoRouteScriptTest, RouteIntoAProtoInstanceUsesItsInterface) {
    ASSERT_EQ(read2("PROTO Mover [ eventIn SFFloat go ] {\n"
                    "  ScalarInterpolator { set_fraction IS go key [ 0 1 ] keyValue [ 0 8 ] }\n"
                    "}\n"
                    "DEF T TimeSensor { }\n"
                    "DEF M Mover { }\n"
                    "ROUTE T.fraction_changed TO M.go\n"),
              0)
        << capture.text();
    KrNode* sensor = krGFlookupNodeName("T");
    ASSERT_NE(sensor, nullptr);
    ASSERT_EQ(sensor->routes.count, 1);
    // A route into a PROTO instance targets the interface field go, stored as a user-defined kind.
    // Fraction 0.5 on keys 0 and 1 and values 0 and 8 gives 4.
    EXPECT_EQ(sensor->routes.route[0].dstFieldKind, krGEfieldUserDefined);
    KrMwEvent event;
    krGFinitKrMwEvent(&event);
    event.fieldKind = krGEfieldFraction;
    double fraction = 0.5;
    krGFsetEventValue(&event, krGEsfFloat, &fraction);
    EXPECT_EQ(krGFrouteEvent(sensor, &event), 0);
    krGFclearKrMwEvent(&event);
    auto interpolators = listed<KrMwInterpolator>(world->interpolatorNodes);
    ASSERT_EQ(interpolators.size(), 1u);
    EXPECT_DOUBLE_EQ(lastScalar(&interpolators[0]->head), 4.0);
}

// A url ending in .class makes the script Java bytecode. The declared field n keeps type SFInt32
// and value 3, and both events can be looked up by name.
TEST_F(ProtoRouteScriptTest, ScriptWithAClassUrlKeepsItsInterface) {
    ASSERT_EQ(read2("DEF S Script {\n"
                    "  url \"Mover.class\"\n"
                    "  field SFInt32 n 3\n"
                    "  eventIn SFFloat set_x\n"
                    "  eventOut SFFloat y_changed\n"
                    "}\n"),
              0)
        << capture.text();
    auto scripts = listed<KrMwScript>(world->scriptNodes);
    ASSERT_EQ(scripts.size(), 1u);
    KrMwScript* script = scripts[0];
    EXPECT_EQ(script->scriptType, krScriptJavaBytecode);
    ASSERT_NE(script->url, nullptr);
    EXPECT_STREQ(script->url, "Mover.class");
    KrMwScriptField* n = krGFlookupScriptField(script, "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->dataType, krGEsfInt32);
    EXPECT_EQ(static_cast<KrVRMLField*>(n->value)->sfInt32, 3);
    EXPECT_NE(krGFlookupScriptEventIn(script, "set_x"), nullptr);
    EXPECT_NE(krGFlookupScriptEventOut(script, "y_changed"), nullptr);
    EXPECT_EQ(krGFlookupNodeName("S"), &script->head);
}

// No url and an empty url both give an inline script. A javascript: url and a .txt url make the
// read fail and leave no script node. Only the zero or non-zero result is compared.
TEST_F(ProtoRouteScriptTest, ScriptUrlDecidesItsType) {
    struct Case {
        const char* fields;
        int result; // 0 read, else failed
        int type;
    };
    const Case cases[] = {
        {"", 0, krScriptInline},
        {"url \"\"", 0, krScriptInline},
        {"url \"javascript:f()\"", -1, 0},
        {"url \"a.txt\"", -1, 0},
    };
    for (const Case& c : cases) {
        const int result = read2(std::string("Script { ") + c.fields + " }\n");
        EXPECT_EQ(result == 0, c.result == 0) << c.fields << capture.text();
        auto scripts = listed<KrMwScript>(world->scriptNodes);
        if (c.result == 0) {
            ASSERT_EQ(scripts.size(), 1u) << c.fields;
            EXPECT_EQ(scripts[0]->scriptType, c.type) << c.fields;
        } else {
            EXPECT_TRUE(scripts.empty()) << c.fields;
        }
        freshWorld();
    }
}

// Only a node with an interface may declare events, so declaring one in a ScalarInterpolator fails
// the read and keeps no interpolator.
TEST_F(ProtoRouteScriptTest, DeclarationInANodeWithoutInterfaceIsRefused) {
    EXPECT_NE(read2("ScalarInterpolator { eventIn SFFloat key }\n"), 0);
    EXPECT_EQ(world->interpolatorNodes, nullptr);
}

// Times are split into whole seconds and milliseconds: 2.5 gives 2 and 500, 10.25 gives 10 and
// 250, and a stopTime of -1 gives 0 and 0. The ProximitySensor and TouchSensor become the two top
// objects. The SphereSensor builds nothing and is named in the output.
TEST_F(ProtoRouteScriptTest, SensorsBecomeNodesAndObjects) {
    ASSERT_EQ(read2("DEF T TimeSensor { cycleInterval 2.5 startTime 10.25 stopTime -1 }\n"
                    "DEF P ProximitySensor { size 10 10 10 }\n"
                    "TouchSensor { enabled FALSE }\n"
                    "SphereSensor { }\n"),
              0)
        << capture.text();
    auto sensors = listed<KrTimeSensor>(world->timeSensorNodes);
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0]->cycleIntervalRecord.seconds, 2);
    EXPECT_EQ(sensors[0]->cycleIntervalRecord.milliseconds, 500);
    EXPECT_EQ(sensors[0]->startTimeRecord.seconds, 10);
    EXPECT_EQ(sensors[0]->startTimeRecord.milliseconds, 250);
    EXPECT_EQ(sensors[0]->stopTimeRecord.seconds, 0);
    EXPECT_EQ(sensors[0]->stopTimeRecord.milliseconds, 0);

    auto objects = tops();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(listed<KrObj>(world->proximitySensors), std::vector<KrObj*>{objects[0]});
    ASSERT_NE(objects[1]->firstLeaf, nullptr);
    EXPECT_EQ(reinterpret_cast<KrTouchSensor*>(objects[1]->firstLeaf)->enabled, 0);
    EXPECT_NE(capture.text().find("SphereSensor"), std::string::npos) << capture.text();
}

// Interpolators are listed in file order. Position has two vec3 values, and Scalar has one value
// and no keys. A value_changed given on the ColorInterpolator does not stop the read.
TEST_F(ProtoRouteScriptTest, InterpolatorsOfEveryKindKeepTheirValues) {
    ASSERT_EQ(read2("DEF P PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 1 1 1 ] }\n"
                    "ColorInterpolator { value_changed 1 0 0 }\n"
                    "ScalarInterpolator { keyValue 3 }\n"
                    "OrientationInterpolator { key [ 0 1 ] keyValue [ 0 1 0 0, 0 1 0 1 ] }\n"
                    "CoordinateInterpolator { key [ 0 ] keyValue [ 1 2 3 ] }\n"
                    "NormalInterpolator { }\n"),
              0)
        << capture.text();
    auto interpolators = listed<KrMwInterpolator>(world->interpolatorNodes);
    ASSERT_EQ(interpolators.size(), 6u);
    const int types[] = {krGEPositionInterpolator,   krGEColorInterpolator,
                         krGEScalarInterpolator,     krGEOrientationInterpolator,
                         krGECoordinateInterpolator, krGENormalInterpolator};
    for (std::size_t i = 0; i < interpolators.size(); ++i)
        EXPECT_EQ(interpolators[i]->head.vrmlType, types[i]);
    EXPECT_EQ(interpolators[0]->values->mfVec3f.count, 2);
    EXPECT_EQ(interpolators[2]->values->mfFloat.count, 1);
    EXPECT_EQ(interpolators[2]->keys.count, 0);
    EXPECT_EQ(krGFlookupNodeName("P"), &interpolators[0]->head);
}

} // namespace
