/*
 * Exercises node heads: depth-first event routing with cycle detection, set and get dispatch by
 * node type, table-driven field access, queued field settings, per-kind node enumeration, and
 * copying and clearing heads. The fixture swaps a node type's field operations for plain recording
 * functions that write into the shared global `seen`, and puts the saved operations back in
 * TearDown. Nodes are made on demand under one-letter names, so routes can be written as letter
 * pairs. SetUp must create the global word dictionary before any test registers a word, and
 * TearDown deletes it only after every node is cleared. Warnings are captured and compared as
 * exact text.
 */
#include "nodes/node_head.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "host/authoring.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "scene/world.h"

namespace {

// What the stand-in node operations saw, shared with the plain functions that
// the dispatch calls.
struct Seen {
    // Names of the nodes whose setter ran, appended in call order, so "BDC" is a delivery order.
    std::string log;
    // Filled by node(); std::map never moves its elements, so these addresses stay valid for the
    // whole test.
    std::map<const KrNode*, std::string> names;
    std::string failing; // names of nodes whose setter fails
    std::vector<int> kinds;
    // Dictionary entry most recently passed to a named setter or getter, compared by pointer with
    // the registered word.
    KrDictionaryEntry* word = nullptr;
};
Seen seen;

// "?" marks a node that was not made through node().
std::string nameOf(const KrNode* node) {
    auto found = seen.names.find(node);
    return found == seen.names.end() ? "?" : found->second;
}

int recordSetting(KrNode* node, int fieldKind, int, void*) {
    seen.log += nameOf(node);
    seen.kinds.push_back(fieldKind);
    // A substring search, so with an empty `failing` nothing fails.
    return seen.failing.find(nameOf(node)) != std::string::npos ? -1 : 0;
}

// Keeps only the entry so tests can check which word a name resolved to.
int recordNamedSetting(KrNode*, KrDictionaryEntry* nameEntry, int, void*) {
    seen.word = nameEntry;
    return 0;
}

int recordNamedGetting(KrNode*, KrDictionaryEntry* nameEntry, int*, void**) {
    seen.word = nameEntry;
    return 0;
}

class NodeHeadTest : public ::testing::Test {
  protected:
    // Flags are reset and a fresh dictionary is made before anything registers words; `seen` is
    // cleared so logs never carry over.
    void SetUp() override {
        krResetFlags();
        pGlobalWordDictionary = krGFnewKrDictionary(0);
        seen = Seen{};
    }
    void TearDown() override {
        for (auto& [type, operations] : replaced)
            replaceNodeFieldOperations(type, operations);
        for (auto& node : nodes)
            krGFclearKrNode(&node.second);
        // Deleted after the nodes are cleared, matching SetUp's order in reverse.
        krGFdeleteKrDictionary(pGlobalWordDictionary);
        pGlobalWordDictionary = nullptr;
    }

    void standIn(int vrmlType, NodeFieldOperations operations) {
        replaced.emplace_back(vrmlType, replaceNodeFieldOperations(vrmlType, operations));
    }

    // A second call with the same name returns the existing node and ignores vrmlType.
    KrNode& node(const std::string& name, int vrmlType = krGETransform) {
        auto [place, added] = nodes.try_emplace(name);
        if (added) {
            krGFinitKrNode(&place->second, vrmlType, nullptr);
            seen.names[&place->second] = name;
        }
        return place->second;
    }

    // Both ends of the route use the same kind and word; the temporary is copied into the sender's
    // list and then cleared. An ASSERT failure here leaves only this helper, not the test.
    void route(KrNode& from, KrNode& to, int kind = krGEfieldTranslation,
               int dataType = krGEsfVec3f, const char* word = nullptr) {
        KrRoute made;
        ASSERT_EQ(krGFinitKrRoute(&made, word, kind, &to, word, kind, dataType), 0);
        ASSERT_EQ(krGFcopyAndAddRoute(&from.routes, &made), 0);
        krGFclearKrRoute(&made);
    }

    // Routes named by pairs of node names: "AB AC" is A to B and A to C.
    void routes(const std::string& pairs) {
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 3)
            route(node(pairs.substr(i, 1)), node(pairs.substr(i + 1, 1)));
    }

    std::vector<std::pair<int, NodeFieldOperations>> replaced;
    // Stable addresses matter because routes and `seen.names` point at these nodes.
    std::map<std::string, KrNode> nodes;
    // Tests read it with take() per case inside loops and with text() where a whole test's output
    // is checked.
    KrDiagnosticCapture capture;
};

// --- Routing ------------------------------------------------------------------

class RoutingTest : public NodeHeadTest {
  protected:
    // Every Transform setter records its node, and the event carries a translation of type SFVec3f
    // with value (1, 2, 3).
    void SetUp() override {
        NodeHeadTest::SetUp();
        standIn(krGETransform, {recordSetting, nullptr});
        krGFinitKrMwEvent(&event);
        KrSFVec3f value{1, 2, 3};
        krGFsetEventValue(&event, krGEsfVec3f, &value);
        event.fieldKind = krGEfieldTranslation;
    }
    void TearDown() override {
        krGFclearKrMwEvent(&event);
        NodeHeadTest::TearDown();
    }
    KrMwEvent event{};
};

// The cases show the rules: each receiver is set before its own routes are followed, a route on
// the current path closes a cycle with a warning and -1, and a route finished earlier in the same
// cascade is passed over without warning, as D to E is in the last case.
TEST_F(RoutingTest, DeliversDepthFirstSettingEachReceiverBeforeRoutingOn) {
    // Columns: routes as letter pairs, nodes whose setter fails, expected log, expected result,
    // expected warnings.
    struct Case {
        const char* routes;
        const char* failing;
        const char* order;
        int result;
        const char* warnings;
    } cases[] = {
        {"", "", "", 0, ""},
        {"AB AC BD", "", "BDC", 0, ""},
        {"AB BC CD AE", "", "BCDE", 0, ""},
        // A receiver whose setter fails routes nothing on; the others are served.
        {"AB AC BD", "B", "BC", -1, ""},
        // A cycle stops where it closes, and says so.
        {"AB BA", "", "BA", -1,
         "KrWarning: krGFrouteEvent : route cycle, 'translation' is not delivered again.\n"},
        {"AA", "", "A", -1,
         "KrWarning: krGFrouteEvent : route cycle, 'translation' is not delivered again.\n"},
        {"AB BC CB AD", "", "BCBD", -1,
         "KrWarning: krGFrouteEvent : route cycle, 'translation' is not delivered again.\n"},
        // Two paths into D: D is set by each of its routes, D to E carries the
        // event once per cascade.
        {"AB AC BD CD DE", "", "BDECD", 0, ""},
    };
    // Nodes persist across cases, so their routes are dropped first; only the routes of the
    // current case exist.
    for (const Case& c : cases) {
        for (auto& entry : nodes)
            krGFclearKrMFRoute(&entry.second.routes);
        routes(c.routes);
        seen.failing = c.failing;
        seen.log.clear();
        // Streaming the routes names the failing case in the test output.
        EXPECT_EQ(krGFrouteEvent(&node("A"), &event), c.result) << c.routes;
        EXPECT_EQ(seen.log, c.order) << c.routes;
        EXPECT_EQ(capture.take(), c.warnings) << c.routes;
    }
}

// Only B's route matches kind, data type and word; C differs in kind, D in data type, and E and F
// are user-defined, so they also need the event's word.
TEST_F(RoutingTest, OnlyRoutesOfTheEventsNameKindAndTypeCarryIt) {
    KrNode& a = node("A");
    route(a, node("B"), krGEfieldTranslation, krGEsfVec3f);
    route(a, node("C"), krGEfieldRotation, krGEsfVec3f);
    route(a, node("D"), krGEfieldTranslation, krGEsfRotation);
    route(a, node("E"), krGEfieldUserDefined, krGEsfVec3f, "offset");
    route(a, node("F"), krGEfieldUserDefined, krGEsfVec3f, "shift");
    EXPECT_EQ(krGFrouteEvent(&a, &event), 0);
    EXPECT_EQ(seen.log, "B");

    seen.log.clear();
    event.fieldKind = krGEfieldUserDefined;
    // Registering the same word again returns the same entry, which is what the route's word is
    // compared with.
    event.eventName = krGFregisterGlobalWord("shift");
    EXPECT_EQ(krGFrouteEvent(&a, &event), 0);
    EXPECT_EQ(seen.log, "F");
    EXPECT_EQ(capture.text(), "");
}

// The second call delivers the whole chain again, "BCBC", so no used-route bookkeeping survives a
// call.
TEST_F(RoutingTest, EachCascadeStartsAfresh) {
    routes("AB BC");
    EXPECT_EQ(krGFrouteEvent(&node("A"), &event), 0);
    EXPECT_EQ(krGFrouteEvent(&node("A"), &event), 0);
    EXPECT_EQ(seen.log, "BCBC");
}

TEST_F(RoutingTest, ReceiversSeeTheDestinationNameAndTheirSender) {
    KrNode& a = node("A");
    KrNode& b = node("B");
    route(a, b, krGEfieldUserDefined, krGEsfVec3f, "offset");
    event.fieldKind = krGEfieldUserDefined;
    event.eventName = krGFregisterGlobalWord("offset");
    EXPECT_EQ(krGFrouteEvent(&a, &event), 0);
    // After delivery the event names the node it was last delivered to.
    EXPECT_EQ(event.sender, &b);
    EXPECT_EQ(event.eventName, krGFregisterGlobalWord("offset"));

    // A missing node or event is refused with -1.
    EXPECT_EQ(krGFrouteEvent(nullptr, &event), -1);
    EXPECT_EQ(krGFrouteEvent(&a, nullptr), -1);
}

// Event maker for krGFcreateAndRouteEvents: returning 1 for any kind but translation leaves that
// route without an event, and translation routes carry (4, 5, 6).
int sendTranslationOnly(KrNode*, KrMwEvent* event) {
    if (event->fieldKind != krGEfieldTranslation)
        return 1;
    KrSFVec3f value{4, 5, 6};
    return krGFsetEventValue(event, krGEsfVec3f, &value);
}

// C's rotation route gets no event; B is served and routes on to E before D, giving "BED".
TEST_F(RoutingTest, CreatedEventsGoAlongTheRoutesTheirMakerFills) {
    KrNode& a = node("A");
    route(a, node("B"), krGEfieldTranslation);
    route(a, node("C"), krGEfieldRotation);
    route(a, node("D"), krGEfieldTranslation);
    routes("BE");
    EXPECT_EQ(krGFcreateAndRouteEvents(&a, sendTranslationOnly), 0);
    EXPECT_EQ(seen.log, "BED");
}

// --- Dispatch by node type ------------------------------------------------------

TEST_F(NodeHeadTest, NodeTypesWithoutFieldAccessAreRefused) {
    struct Case {
        int vrmlType;
        bool set;
        const char* warning;
    } cases[] = {
        {krGEExtrusion, true, "KrWarning: krGFsetNodeField : Extrusion has no exposedField\n"},
        {krGEExtrusion, false,
         "KrWarning: krGFgetNodeField : non supported VRML type 'Extrusion'\n"},
        {krGECube, true, "KrWarning: krGFsetNodeField : non supported VRML type 'Cube'\n"},
        {krGESphere, false, "KrWarning: krGFgetNodeField : non supported VRML type 'Sphere'\n"},
        {krGEShape, false, "KrWarning: krGFgetNodeField : non supported VRML type 'Shape'\n"},
    };
    for (const Case& c : cases) {
        // The type number plus set or get names the node, so the two Extrusion cases use separate
        // nodes.
        KrNode& target = node(std::to_string(c.vrmlType) + (c.set ? "set" : "get"), c.vrmlType);
        KrSFFloat value = 1;
        int dataType = 0;
        void* got = nullptr;
        int result = c.set
                         ? krGFsetNodeField(&target, nullptr, krGEfieldRadius, krGEsfFloat, &value)
                         : krGFgetNodeField(&target, nullptr, krGEfieldRadius, &dataType, &got);
        EXPECT_EQ(result, -1) << c.warning;
        EXPECT_EQ(capture.take(), c.warning);
    }
}

// Built-in names become field kinds for the setter; names a Script does not know as kinds reach
// its named setter and getter as dictionary words.
TEST_F(NodeHeadTest, FieldNamesResolveToKindsOrDictionaryWords) {
    standIn(krGETransform, {recordSetting, nullptr});
    standIn(krGEScript, {nullptr, nullptr, recordNamedSetting, recordNamedGetting});
    KrSFVec3f value{};

    EXPECT_EQ(krGFsetNodeFieldNamedWithString(&node("T"), "translation", krGEsfVec3f, &value), 0);
    EXPECT_EQ(krGFsetNodeFieldNamedWithString(&node("T"), "set_bind", krGEsfBool, &value), 0);
    // The expected kinds are the ones "translation" and "set_bind" resolve to, in call order.
    EXPECT_EQ(seen.kinds, (std::vector<int>{138, 166}));

    KrNode& script = node("S", krGEScript);
    EXPECT_EQ(krGFsetNodeFieldNamedWithString(&script, "speed", krGEsfFloat, &value), 0);
    EXPECT_EQ(seen.word, krGFregisterGlobalWord("speed"));
    int dataType = 0;
    void* got = nullptr;
    EXPECT_EQ(krGFgetNodeFieldNamedWithString(&script, "pace", &dataType, &got), 0);
    EXPECT_EQ(seen.word, krGFregisterGlobalWord("pace"));

    // A misspelled built-in name is refused before any setter runs.
    EXPECT_EQ(krGFsetNodeFieldNamedWithString(&node("T"), "translate", krGEsfVec3f, &value), -1);
    EXPECT_EQ(krGFgetNodeFieldNamedWithString(&node("T"), "", &dataType, &got), -1);
    EXPECT_EQ(capture.text(),
              "KrWarning: krGFsetNodeFieldNamedWithString : undefined field 'translate'.\n"
              "KrWarning: krGFgetNodeField : non supported VRML type 'Transform'\n");
}

// --- Field tables -----------------------------------------------------------------

struct TestShape {
    // First member, so the head's address is the address of the whole TestShape that the table
    // offsets are measured from.
    KrNode head;
    KrSFFloat radius;
    KrMFString strings;
    char* title;
    KrSFVec3f size;
    KrSFImage image;
};

// Counts calls of the radius row's change hook; FieldTableTest::SetUp resets it.
int changes = 0;
int countChange(KrNode*) {
    ++changes;
    return 0;
}

// Each row ties a kind to a data type and a member offset; rows without set or get rules accept
// both, and `refusal` replaces the refusal text, whose missing space shows up in the expected
// warning.
const NodeField kShapeFields[] = {
    {.kind = krGEfieldRadius,
     .dataType = krGEsfFloat,
     .offset = offsetof(TestShape, radius),
     .changed = countChange},
    {.kind = krGEfieldString, .dataType = krGEmfString, .offset = offsetof(TestShape, strings)},
    {.kind = krGEfieldTitle, .dataType = krGEsfString, .offset = offsetof(TestShape, title)},
    {.kind = krGEfieldImage, .dataType = krGEsfImage, .offset = offsetof(TestShape, image)},
    {.kind = krGEfieldSize,
     .dataType = krGEsfVec3f,
     .set = FieldRule::NotImplemented,
     .offset = offsetof(TestShape, size)},
    {.kind = krGEfieldBind,
     .dataType = krGEsfBool,
     .set = FieldRule::NotImplemented,
     .get = FieldRule::Invalid,
     .refusal = "%s :changing '%s' is not implemented yet."},
    {.kind = krGEfieldHeight,
     .dataType = krGEsfFloat,
     .set = FieldRule::Invalid,
     .get = FieldRule::NotImplemented},
};
// These names open every warning the table reports.
const NodeFieldTable kShapeTable{"testSetShape", "testGetShape", kShapeFields};

// Adapters giving the table the signature of a node type's field operations.
int setShape(KrNode* node, int kind, int dataType, void* value) {
    return setFieldFromTable(kShapeTable, node, kind, dataType, value);
}
int getShape(KrNode* node, int kind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kShapeTable, node, kind, pDataType, ppValue);
}

class FieldTableTest : public NodeHeadTest {
  protected:
    // Sphere's operations are replaced first so the shape's head dispatches into kShapeTable.
    void SetUp() override {
        NodeHeadTest::SetUp();
        changes = 0;
        standIn(krGESphere, {setShape, getShape});
        krGFinitKrNode(&shape.head, krGESphere, "Sphere");
    }
    // Releases the copies the setters made into the shape before the head itself is cleared.
    void TearDown() override {
        krGFclearMFString(&shape.strings);
        krFree(shape.title);
        krGFclearSFImage(&shape.image);
        krGFclearKrNode(&shape.head);
        NodeHeadTest::TearDown();
    }
    TestShape shape{};
};

// Every case returns -1: an Invalid rule reads like an unknown kind ("invalid field kind"),
// NotImplemented has its own text, a mismatched data type is refused, and an unknown name never
// reaches the table.
TEST_F(FieldTableTest, RefusalsNameTheOperationAndTheField) {
    struct Case {
        const char* field;
        bool set;
        int dataType;
        const char* warning;
    } cases[] = {
        {"color", true, krGEsfColor, "KrWarning: testSetShape : invalid field kind. 'color'\n"},
        {"color", false, 0, "KrWarning: testGetShape : invalid field kind 'color'\n"},
        {"size", true, krGEsfVec3f,
         "KrWarning: testSetShape : changing 'size' is not implemented yet.\n"},
        {"bind", true, krGEsfBool,
         "KrWarning: testSetShape :changing 'bind' is not implemented yet.\n"},
        {"bind", false, 0, "KrWarning: testGetShape : invalid field kind 'bind'\n"},
        {"height", true, krGEsfFloat, "KrWarning: testSetShape : invalid field kind. 'height'\n"},
        {"height", false, 0,
         "KrWarning: testGetShape : getting 'height' is not implemented yet.\n"},
        {"radius", true, krGEsfInt32, "KrWarning: testSetShape : wrong data type for 'radius'.\n"},
        {"radiuss", true, krGEsfFloat,
         "KrWarning: krGFsetNodeFieldNamedWithString : undefined field 'radiuss'.\n"},
    };
    KrSFVec3f value{7, 8, 9};
    for (const Case& c : cases) {
        // Getter outputs start non-zero so the test shows a refused get writes 0 and nullptr.
        int dataType = -1;
        void* got = &value;
        int result = c.set
                         ? krGFsetNodeFieldNamedWithString(&shape.head, c.field, c.dataType, &value)
                         : krGFgetNodeFieldNamedWithString(&shape.head, c.field, &dataType, &got);
        EXPECT_EQ(result, -1) << c.field;
        EXPECT_EQ(capture.take(), c.warning);
        if (!c.set) {
            EXPECT_EQ(dataType, 0) << c.field;
            EXPECT_EQ(got, nullptr) << c.field;
        }
    }
    // No refused call wrote a member or fired the change hook.
    EXPECT_EQ(shape.radius, 0);
    EXPECT_EQ(changes, 0);
}

// A set copies the value in and fires the change hook once; a get returns the data type and a
// pointer into the shape itself.
TEST_F(FieldTableTest, GettersPointIntoTheNodesOwnStorage) {
    KrSFFloat radius = 2.5;
    ASSERT_EQ(krGFsetNodeField(&shape.head, nullptr, krGEfieldRadius, krGEsfFloat, &radius), 0);
    EXPECT_EQ(shape.radius, 2.5);
    EXPECT_EQ(changes, 1);

    int dataType = 0;
    void* got = nullptr;
    ASSERT_EQ(krGFgetNodeField(&shape.head, nullptr, krGEfieldRadius, &dataType, &got), 0);
    EXPECT_EQ(dataType, krGEsfFloat);
    EXPECT_EQ(got, &shape.radius);
    // A field that cannot be changed can still be read.
    ASSERT_EQ(krGFgetNodeField(&shape.head, nullptr, krGEfieldSize, &dataType, &got), 0);
    EXPECT_EQ(got, &shape.size);
}

TEST_F(FieldTableTest, OwnedValuesAreCopiedAndReplaced) {
    // The title is set twice and the caller's buffer changed afterwards; only "second" remains, so
    // each set copies the text.
    std::string title = "first";
    ASSERT_EQ(krGFsetNodeFieldNamedWithString(&shape.head, "title", krGEsfString, title.data()), 0);
    title = "second";
    ASSERT_EQ(krGFsetNodeFieldNamedWithString(&shape.head, "title", krGEsfString, title.data()), 0);
    title[0] = 'S';
    int dataType = 0;
    void* got = nullptr;
    ASSERT_EQ(krGFgetNodeFieldNamedWithString(&shape.head, "title", &dataType, &got), 0);
    EXPECT_EQ(dataType, krGEsfString);
    EXPECT_EQ(got, shape.title);
    EXPECT_STREQ(shape.title, "second");

    KrMFString strings{};
    krGFaddMFString(&strings, krStrdup("one"));
    krGFaddMFString(&strings, krStrdup("two"));
    ASSERT_EQ(krGFsetNodeFieldNamedWithString(&shape.head, "string", krGEmfString, &strings), 0);
    // The source list is cleared after the set, yet the field keeps both strings, so they were
    // copied.
    krGFclearMFString(&strings);
    ASSERT_EQ(shape.strings.count, 2);
    EXPECT_STREQ(shape.strings.array[1], "two");
    // An empty list empties the field.
    ASSERT_EQ(krGFsetNodeFieldNamedWithString(&shape.head, "string", krGEmfString, &strings), 0);
    EXPECT_EQ(shape.strings.count, 0);

    uint32_t pixels[2] = {1, 2};
    KrSFImage image{2, 1, 1, pixels};
    ASSERT_EQ(krGFsetNodeFieldNamedWithString(&shape.head, "image", krGEsfImage, &image), 0);
    ASSERT_EQ(krGFsetNodeFieldNamedWithString(&shape.head, "image", krGEsfImage, &image), 0);
    // Pixels live in the node's own storage, even after the same image is set twice.
    EXPECT_NE(shape.image.pixels, pixels);
    EXPECT_EQ(shape.image.pixels[1], 2u);
}

// --- Deferred settings --------------------------------------------------------

// Records each applied setting; the first one queues another.
int applyAndQueueOnce(KrNode* node, int fieldKind, int dataType, void* value) {
    seen.kinds.push_back(fieldKind);
    // Only the x value is logged, as an integer.
    if (dataType == krGEsfVec3f)
        seen.log += std::to_string(static_cast<int>(static_cast<KrSFVec3f*>(value)->x));
    if (dataType == krGEsfString)
        seen.log += static_cast<char*>(value);
    // Only the first applied setting queues "scale"; the expected log shows it is applied in the
    // same processing pass.
    if (seen.kinds.size() == 1) {
        KrSFVec3f scale{5, 5, 5};
        krGFqueueSettingNodeFieldNamedWithString(node, "scale", krGEsfVec3f, &scale);
    }
    return 0;
}

TEST_F(NodeHeadTest, QueuedSettingsApplyInOrderAndEmptyTheQueue) {
    standIn(krGETransform, {applyAndQueueOnce, nullptr});
    KrWorld world{};
    KrNode& target = node("T");
    // The queue belongs to the world, reached through the node.
    target.world = &world;

    KrSFVec3f translation{1, 2, 3};
    KrSFFloat speed = 1;
    KrMFFloat keys{};
    krGFinitMFFloat(&keys, 2);
    std::string title = "name";
    const struct {
        const char* field;
        int dataType;
        void* value;
    } settings[] = {
        {"translation", krGEsfVec3f, &translation},
        {"sped", krGEsfFloat, &speed},
        {"key", krGEmfFloat, &keys},
        {"title", krGEsfString, title.data()},
    };
    // The misspelled "sped" is queued with 0 too; names are checked only when settings are
    // applied.
    for (const auto& setting : settings)
        EXPECT_EQ(krGFqueueSettingNodeFieldNamedWithString(&target, setting.field, setting.dataType,
                                                           setting.value),
                  0);
    // The queue holds copies: what the caller changes afterwards is not applied.
    translation.x = 9;
    title[0] = 'g';
    krGFclearMFFloat(&keys);

    // The failing "sped" makes the pass return -1, but the settings after it are still applied.
    EXPECT_EQ(krGFprocessSettingNodeFieldNamedWithString(&world), -1);
    // Four kinds: "sped" never reaches the setter, and the last entry is the "scale" queued during
    // processing.
    EXPECT_EQ(seen.kinds, (std::vector<int>{138, 70, 132, 109}));
    // "1" and "name" are the queued copies, not the later 9 and "game"; "5" is the queued scale.
    EXPECT_EQ(seen.log, "1name5");
    EXPECT_EQ(capture.text(),
              "KrWarning: krGFsetNodeFieldNamedWithString : undefined field 'sped'.\n");
    EXPECT_EQ(world.fieldSettingQueue, nullptr);
}

// --- Enumeration ----------------------------------------------------------------

TEST_F(NodeHeadTest, EnumerationWalksOneKindAndStartsAgainAfterTheEnd) {
    // Each node kind keeps its own enumeration position in the world.
    KrWorld world{};
    KrNode& first = node("1", krGETimeSensor);
    KrNode& second = node("2", krGETimeSensor);
    slAppend(&world.timeSensorNodes, &first);
    slAppend(&world.timeSensorNodes, &second);

    EXPECT_EQ(krGFenumerateNode(&world, krGETimeSensor), &first);
    // Other kinds, and empty lists, leave the enumeration where it was.
    EXPECT_EQ(krGFenumerateNode(&world, krGETransform), nullptr);
    EXPECT_EQ(krGFenumerateNode(&world, krGEScript), nullptr);
    EXPECT_EQ(krGFenumerateNode(&world, krGETimeSensor), &second);
    // After the last node, nullptr marks the end and the next call starts again at the head.
    EXPECT_EQ(krGFenumerateNode(&world, krGETimeSensor), nullptr);
    EXPECT_EQ(krGFenumerateNode(&world, krGETimeSensor), &first);
    slDeleteList(&world.timeSensorNodes, nullptr);
}

TEST_F(NodeHeadTest, EnumerationForgetsWhatIsDeleted) {
    KrWorld world{};
    KrNode& first = node("1", krGEBackground);
    KrNode& second = node("2", krGEBackground);
    slAppend(&world.backgroundNodes, &first);
    slAppend(&world.backgroundNodes, &second);
    EXPECT_EQ(krGFenumerateNode(&world, krGEBackground), &first);

    // The world is cleared and filled again: the enumeration starts afresh
    // instead of following a node that is gone.
    krGFclearFieldSettingQueue(&world);
    slDeleteList(&world.backgroundNodes, nullptr);
    slAppend(&world.backgroundNodes, &second);
    EXPECT_EQ(krGFenumerateNode(&world, krGEBackground), &second);

    // After the node last returned is cleared, enumeration starts from the list head, which is
    // `second` in the list [second, first].
    krGFclearKrNode(&second);
    slAppend(&world.backgroundNodes, &first);
    EXPECT_EQ(krGFenumerateNode(&world, krGEBackground), &second);
    slDeleteList(&world.backgroundNodes, nullptr);
}

// --- Node head ----------------------------------------------------------------------

TEST_F(NodeHeadTest, DeepCopiesOwnTheirTextsAndRoutes) {
    KrNode& source = node("S", krGEGroup);
    // Releases whatever type name init set before a known one is given.
    krFree(source.typeName);
    source.typeName = krStrdup("Group");
    source.comment[1] = krStrdup("DEFNAME");
    source.comment[3] = krStrdup("attributes");
    source.vrmlVersion = 2;
    int entry = 0;
    source.authSource = &entry;
    route(source, node("B"));

    int worldStandIn = 0; // the head never looks into its world
    auto* world = reinterpret_cast<KrWorld*>(&worldStandIn);
    // Type 0 so the copy's type can only come from the source.
    KrNode& copy = node("C", 0);
    copy.world = world;
    // The copy takes type, version and source entry, duplicates texts and the route array, keeps
    // route destinations, and keeps its own world.
    ASSERT_EQ(krGFcopyKrNode(&copy, &source), 0);
    EXPECT_EQ(copy.vrmlType, krGEGroup);
    EXPECT_EQ(copy.vrmlVersion, 2);
    EXPECT_EQ(copy.world, world);
    EXPECT_EQ(copy.authSource, &entry);
    EXPECT_NE(copy.typeName, source.typeName);
    EXPECT_STREQ(copy.typeName, "Group");
    EXPECT_STREQ(copy.comment[1], "DEFNAME");
    EXPECT_EQ(copy.comment[0], nullptr);
    ASSERT_EQ(copy.routes.count, 1);
    EXPECT_NE(copy.routes.route, source.routes.route);
    EXPECT_EQ(copy.routes.route[0].pRefDstObj, &node("B"));

    // Not in `nodes`, so TearDown leaves it alone: it shares the source's texts and routes.
    KrNode shallow{};
    shallow.world = world;
    krGFshallowCopyKrNode(&shallow, &source);
    EXPECT_EQ(shallow.typeName, source.typeName);
    EXPECT_EQ(shallow.routes.route, source.routes.route);
    EXPECT_EQ(shallow.world, world);
}

// The texts a copy replaces are released (the sanitizer build reports a leak
// otherwise), while texts shared with the source after a shallow copy survive.
TEST_F(NodeHeadTest, CopyReleasesTheTextsItReplacesButNotSharedOnes) {
    KrNode& source = node("S", krGEGroup);
    source.typeName = krStrdup("Group");
    source.comment[1] = krStrdup("SOURCE");

    KrNode& target = node("T", krGEGroup);
    // This text is replaced by the copy and must be released by it.
    target.comment[1] = krStrdup("OLD");
    ASSERT_EQ(krGFcopyKrNode(&target, &source), 0);
    EXPECT_STREQ(target.comment[1], "SOURCE");
    EXPECT_NE(target.comment[1], source.comment[1]);

    KrNode shallow{};
    krGFshallowCopyKrNode(&shallow, &source);
    shallow.routes = KrMFRoute{}; // route lists have their own sharing rule
    // Deep copying over pointers shared with the source leaves the source's texts intact and gives
    // the target its own.
    ASSERT_EQ(krGFcopyKrNode(&shallow, &source), 0);
    EXPECT_STREQ(source.comment[1], "SOURCE");
    EXPECT_STREQ(source.typeName, shallow.typeName);
    EXPECT_NE(source.typeName, shallow.typeName);
    // The shallow node now owns its own copies, so it is cleared here.
    krGFclearKrNode(&shallow);
}

TEST_F(NodeHeadTest, ClearingReleasesEverythingAndLeavesTheTrial) {
    KrNode head;
    ASSERT_EQ(krGFinitKrNode(&head, krGEMaterial, "Material"), 0);
    EXPECT_STREQ(head.typeName, "Material");
    head.comment[2] = krStrdup("comment");
    int worldStandIn = 0; // the head never looks into its world
    auto* world = reinterpret_cast<KrWorld*>(&worldStandIn);
    head.world = world;
    // A route back to itself, so clearing must release a route whose destination is the node being
    // cleared.
    route(head, head);
    // While a backup is running, the backed-up fields are linked into the node's backup list.
    Auth_BackUpStart();
    KrSFColor colour{1, 0, 0};
    KrSFFloat shininess = 0.5;
    ASSERT_EQ(krAFbackupNodeField(&head, krGEfieldDiffuseColor, krGEsfColor, &colour), 0);
    ASSERT_EQ(krAFbackupNodeField(&head, krGEfieldShininess, krGEsfFloat, &shininess), 0);
    ASSERT_NE(head.backupList, nullptr);

    // Returns 0 with no warning and resets type, world, type name, routes and backup list.
    EXPECT_EQ(krGFclearKrNode(&head), 0);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(head.vrmlType, 0);
    EXPECT_EQ(head.world, nullptr);
    EXPECT_EQ(head.typeName, nullptr);
    EXPECT_EQ(head.routes.count, 0);
    EXPECT_EQ(head.backupList, nullptr);
    // The cleared node is no longer restored: nothing is written or reported.
    Auth_BackUpStop();
    EXPECT_EQ(capture.text(), "");
}

} // namespace
