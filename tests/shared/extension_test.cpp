/*
 * Tests the extension records that hang off an object: registering, finding and deleting one
 * record per id; copying an object that carries every kind of record; the named, typed values held
 * under krObjectValue; the debug dump; and the authoring record. SetUp makes a new object without
 * a type name, and TearDown deletes it, so anything a test leaves registered is released there.
 * Records come from krMalloc, the same allocator the test's krFree belongs to. Diagnostics are
 * captured, and KrFatalTrap turns a fatal error into a KrFatalExit exception that the test can
 * catch.
 */
#include "scene/extension.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "scene/object.h"
#include "scene/object_dump.h"

namespace {

// Gets raw storage of the record's size. No constructor runs, so each test sets every field it
// later reads.
template <typename Record> Record* newRecord() {
    return static_cast<Record*>(krMalloc(sizeof(Record)));
}

int32_t* newInt(int32_t value) {
    auto* block = newRecord<int32_t>();
    *block = value;
    return block;
}

class ExtensionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Flags are reset on both sides of every test, because RefusedValuesAreErrors switches
        // KR_FLAG_ERROR off and on again.
        krResetFlags();
        // No type name: the object copy is about extensions, not the head.
        obj = krGFnewKrObj(0, nullptr);
        ASSERT_NE(obj, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(krGFdeleteKrObj(obj), 0);
        krResetFlags();
    }

    KrObj* obj = nullptr;
    // Holds the diagnostic text printed during a test. take is called to drop earlier text, so
    // text then shows only what followed.
    KrDiagnosticCapture capture;
};

// A second record under an id already present is refused with -1, and a null target is refused
// too. Cells keep registration order. Deleting an absent or already deleted id returns -1.
TEST_F(ExtensionTest, RegistrationKeepsOneCellPerIdInOrder) {
    int32_t* first = newInt(1);
    int32_t* second = newInt(2);
    struct Case {
        KrObj* target;
        KrObjExtensionID id;
        void* data;
        int result;
    };
    const Case cases[] = {
        {obj, krSwitchWhichChild, first, 0},
        {obj, krKinemationBody, &capture, 0},
        {obj, krSwitchWhichChild, second, -1},
        {nullptr, krSwitchWhichChild, second, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(krRegisterObjExtension(c.target, c.id, c.data), c.result) << c.id;
    }
    // second was refused, so the test still owns it and frees it itself.
    krFree(second);
    EXPECT_EQ(krGetObjExtension(obj, krSwitchWhichChild), first);
    EXPECT_EQ(krGetObjExtension(obj, krLODNode), nullptr);
    EXPECT_EQ(krGetObjExtension(nullptr, krLODNode), nullptr);
    ASSERT_NE(obj->extensions, nullptr);
    EXPECT_EQ(obj->extensions->id, krSwitchWhichChild);
    EXPECT_EQ(obj->extensions->next->id, krKinemationBody);

    EXPECT_EQ(krDeleteObjExtension(obj, krLODNode), -1);
    EXPECT_EQ(krDeleteObjExtension(obj, krSwitchWhichChild), 0); // frees the int
    EXPECT_EQ(krDeleteObjExtension(obj, krKinemationBody), 0);   // borrowed: left alone
    EXPECT_EQ(obj->extensions, nullptr);
    EXPECT_EQ(krDeleteObjExtension(obj, krKinemationBody), -1);
}

// One object carrying every kind of extension, its copy, and both deleted:
// under the sanitizers a shared block freed twice, or a block nobody frees,
// fails the test.
TEST_F(ExtensionTest, CopiesOwnTheirRecordsAndBorrowedOnesStayShared) {
    // The Collision record owns its proxy tree, as the parser leaves it: the
    // proxy names the Collision object as parent but is not its child.
    KrObj* proxy = krGFnewKrObj(0, nullptr);
    // The proxy gets one child of its own, so the copy test can see that the whole tree is copied
    // and not only its root. Setting parent by hand leaves the proxy outside obj's child list.
    ASSERT_EQ(krAddChild(proxy, krGFnewKrObj(0, nullptr)), 0);
    proxy->parent = obj;
    int kinemationBody = 0;
    int renderBox = 0;

    auto* lod = newRecord<KrLOD>();
    krGFinitMFFloat(&lod->range, 2);
    lod->range.array[0] = 10;
    lod->range.array[1] = 20;
    lod->center = {1, 2, 3};
    auto* script = newRecord<KrScript>();
    script->procedure = krStrdup("spin()");
    script->scriptType = 1;
    auto* faceSet = newRecord<KrExtIndexedFaceSet>();
    krGFinitMFVec3f(&faceSet->vertices, 1);
    faceSet->vertices.array[0] = {4, 5, 6};
    faceSet->creaseAngle = 0.5;
    faceSet->ccw = 1;
    auto* collision = newRecord<KrExtCollision>();
    collision->bboxSize = {-1, -1, -1};
    collision->proxy = proxy;
    auto* transform = newRecord<KrExtTransform>();
    transform->bboxSize = {2, 2, 2};
    auto* spin = newRecord<KrSpinGroup>();
    spin->rotation = {0, 1, 0, 0.5};
    spin->local = 1;
    auto* anchor = newRecord<KrWWWAnchor>();
    anchor->description = krStrdup("door");
    krGFinitMFString(&anchor->parameter, 1);
    anchor->parameter.array[0] = krStrdup("target=_top");
    auto* inlined = newRecord<KrWWWInline>();
    inlined->bboxCenter = {7, 8, 9};
    auto* auth = newRecord<KrAuthInfo>();
    auto* billboard = newRecord<KrExtBillboard>();
    billboard->axisOfRotation = {0, 1, 0};

    struct Case {
        KrObjExtensionID id;
        void* data;
        bool copied;    // the copy has this extension
        bool ownRecord; // ... in a record of its own
    };
    // Per the table, the kinemation body pointer is shared with the copy, the render bounding box
    // is not carried over, and every other id gets a record of its own.
    const Case cases[] = {
        {krKinemationBody, &kinemationBody, true, false},
        {krRenderBoundingBox, &renderBox, false, false},
        {krSwitchWhichChild, newInt(-1), true, true},
        {krAuthInfoId, auth, true, true},
        {krScriptNode, script, true, true},
        {krLODNode, lod, true, true},
        {krWWWInlineNode, inlined, true, true},
        {krWWWAnchorNode, anchor, true, true},
        {krIndexedFaceSetNode, faceSet, true, true},
        {krGEextBillboard, billboard, true, true},
        {krGEextCollision, collision, true, true},
        {krGEextTransform, transform, true, true},
        {krSpinGroupNode, spin, true, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(krRegisterObjExtension(obj, c.id, c.data), 0) << c.id;
    }
    // A named value is added too, so the copy's value list can be checked.
    ASSERT_NE(krNewObjValueFromObj(obj, krObjValueString, "mood", "calm", 1), nullptr);

    KrObj* copy = krGFnewCopyKrObj(obj);
    ASSERT_NE(copy, nullptr);
    // Exactly one warning is expected, for the shared kinemation body.
    EXPECT_EQ(capture.take(),
              "KrWarning: allocAndCopyKrObjExtensions: simply copying krKinemationBody. OK?\n");
    for (const Case& c : cases) {
        void* copied = krGetObjExtension(copy, c.id);
        EXPECT_EQ(copied != nullptr, c.copied) << c.id;
        if (copied) {
            // For each copied id, the copy's pointer differs from the source's exactly when the
            // table marks the record as the copy's own.
            EXPECT_EQ(copied != c.data, c.ownRecord) << c.id;
        }
    }
    // Deep where it matters: blocks inside the records are the copy's own.
    const auto* lodCopy = static_cast<KrLOD*>(krGetObjExtension(copy, krLODNode));
    ASSERT_EQ(lodCopy->range.count, 2);
    EXPECT_NE(lodCopy->range.array, lod->range.array);
    EXPECT_EQ(lodCopy->range.array[1], 20);
    EXPECT_EQ(lodCopy->center.z, 3);
    const auto* scriptCopy = static_cast<KrScript*>(krGetObjExtension(copy, krScriptNode));
    EXPECT_STREQ(scriptCopy->procedure, "spin()");
    EXPECT_NE(scriptCopy->procedure, script->procedure);
    const auto* faceSetCopy =
        static_cast<KrExtIndexedFaceSet*>(krGetObjExtension(copy, krIndexedFaceSetNode));
    EXPECT_NE(faceSetCopy->vertices.array, faceSet->vertices.array);
    EXPECT_EQ(faceSetCopy->vertices.array[0].y, 5);
    EXPECT_EQ(faceSetCopy->ccw, 1);
    const auto* anchorCopy = static_cast<KrWWWAnchor*>(krGetObjExtension(copy, krWWWAnchorNode));
    EXPECT_STREQ(anchorCopy->description, "door");
    EXPECT_NE(anchorCopy->description, anchor->description);
    EXPECT_NE(anchorCopy->parameter.array[0], anchor->parameter.array[0]);
    const auto* collisionCopy =
        static_cast<KrExtCollision*>(krGetObjExtension(copy, krGEextCollision));
    ASSERT_NE(collisionCopy->proxy, nullptr);
    EXPECT_NE(collisionCopy->proxy, proxy);
    // The copied proxy names the copy as its parent, just as the source proxy names obj.
    EXPECT_EQ(collisionCopy->proxy->parent, copy);
    ASSERT_EQ(collisionCopy->proxy->childCount, 1);
    EXPECT_NE(collisionCopy->proxy->firstChild->obj, proxy->firstChild->obj);
    EXPECT_EQ(static_cast<KrSpinGroup*>(krGetObjExtension(copy, krSpinGroupNode))->local, 1);
    EXPECT_EQ(*static_cast<int32_t*>(krGetObjExtension(copy, krSwitchWhichChild)), -1);
    EXPECT_STREQ(krGetObjValue(copy, krObjValueString, "mood"), "calm");

    // A value changed on the copy stays the copy's.
    ASSERT_NE(krSetObjValue(copy, krObjValueString, "mood", "stormy"), nullptr);
    // The source still reads "calm", so the two objects do not share a value list.
    EXPECT_STREQ(krGetObjValue(obj, krObjValueString, "mood"), "calm");

    // Each object frees its own proxy tree (the source's in TearDown).
    EXPECT_EQ(krGFdeleteKrObj(copy), 0);
    // Deleting the copy must print nothing.
    EXPECT_EQ(capture.text(), "");
}

// Each record is registered and deleted right away, and lookup then finds nothing. Afterwards,
// clearing the value list works both when a list is present and when it is already gone.
TEST_F(ExtensionTest, DeletingByIdReleasesTheRecord) {
    // Each record holds a block of its own; the sanitizers report any left.
    auto* lod = newRecord<KrLOD>();
    krGFinitMFFloat(&lod->range, 3);
    auto* faceSet = newRecord<KrExtIndexedFaceSet>();
    krGFinitMFVec3f(&faceSet->vertices, 2);
    auto* script = newRecord<KrScript>();
    script->procedure = krStrdup("x");
    auto* anchor = newRecord<KrWWWAnchor>();
    anchor->map = krStrdup("map");
    const struct {
        KrObjExtensionID id;
        void* data;
    } cases[] = {
        {krLODNode, lod},
        {krIndexedFaceSetNode, faceSet},
        {krScriptNode, script},
        {krWWWAnchorNode, anchor},
        {krGEextTransform, newRecord<KrExtTransform>()},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(krRegisterObjExtension(obj, c.id, c.data), 0) << c.id;
        EXPECT_EQ(krDeleteObjExtension(obj, c.id), 0) << c.id;
        EXPECT_EQ(krGetObjExtension(obj, c.id), nullptr) << c.id;
    }
    ASSERT_NE(krNewObjValueFromObj(obj, krObjValueInt, "n", "1", 1), nullptr);
    EXPECT_EQ(krDelObjValueListFormObj(obj), 0);
    EXPECT_EQ(krGetObjExtension(obj, krObjectValue), nullptr);
    // A second clear, with no list left, still returns 0.
    EXPECT_EQ(krDelObjValueListFormObj(obj), 0);
}

// Each text is converted to its type and shown back. "  -7 apples" gives -7, since leading spaces
// are skipped and reading stops at the first non-digit. "apples" gives 0. A double is shown with
// six decimals, and an empty string stays empty.
TEST_F(ExtensionTest, ValuesReadBackInTheirTypesText) {
    struct Case {
        int type;
        const char* name;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {krObjValueDouble, "ratio", "2.5", "2.500000"},
        {krObjValueInt, "count", "42", "42"},
        {krObjValueInt, "lead", "  -7 apples", "-7"},
        {krObjValueInt, "none", "apples", "0"},
        {krObjValueLong, "wide", "2147483647", "2147483647"},
        {krObjValueString, "label", "hello", "hello"},
        {krObjValueString, "blank", "", ""},
    };
    for (const Case& c : cases) {
        const char* made = krNewObjValueFromObj(obj, c.type, c.name, c.text, 1);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_STREQ(made, c.shown) << c.name;
    }
    for (const Case& c : cases) {
        EXPECT_STREQ(krGetObjValue(obj, c.type, c.name), c.shown) << c.name;
    }
    // A value is found by its name and its type together.
    EXPECT_EQ(krGetObjValue(obj, krObjValueString, "count"), nullptr);
}

// "fixed" is made with 0 as the final argument, unlike the other values, and afterwards it can be
// neither remade nor set. A string of kKrObjValueStringMax characters is accepted, and one
// character more is refused. Setting an absent name fails. With the error flag off, each failure
// returns null.
TEST_F(ExtensionTest, RefusedValuesAreErrors) {
    krOffFlags(KR_FLAG_ERROR); // keep going after each error to see the results
    const std::string longest(kKrObjValueStringMax, 's');
    const std::string tooLong(kKrObjValueStringMax + 1, 's');
    ASSERT_NE(krNewObjValueFromObj(obj, krObjValueString, "fixed", "old", 0), nullptr);

    EXPECT_NE(krNewObjValueFromObj(obj, krObjValueString, "long", longest.c_str(), 1), nullptr);
    EXPECT_EQ(krObjValueStr2Ptr(krObjValueString, tooLong.c_str()), nullptr);
    // 4294967296 is 2 to the 32nd power and does not fit in 32 bits. It must be refused rather
    // than turned into a small number.
    EXPECT_EQ(krObjValueStr2Ptr(krObjValueInt, "4294967296"), nullptr) << "no silent wrap";
    EXPECT_EQ(krNewObjValueFromObj(obj, krObjValueString, "fixed", "again", 1), nullptr);
    EXPECT_EQ(krSetObjValue(obj, krObjValueString, "fixed", "new"), nullptr);
    EXPECT_EQ(krSetObjValue(obj, krObjValueString, "absent", "new"), nullptr);
    EXPECT_STREQ(krGetObjValue(obj, krObjValueString, "fixed"), "old");

    // With the error flag on, the first of them ends the process.
    krOnFlags(KR_FLAG_ERROR);
    // The trap stays active until the end of the test, so each fatal call below throws instead of
    // ending the run.
    KrFatalTrap trap;
    capture.take();
    EXPECT_THROW(krSetObjValue(obj, krObjValueString, "fixed", "new"), KrFatalExit);
    EXPECT_EQ(capture.text(), "KrError: _krSetObjValue:[fixed] permision denied.\n");
    capture.take();
    EXPECT_THROW(krObjValueStr2Ptr(krObjValueString, tooLong.c_str()), KrFatalExit);
    EXPECT_EQ(capture.text(), "KrError: _krObjValueStr2Ptr: string variable length too long.\n");
}

// Deleting "b" from a, b, c makes it no longer found. Adding "b" again with the same type reuses
// that cell: the list still has three cells, and the second one now holds 9.
TEST_F(ExtensionTest, ADeletedValueCellIsReusedWhenNotLast) {
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_NE(krNewObjValueFromObj(obj, krObjValueInt, name, "1", 1), nullptr);
    }
    auto* list = static_cast<KrObjValue*>(krGetObjExtension(obj, krObjectValue));
    KrObjValue* second = list->next;
    EXPECT_EQ(krSetDelObjValue(obj, krObjValueInt, "b"), 0);
    EXPECT_EQ(krGetObjValue(obj, krObjValueInt, "b"), nullptr);

    EXPECT_STREQ(krNewObjValueFromObj(obj, krObjValueInt, "b", "9", 1), "9");
    EXPECT_EQ(list->next, second) << "the deleted cell took the new value";
    EXPECT_EQ(second->next->next, nullptr) << "no cell was added";
    EXPECT_STREQ(krGetObjValue(obj, krObjValueInt, "b"), "9");
}

// Entries are dumped in registration order. krSwitchWhichChild shows its int. The value list is a
// header with one line per value: the string prints "name : value", while the int prints
// "unsupported value type!!!". The transform record prints "undefined extension type!!!".
TEST_F(ExtensionTest, TheDebugDumpNamesEachExtension) {
    ASSERT_EQ(krRegisterObjExtension(obj, krSwitchWhichChild, newInt(3)), 0);
    ASSERT_NE(krNewObjValueFromObj(obj, krObjValueString, "colour", "red", 1), nullptr);
    ASSERT_NE(krNewObjValueFromObj(obj, krObjValueInt, "size", "2", 1), nullptr);
    ASSERT_EQ(krRegisterObjExtension(obj, krGEextTransform, newRecord<KrExtTransform>()), 0);
    std::string text;
    appendExtensionDump(text, obj);
    EXPECT_EQ(text, "  krSwitchWhichChild = 3\n"
                    "  krObjectValue:\n"
                    "    colour : red\n"
                    "    unsupported value type!!!\n"
                    "  undefined extension type!!!\n");
}

} // namespace

namespace {

TEST_F(ExtensionTest, TheAuthoringRecordIsSetOnceAndReadBack) {
    unsigned long line = 7;
    // The pointer is set only so that its clearing can be seen; it is compared and never followed.
    KrUrlHash* entry = reinterpret_cast<KrUrlHash*>(&line);
    EXPECT_EQ(krGetKrAuthInfoInKrObjExtension(obj, &line, &entry), -1);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(entry, nullptr);

    KrUrlHash file{};
    ASSERT_EQ(krSetKrAuthInfoInKrObjExtension(obj, 42, &file), 0);
    ASSERT_EQ(krGetKrAuthInfoInKrObjExtension(obj, &line, &entry), 0);
    EXPECT_EQ(line, 42u);
    EXPECT_EQ(entry, &file);

    // A second record, or one without its file, is an error that ends the run.
    KrFatalTrap trap;
    capture.take();
    EXPECT_THROW(krSetKrAuthInfoInKrObjExtension(obj, 43, &file), KrFatalExit);
    EXPECT_EQ(capture.text(),
              "KrError: krSetKrAuthInfoInKrObjExtension: krRegisterObjExtension() failed.\n");
    capture.take();
    EXPECT_THROW(krSetKrAuthInfoInKrObjExtension(obj, 43, nullptr), KrFatalExit);
    EXPECT_EQ(capture.text(), "KrError: krSetKrAuthInfoInKrObjExtension: Invalid argument.\n");
    ASSERT_EQ(krGetKrAuthInfoInKrObjExtension(obj, &line, &entry), 0);
    EXPECT_EQ(line, 42u) << "the first record stays";
}

} // namespace
