/*
 * Tests the stack of DEF-name tables: which record a name finds as scopes are pushed, popped,
 * pushed again and deleted, how duplicate, empty and missing names are handled, and how a record's
 * entries leave. Tests use records that carry only a node head with a name, and a fixture that
 * frees every table it made. Large and forced-hash cases check that growth and collisions keep
 * entries apart. A second fixture builds a tree of named scene objects to test absolute, relative
 * and recursive lookup by dotted path. A last test checks that deleting an object while an inner
 * scope is current removes its name entry.
 */
#include "scene/names.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/text_hash.h"
#include "nodes/node_head.h"
#include "scene/object.h"
#include "scene/scene_state.h"
#include "scene/world.h"

namespace {

// A record with a DEF name and nothing else: tables only look at the head.
struct NamedRecord {
    // The name lives in comment[1] of the head as a krStrdup copy, which the destructor frees with
    // krFree. A null name leaves the slot null, which is how the tests make unnamed records.
    explicit NamedRecord(const char* name) { head.comment[1] = name ? krStrdup(name) : nullptr; }
    ~NamedRecord() { krFree(head.comment[1]); }
    KrNode head{};
};

// Every test starts and ends without a current table; tables it made are freed.
class NameTableTest : public ::testing::Test {
  protected:
    // Each test starts with no current table.
    void SetUp() override {
        krResetFlags();
        resetSceneState();
    }
    void TearDown() override {
        // The scene state is reset first. Only then is each table pushed through push() deleted.
        resetSceneState();
        for (KrNodeNameTable* table : made) {
            krGFdeleteNodeNameTable(table);
        }
    }
    // Pushes a fresh table, makes it current and records it in made so TearDown frees it.
    KrNodeNameTable* push() {
        EXPECT_EQ(krGFpushNodeNameTable(), 0);
        made.push_back(krGFgetCurrentNodeNameTable());
        return made.back();
    }

    std::vector<KrNodeNameTable*> made;
    KrDiagnosticCapture capture;
};

TEST_F(NameTableTest, ScopesPushedAndPoppedDecideWhatIsFound) {
    NamedRecord outerDoor("door"), innerDoor("door"), lamp("lamp");
    KrNodeNameTable* outer = push();
    ASSERT_EQ(krGFregisterNodeName(&outerDoor.head), 0);
    ASSERT_EQ(krGFregisterNodeName(&lamp.head), 0);
    KrNodeNameTable* inner = push();
    ASSERT_EQ(krGFregisterNodeName(&innerDoor.head), 0);

    // Each step runs its action and then checks the current table and what "door" and "lamp"
    // resolve to. Lamp is found only while outer is current, because the inner table hides the
    // outer one rather than falling back to it.
    struct Step {
        const char* what;
        void (*action)(KrNodeNameTable* outer, KrNodeNameTable* inner);
        KrNodeNameTable* current; // filled below
        KrNode* door;
        KrNode* lampFound;
    };
    const auto nothing = [](KrNodeNameTable*, KrNodeNameTable*) {};
    const auto pop = [](KrNodeNameTable*, KrNodeNameTable*) { krGFpopNodeNameTable(); };
    // krGFpushNameTable pushes a table that already exists, where krGFpushNodeNameTable makes a
    // new one.
    const auto pushInner = [](KrNodeNameTable*, KrNodeNameTable* in) { krGFpushNameTable(in); };
    Step steps[] = {
        {"inner scope shadows and hides the outer one", nothing, inner, &innerDoor.head, nullptr},
        {"popping shows the outer scope again", pop, outer, &outerDoor.head, &lamp.head},
        {"a kept table pushed again is visible again", pushInner, inner, &innerDoor.head, nullptr},
        {"and pops back to where it was pushed", pop, outer, &outerDoor.head, &lamp.head},
    };
    for (const Step& step : steps) {
        step.action(outer, inner);
        EXPECT_EQ(krGFgetCurrentNodeNameTable(), step.current) << step.what;
        EXPECT_EQ(krGFlookupNodeName("door"), step.door) << step.what;
        EXPECT_EQ(krGFlookupNodeName("lamp"), step.lampFound) << step.what;
    }

    // Popping outer leaves no table. A lookup then finds nothing and warns, and a further pop
    // fails with −1. Together they give exactly the two captured warnings.
    ASSERT_EQ(krGFpopNodeNameTable(), 0);
    EXPECT_EQ(krGFlookupNodeName("door"), nullptr);
    EXPECT_EQ(krGFpopNodeNameTable(), -1);
    EXPECT_EQ(capture.text(), "KrWarning: krGFlookupNodeName : there is no name table to use.\n"
                              "KrWarning: krGFpopNodeNameTable: no local table\n");
}

TEST_F(NameTableTest, RegistrationResults) {
    NamedRecord first("box"), second("box"), empty(""), unnamed(nullptr);
    push();
    struct Case {
        const char* what;
        KrNode* record;
        int result;
    };
    // Only the duplicate fails. Empty and null names report success but enter nothing, so looking
    // up "" still finds nothing afterwards.
    const Case cases[] = {
        {"a new name", &first.head, 0},
        {"the same name again keeps the first", &second.head, -1},
        {"an empty name is not entered", &empty.head, 0},
        {"no name is not entered", &unnamed.head, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(krGFregisterNodeName(c.record), c.result) << c.what;
    }
    EXPECT_EQ(krGFlookupNodeName("box"), &first.head);
    EXPECT_EQ(krGFlookupNodeName(""), nullptr);
}

TEST_F(NameTableTest, RegisteringWithoutATablePushesOne) {
    NamedRecord record("tree");
    // With no current table, registering creates and pushes one. The test adds it to made so
    // TearDown frees it.
    EXPECT_EQ(krGFregisterNodeName(&record.head), 0);
    ASSERT_NE(krGFgetCurrentNodeNameTable(), nullptr);
    made.push_back(krGFgetCurrentNodeNameTable());
    EXPECT_EQ(krGFlookupNodeName("tree"), &record.head);
}

TEST_F(NameTableTest, UnregisteringRemovesOnlyTheRecordsOwnEntry) {
    NamedRecord kept("wall"), refused("wall"), moved("floor");
    KrNodeNameTable* outer = push();
    ASSERT_EQ(krGFregisterNodeName(&kept.head), 0);
    ASSERT_EQ(krGFregisterNodeName(&refused.head), -1);
    ASSERT_EQ(krGFregisterNodeName(&moved.head), 0);
    push();

    // Both leave while an inner scope is current.
    EXPECT_EQ(krGFunregisterNodeName(&refused.head), 0);
    EXPECT_EQ(krGFunregisterNodeName(&moved.head), 0);
    krGFpopNodeNameTable();
    ASSERT_EQ(krGFgetCurrentNodeNameTable(), outer);
    EXPECT_EQ(krGFlookupNodeName("wall"), &kept.head) << "another record's entry stays";
    EXPECT_EQ(krGFlookupNodeName("floor"), nullptr) << "no entry left behind in the outer scope";

    // The name is free again for a new record.
    EXPECT_EQ(krGFregisterNodeName(&moved.head), 0);
    EXPECT_EQ(krGFlookupNodeName("floor"), &moved.head);
}

// Enough records that the registrations grow several times over and share
// their neighbourhoods; records named in two scopes, renamed after entering,
// and scopes deleted in between all leave exactly their own entries.
TEST_F(NameTableTest, ManyRecordsComeAndGoInAnyOrder) {
    // Every record is registered in outer, and each multiple of 3 also in inner. Each multiple of
    // 5 is then renamed after entry, and the even ones are unregistered once while inner is
    // current.
    constexpr int kCount = 3000;
    std::vector<std::unique_ptr<NamedRecord>> records;
    for (int i = 0; i < kCount; ++i)
        records.push_back(
            std::make_unique<NamedRecord>(std::string("r").append(std::to_string(i)).c_str()));
    auto name = [](int i) { return std::string("r").append(std::to_string(i)); };
    KrNodeNameTable* outer = push();
    for (auto& record : records)
        ASSERT_EQ(krGFregisterNodeName(&record->head), 0);
    KrNodeNameTable* inner = push();
    for (int i = 0; i < kCount; i += 3)
        ASSERT_EQ(krGFregisterNodeName(&records[i]->head), 0);
    for (int i = 0; i < kCount; i += 5) {
        krFree(records[i]->head.comment[1]);
        records[i]->head.comment[1] = krStrdup("renamed");
    }

    for (int i = 0; i < kCount; i += 2)
        EXPECT_EQ(krGFunregisterNodeName(&records[i]->head), 0);
    for (int i = 0; i < kCount; ++i) {
        // Worked cases: r6 was in both scopes and is gone from both after one unregister. r10 is
        // gone even though it was renamed after entering. r3 is found in inner and in outer. r1 is
        // found only after the pop, since inner hides outer.
        KrNode* left = i % 2 == 1 ? &records[i]->head : nullptr;
        EXPECT_EQ(krGFlookupNodeName(name(i).c_str()), i % 3 == 0 ? left : nullptr) << i;
        // Each check pops to outer and then pushes inner back, so the next record is checked from
        // the same two scopes.
        krGFpopNodeNameTable();
        EXPECT_EQ(krGFlookupNodeName(name(i).c_str()), left) << i;
        krGFpushNameTable(inner);
    }

    // Deleting the current inner table makes outer current again. inner is dropped from made so
    // TearDown does not delete it a second time.
    krGFdeleteNodeNameTable(inner);
    std::erase(made, inner);
    ASSERT_EQ(krGFgetCurrentNodeNameTable(), outer);
    for (int i = 1; i < kCount; i += 2)
        EXPECT_EQ(krGFunregisterNodeName(&records[i]->head), 0);
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(krGFlookupNodeName(name(i).c_str()), nullptr) << i;
    // Renaming happened after registration, so "renamed" was never entered in any table.
    EXPECT_EQ(krGFlookupNodeName("renamed"), nullptr);
}

TEST_F(NameTableTest, UnregisteringWithoutAnyTableWarns) {
    NamedRecord record("roof"), unnamed(nullptr);
    // A record without a name returns 0 with no warning. A named record with no table returns −1
    // and prints one warning.
    EXPECT_EQ(krGFunregisterNodeName(&unnamed.head), 0);
    EXPECT_EQ(krGFunregisterNodeName(&record.head), -1);
    EXPECT_EQ(capture.text(),
              "KrWarning: krGFunregisterNodeName : there is no name table to use.\n");
}

TEST_F(NameTableTest, DeletingATableUnderTheCurrentOneKeepsTheStackWhole) {
    NamedRecord door("door");
    KrNodeNameTable* outer = push();
    ASSERT_EQ(krGFregisterNodeName(&door.head), 0);
    // Pushed directly rather than through push(), because the test deletes this table itself.
    ASSERT_EQ(krGFpushNodeNameTable(), 0);
    KrNodeNameTable* middle = krGFgetCurrentNodeNameTable();
    KrNodeNameTable* inner = push();
    // Deleting a table in the middle of the stack leaves inner current. The next pop goes straight
    // to outer, whose "door" entry is intact.
    krGFdeleteNodeNameTable(middle);
    EXPECT_EQ(krGFgetCurrentNodeNameTable(), inner);
    ASSERT_EQ(krGFpopNodeNameTable(), 0);
    EXPECT_EQ(krGFgetCurrentNodeNameTable(), outer);
    EXPECT_EQ(krGFlookupNodeName("door"), &door.head);
}

TEST_F(NameTableTest, EnumerationListsEveryNameOnceThenStartsOver) {
    push();
    std::vector<std::string> names = {"a", std::string(40, 'x'), "c"};
    std::vector<std::unique_ptr<NamedRecord>> records;
    for (const std::string& name : names) {
        records.push_back(std::make_unique<NamedRecord>(name.c_str()));
        ASSERT_EQ(krGFregisterNodeName(&records.back()->head), 0);
    }
    // The name array is built once. Enumeration then returns each name until it gives null, and
    // the second round checks that it starts again from the beginning. A multiset is used so a
    // name given twice would show up.
    ASSERT_EQ(krGFconstructNodeNameArray(), 0);
    for (int round = 0; round < 2; ++round) {
        std::multiset<std::string> seen;
        while (const char* name = krGFenumerateNodeName()) {
            seen.insert(name);
        }
        EXPECT_EQ(seen, std::multiset<std::string>(names.begin(), names.end())) << round;
    }
}

// Gives every string the same hash value, so all names land in one chain of collisions.
std::uint64_t everyNameCollides(std::string_view) {
    return 5;
}

// A file of many DEF names that all share one hash value: the table grows
// past its buckets while they are entered, and every name is found,
// refused a second time, and taken back on its own.
TEST_F(NameTableTest, NamesForcedToCollideAreFoundAndTakenBack) {
    // Every name hashes to 5 while this object is in force.
    FixedTextHashForTesting colliding(everyNameCollides);
    push();
    constexpr int kCount = 1200;
    std::vector<std::unique_ptr<NamedRecord>> records;
    for (int i = 0; i < kCount; ++i) {
        records.push_back(std::make_unique<NamedRecord>(("Part" + std::to_string(i)).c_str()));
        ASSERT_EQ(krGFregisterNodeName(&records.back()->head), 0) << i;
    }
    NamedRecord again("Part7");
    // Part7 is refused as a duplicate even among 1200 colliding names. Then the even entries are
    // taken out, and each odd entry must still be found through the shared hash.
    EXPECT_EQ(krGFregisterNodeName(&again.head), -1);
    for (int i = 0; i < kCount; i += 2)
        EXPECT_EQ(krGFunregisterNodeName(&records[i]->head), 0);
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "Part" + std::to_string(i);
        EXPECT_EQ(krGFlookupNodeName(name.c_str()), i % 2 == 0 ? nullptr : &records[i]->head)
            << name;
    }
    // A removed name can be registered again, and none of these steps may print a warning.
    ASSERT_EQ(krGFregisterNodeName(&records[0]->head), 0);
    EXPECT_EQ(krGFlookupNodeName("Part0"), &records[0]->head);
    EXPECT_EQ(capture.text(), "");
}

// --- Objects by name ------------------------------------------------------------

class ObjectNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///names.wrl");
        ASSERT_NE(world, nullptr);
        krSetCurrentWorld(world);
        // house { hall { lamp } roof }  garden { lamp }  house { other }
        house = top("house");
        hall = child(house, "hall");
        hallLamp = child(hall, "lamp");
        roof = child(house, "roof");
        garden = top("garden");
        gardenLamp = child(garden, "lamp");
        secondHouse = top("house");
        child(secondHouse, "other");
        shed = child(garden, nullptr);
        tool = child(garden, "tool");
        toolBox = child(tool, "box");
    }
    void TearDown() override {
        krSetCurrentWorld(nullptr);
        EXPECT_EQ(krDeleteWorld(world), 0);
    }
    // A null name leaves the object unnamed, so no path or search can match it.
    KrObj* make(const char* name) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        if (name) {
            krNameObject(obj, name);
        }
        return obj;
    }
    KrObj* top(const char* name) {
        KrObj* obj = make(name);
        EXPECT_EQ(krMakeItTopObj(obj, "names.wrl"), 0);
        return obj;
    }
    KrObj* child(KrObj* parent, const char* name) {
        KrObj* obj = make(name);
        EXPECT_EQ(krAddChild(parent, obj), 0);
        return obj;
    }

    KrWorld* world = nullptr;
    KrObj *house, *hall, *hallLamp, *roof, *garden, *gardenLamp, *secondHouse, *shed, *tool,
        *toolBox;
};

TEST_F(ObjectNameTest, AbsolutePathsStartAtTheFirstTopObjectOfThatName) {
    struct Case {
        const char* path;
        KrObj* found;
    };
    // A path is split at dots, and each part must name a child of the object before it. Unlike the
    // empty part inside "house..roof", a leading dot finds nothing, and a name that is not a top
    // object ("hall", "shed") fails.
    const Case cases[] = {
        {"house", house},
        {"house.hall", hall},
        {"house.hall.lamp", hallLamp},
        {"house.roof", roof},
        {"garden.lamp", gardenLamp},
        {"house..roof", roof},    // empty components are passed over
        {"house.lamp", nullptr},  // only children, not deeper objects
        {"house.other", nullptr}, // the second "house" is never reached
        {"house.hall.lamp.x", nullptr},
        {"shed", nullptr},
        {"hall", nullptr},
        {".house", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(krGetObjByName(c.path), c.found) << (c.path ? c.path : "(null)");
    }
}

TEST_F(ObjectNameTest, RelativePathsStartAtTheGivenObject) {
    struct Case {
        KrObj* start;
        const char* path;
        KrObj* found;
    };
    // An empty path returns the start object itself. Paths go only into children, so a sibling
    // ("garden") or the start's own name ("lamp" from hallLamp) is not found.
    const Case cases[] = {
        {house, "hall.lamp", hallLamp}, {house, "roof", roof},         {house, "", house},
        {hall, "lamp", hallLamp},       {garden, "tool.box", toolBox}, {house, "garden", nullptr},
        {hallLamp, "lamp", nullptr},    {house, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(krGetRelativeObjByName(c.start, c.path), c.found) << (c.path ? c.path : "(null)");
    }
}

TEST_F(ObjectNameTest, RecursiveSearchCoversTheSubtreeOrTheLaterSiblings) {
    struct Case {
        const char* what;
        KrObj* start;
        const char* name;
        KrObj* found;
    };
    // From gardenLamp the search goes through its later siblings shed and tool and into tool's
    // subtree, which finds box. From tool the earlier sibling lamp is never reached.
    const Case cases[] = {
        {"a group finds itself", house, "house", house},
        {"a group searches depth first", house, "lamp", hallLamp},
        {"a group does not look at its siblings", hall, "roof", nullptr},
        {"a childless object finds itself", roof, "roof", roof},
        {"then the subtrees of later siblings", gardenLamp, "box", toolBox},
        {"but not earlier siblings", tool, "lamp", nullptr},
        {"an unnamed object is never matched", shed, "tool", tool},
        {"nothing by that name", garden, "cellar", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(krGetRelativeObjByNameRecursive(c.start, c.name), c.found) << c.what;
    }
}

TEST(ObjectNameDeletionTest, DeletingAnObjectWhileAnInnerScopeIsCurrentLeavesNoEntry) {
    krResetFlags();
    // The object is registered in a root table pushed before the world exists, so its entry lives
    // in that table.
    ASSERT_EQ(krGFpushNodeNameTable(), 0);
    KrNodeNameTable* root = krGFgetCurrentNodeNameTable();
    KrWorld* world = krNewWorld("file:///delete.wrl");
    ASSERT_NE(world, nullptr);
    KrObj* obj = nullptr;
    ASSERT_EQ(krNewKrObj(world, &obj, 0), 0);
    krNameObject(obj, "gone");
    ASSERT_EQ(krGFregisterNodeName(&obj->head), 0);
    ASSERT_EQ(krMakeItTopObj(obj, "delete.wrl"), 0);

    ASSERT_EQ(krGFpushNodeNameTable(), 0);
    KrNodeNameTable* inner = krGFgetCurrentNodeNameTable();
    // The object is deleted while a different, inner table is current. The lookup after the pop
    // checks that the entry in root was still removed.
    EXPECT_EQ(krDeleteKrObj(obj), 0);
    krGFpopNodeNameTable();
    EXPECT_EQ(krGFlookupNodeName("gone"), nullptr);

    EXPECT_EQ(krDeleteWorld(world), 0);
    // The world goes first, then the tables from inner outwards, after which no table is current.
    krGFdeleteNodeNameTable(inner);
    krGFdeleteNodeNameTable(root);
    EXPECT_EQ(krGFgetCurrentNodeNameTable(), nullptr);
}

} // namespace
