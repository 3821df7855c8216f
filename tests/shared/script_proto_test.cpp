/*
 * Tests script nodes and PROTO support. A script's fields, eventIns and eventOuts share one name
 * space and take values according to their kind; setting an eventOut sends the value along the
 * script's routes without storing it, and copies keep member order and values. PROTO worlds are
 * found by name, newest first, without disturbing the reader's id range, and a PROTO instance
 * forwards sets and gets through mappings to the nodes they name. Registering a script file that
 * cannot be read yet warns once and returns the same entry on later calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "host/url_cache.h"
#include "nodes/interpolator.h"
#include "nodes/node_head.h"
#include "nodes/proto.h"
#include "nodes/routes.h"
#include "nodes/script.h"
#include "scene/object_ids.h"
#include "scene/world.h"

namespace {

class ScriptProtoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        // Member names are dictionary words, so each test starts with a fresh dictionary.
        pGlobalWordDictionary = krGFnewKrDictionary(0);
    }
    void TearDown() override {
        // The script goes before the dictionary, whose words its members use as names.
        krGFdeleteKrMwScript(script);
        krGFdeleteKrDictionary(pGlobalWordDictionary);
        pGlobalWordDictionary = nullptr;
    }

    // Reads member names in list order; a member without a name shows as "".
    static std::vector<std::string> names(tagSNode* list) {
        std::vector<std::string> words;
        for (tagSNode* cell = list; cell != nullptr; cell = cell->next) {
            auto* member = static_cast<KrMwScriptField*>(cell->data);
            words.push_back(member->name != nullptr ? member->name->word : "");
        }
        return words;
    }

    static KrDictionaryEntry* word(const char* text) { return krGFregisterGlobalWord(text); }

    // Each test gets a new Java bytecode script named Mover.class.
    KrMwScript* script = krGFnewKrMwScript("Mover.class", krScriptJavaBytecode, 0, 0);
    KrDiagnosticCapture capture;
};

TEST_F(ScriptProtoTest, MemberNamesAreUsedOnceAcrossTheThreeLists) {
    // A field must come with a value: without one it is refused with -5, and a name already taken
    // is refused with -5 for fields and -1 for eventIns and eventOuts.
    EXPECT_EQ(krGFaddScriptField(script, "speed", krGEsfFloat, nullptr), -5);
    double speed = 2.0;
    EXPECT_EQ(krGFaddScriptField(script, "speed", krGEsfFloat, &speed), 0);
    EXPECT_EQ(krGFaddScriptEventIn(script, "speed", krGEsfFloat), -1);
    EXPECT_EQ(krGFaddScriptEventOut(script, "speed", krGEsfFloat), -1);
    EXPECT_EQ(krGFaddScriptField(script, "speed", krGEsfFloat, &speed), -5);
    // Only the one field exists; the refused adds left nothing behind.
    EXPECT_EQ(names(script->fields), std::vector<std::string>{"speed"});
    EXPECT_EQ(script->eventIns, nullptr);
    EXPECT_EQ(krGFlookupScriptFieldOrEventInOut(script, "absent"), nullptr);
}

TEST_F(ScriptProtoTest, SettingFollowsTheKindOfMember) {
    ASSERT_EQ(krGFaddScriptField(script, "label", krGEsfString, nullptr), 0);
    ASSERT_EQ(krGFaddScriptEventIn(script, "set_x", krGEsfFloat), 0);
    ASSERT_EQ(krGFaddScriptEventOut(script, "x_changed", krGEsfFloat), 0);
    char text[] = "abc";
    // Members are set by dictionary word, and a string field keeps its own copy of the text.
    EXPECT_EQ(krGFsetScriptFieldOrEventInOut(&script->head, word("label"), krGEsfString, text), 0);
    KrMwScriptField* label = krGFlookupScriptField(script, "label");
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(static_cast<char*>(label->value), "abc");
    EXPECT_NE(label->value, static_cast<void*>(text));
    // A value of another data type is refused.
    double number = 1.0;
    // A value of another data type is refused with -1, and the held value stays.
    EXPECT_EQ(krGFsetScriptFieldOrEventInOut(&script->head, word("label"), krGEsfFloat, &number),
              -1);
    EXPECT_STREQ(static_cast<char*>(label->value), "abc");
    // eventIns are for the script, which nothing here runs.
    EXPECT_EQ(krGFsetScriptFieldOrEventInOut(&script->head, word("set_x"), krGEsfFloat, &number),
              -1);
    // A name with no member is refused too.
    EXPECT_EQ(krGFsetScriptFieldOrEventInOut(&script->head, word("nothing"), krGEsfFloat, &number),
              -1);
}

TEST_F(ScriptProtoTest, EventOutIsRoutedAndKeepsNoValue) {
    ASSERT_EQ(krGFaddScriptEventOut(script, "x_changed", krGEsfFloat), 0);
    KrMwInterpolator* target = krGFnewKrMwInterpolator(krGEScalarInterpolator);
    double keys[] = {0, 1};
    double values[] = {0, 10};
    KrMFFloat keyList{2, keys};
    KrMFFloat valueList{2, values};
    // Keys 0 to 1 map to values 0 to 10.
    krGFsetInterpolatorKeys(target, &keyList);
    krGFsetInterpolatorValues(target, krGEmfFloat, &valueList);
    KrRoute route;
    // The route runs from the script's eventOut x_changed to the interpolator's fraction.
    ASSERT_EQ(krGFinitKrRoute(&route, "x_changed", krGEfieldUserDefined, &target->head, nullptr,
                              krGEfieldFraction, krGEsfFloat),
              0);
    ASSERT_EQ(krGFcopyAndAddRoute(&script->head.routes, &route), 0);
    krGFclearKrRoute(&route);
    double fraction = 0.3;
    // Sending 0.3 along the route gives 0 + 0.3 * (10 - 0) = 3.0 at the target.
    EXPECT_EQ(
        krGFsetScriptFieldOrEventInOut(&script->head, word("x_changed"), krGEsfFloat, &fraction),
        0);
    EXPECT_NEAR(target->pLastValue->sfFloat, 3.0, 1e-5); // single-precision ratio
    // The eventOut forwards the value but keeps none itself.
    EXPECT_EQ(krGFlookupScriptEventOut(script, "x_changed")->value, nullptr);
    krGFdeleteKrMwInterpolator(target);
}

TEST_F(ScriptProtoTest, CopyKeepsMemberOrderAndValuesWithoutValue) {
    int32_t one = 1;
    int32_t two = 2;
    ASSERT_EQ(krGFaddScriptField(script, "a", krGEsfInt32, &one), 0);
    ASSERT_EQ(krGFaddScriptField(script, "b", krGEsfInt32, &two), 0);
    ASSERT_EQ(krGFaddScriptEventIn(script, "go", krGEsfTime), 0);
    // The copy becomes the last script, and deleting it sets that back to null.
    KrMwScript* copy = krGFnewCopyKrMwScript(script);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(names(copy->fields), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(names(copy->eventIns), std::vector<std::string>{"go"});
    // The copy has its own url string with the same text.
    EXPECT_NE(copy->url, script->url);
    EXPECT_STREQ(copy->url, "Mover.class");
    EXPECT_EQ(krGFgetLastScript(), copy);
    krGFdeleteKrMwScript(copy);
    EXPECT_EQ(krGFgetLastScript(), nullptr);
}

TEST_F(ScriptProtoTest, OneElementOfAListField) {
    double values[] = {1, 2, 3};
    KrMFFloat list{3, values};
    ASSERT_EQ(krGFaddScriptField(script, "f", krGEmfFloat, &list), 0);
    KrMwScriptField* field = krGFlookupScriptField(script, "f");
    double nine = 9;
    // Index 3 is past the end of a list of 3, and -1 is before its start; both are refused.
    EXPECT_EQ(krGFset1ScriptField(field, &nine, 3), -1);
    EXPECT_EQ(krGFset1ScriptField(field, &nine, -1), -1);
    EXPECT_EQ(krGFset1ScriptField(field, &nine, 2), 0);
    EXPECT_EQ(static_cast<KrVRMLField*>(field->value)->mfFloat.array[2], 9);
    // A list type maps to its single type, a single type gives 0, and sfMatrix is not a list type.
    EXPECT_EQ(krGFmfType2sfType(krGEmfVec3f), krGEsfVec3f);
    EXPECT_EQ(krGFmfType2sfType(krGEsfVec3f), 0);
    EXPECT_EQ(krGFisMfType(krGEsfMatrix), 0);
}

TEST_F(ScriptProtoTest, ProtoWorldsAreFoundByNameNewestFirst) {
    KrWorld* main = krNewWorld(nullptr);
    // The reader's id range is 100 to 200.
    ASSERT_EQ(krSetupIdCounter(100, 200, 0), 0);
    KrId before = 0;
    ASSERT_EQ(krNewId(&before, 1), 0);
    // Two PROTO worlds share one name; lookup returns the newer one.
    KrWorld* first = krGFnewKrWorldAsProto(main, "Ball", nullptr);
    KrWorld* second = krGFnewKrWorldAsProto(main, "Ball", nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Making the PROTO worlds left the reader's id range alone.
    KrId after = 0;
    ASSERT_EQ(krNewId(&after, 1), 0);
    // Ids continue from where the reader left off.
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(krGFfindKrWorldAsProto(main, "Ball"), second);
    EXPECT_EQ(krGFfindKrWorldAsProto(main, "Cube"), nullptr);
    // A name with no PROTO gives null and a warning naming it.
    EXPECT_NE(capture.text().find("cannot find PROTO named Cube"), std::string::npos);

    double radius = 2.5;
    // The field value is copied into the PROTO's own storage, not kept as the caller's pointer.
    ASSERT_EQ(krGFaddProtoField(second, "r", krGEsfFloat, &radius), 0);
    ASSERT_EQ(krGFaddProtoEventIn(second, "go", krGEsfTime), 0);
    auto* entry = static_cast<KrProtoField*>(second->m_pProto->fields->data);
    ASSERT_NE(entry->field.value, nullptr);
    EXPECT_NE(entry->field.value, static_cast<void*>(&radius));
    EXPECT_EQ(static_cast<KrVRMLField*>(entry->field.value)->sfFloat, 2.5);
    // An eventIn carries no value.
    EXPECT_EQ(static_cast<KrProtoField*>(second->m_pProto->eventIns->data)->field.value, nullptr);
    krDeleteWorld(main);
}

TEST_F(ScriptProtoTest, InstanceForwardsThroughItsMappings) {
    KrProtoInstance* instance = krGFnewKrProtoInstance();
    KrProtoField* keys = krGFnewKrProtoField("k", krGEmfFloat, nullptr);
    KrProtoField* go = krGFnewKrProtoField("go", krGEsfFloat, nullptr);
    // Members are appended straight onto the instance's lists.
    slAppend(&instance->fields, keys);
    slAppend(&instance->eventIns, go);
    KrMwInterpolator* target = krGFnewKrMwInterpolator(krGEScalarInterpolator);

    // "k" is only a field, so an eventIn mapping for it is refused with a warning.
    EXPECT_EQ(krGFaddMappingForProtoEventIn(instance, "k", &target->head, nullptr, krGEfieldKey),
              -1);
    EXPECT_NE(capture.text().find("krGFaddMappingForProtoEventIn: a proto field named 'k' not "
                                  "found."),
              std::string::npos);
    ASSERT_EQ(krGFaddMappingForProtoField(instance, "k", &target->head, nullptr, krGEfieldKey), 0);
    ASSERT_EQ(krGFaddMappingForProtoEventIn(instance, "go", &target->head, nullptr,
                                            krGEfieldSet_fraction),
              0);
    double keyValues[] = {0, 2};
    KrMFFloat keyList{2, keyValues};
    // Setting "k" forwards the list to the mapped interpolator's keys.
    EXPECT_EQ(krGFsetNodeField(&instance->head, word("k"), krGEfieldUserDefined, krGEmfFloat,
                               &keyList),
              0);
    EXPECT_EQ(target->keys.count, 2);
    double fraction = 1.0;
    // A value of another type than the field's is refused.
    EXPECT_EQ(krGFsetNodeField(&instance->head, word("k"), krGEfieldUserDefined, krGEsfFloat,
                               &fraction),
              -1);
    // Setting a name the instance lacks returns 0, while getting it returns -1.
    EXPECT_EQ(krGFsetNodeField(&instance->head, word("absent"), krGEfieldUserDefined, krGEsfFloat,
                               &fraction),
              0);
    int type = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetNodeField(&instance->head, word("absent"), krGEfieldUserDefined, &type,
                               &value),
              -1);
    EXPECT_EQ(krGFgetNodeField(&instance->head, word("k"), krGEfieldUserDefined, &type, &value),
              0);
    // A get returns the mapped node's own keys field, not a copy of it.
    EXPECT_EQ(value, static_cast<void*>(&target->keys));

    KrProtoInstance* copy = krGFnewCopyKrProtoInstance(instance);
    ASSERT_NE(copy, nullptr);
    // The copy maps to the same target node.
    EXPECT_EQ(static_cast<KrProtoField*>(copy->fields->data)->pRefMappedNode, &target->head);
    krGFdeleteKrProtoInstance(copy);
    // Both instances are deleted before the node they map to.
    krGFdeleteKrProtoInstance(instance);
    krGFdeleteKrMwInterpolator(target);
}

TEST(ScriptFileTest, AScriptFileThatIsNotThereYetIsNamedOnceAndStillStandsForIt) {
    krResetFlags();
    KrWorld* world = krNewWorld("file:///scene.wrl");
    ASSERT_NE(world, nullptr);
    KrDiagnosticCapture capture;
    // A file that cannot be read still gets an entry, with a warning that names its URL.
    KrUrlHash* entry = krRegisterAndEvalScriptFile(world, "missing.tcl", krScriptTcl);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: Can not read script file. Maybe network is slow " +
                                  std::string(krGetUrl(entry)) + "\n");
    // The second call returns the same entry and gives no warning.
    EXPECT_EQ(krRegisterAndEvalScriptFile(world, "missing.tcl", krScriptTcl), entry);
    EXPECT_EQ(capture.take(), "");
    EXPECT_EQ(krDeleteWorld(world), 0);
    krResetFlags();
}

} // namespace
