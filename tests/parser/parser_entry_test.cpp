/*
 * Tests the entry points that read a VRML file from a URL-cache entry into a world, under a parent
 * object, or in search of a camera. SetUp swaps in test readers with krPFreplaceNodeReader:
 * kObjectReader makes one scene object per record, and kFailingReader makes traversal of a Sphere
 * return -1. entryFor writes each text to a temp file and wraps it in a KrUrlHash. The tests check
 * top-object order, return codes, and that failed reads restore the outer file name and URL entry.
 * Reports are collected by KrDiagnosticCapture. TearDown undoes the readers, stacks and version
 * type and removes the files.
 */
#include "parser_entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "host/messages.h"
#include "host/url_cache.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"

namespace {

// Per-node data made and released by the test readers; nothing reads it.
struct TraversedData {
    int unused;
};

void* createData() {
    return new TraversedData{};
}
void destroyData(void* data) {
    delete static_cast<TraversedData*>(data);
}
// Accepts every field value. searchNothing finds no field, which gives the unknown-field report in
// the ReadingFails row.
int setNothing(VpNodeList*, VpFieldList*, void*) {
    return 0;
}
int searchNothing(VpFieldList*) {
    return -1;
}

// Builds one scene object per record in the parser's world.
int traverseIntoObject(VpNodeList* record) {
    // Stepping to next rather than past the subtree makes traversal visit every record, children
    // included.
    record->nextAfterSubtree = record->next;
    // A failed object creation ends the traversal with its code.
    if (int result = krNewKrObj(krPFgetKrWorld(), &record->obj, 0); result != 0)
        return result;
    // Kept so topTypes can tell which node made each object.
    record->obj->head.vrmlType = record->type;
    return 0;
}

// Steps like traverseIntoObject but fails, so in TraversalFails only the Cube before the Sphere
// becomes an object.
int traverseFails(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    return -1;
}

// An Info node that names a motion file on its first reading only.
int infoReadings = 0;
// The slot owns the string it is handed, on -11 as on success.
int setInfo(VpNodeList*, VpFieldList*, void* value) {
    krFree(value);
    // Counts across the whole test, so infoReadings must be reset before each use. Only the first
    // reading returns -11.
    return ++infoReadings == 1 ? -11 : 0;
}
// One sfString field named "string", then a terminating row.
constexpr VpFieldInfo kInfoFields[] = {{2, krGEsfString, krGEfieldString, "string"}, {0, 0, 0, ""}};
int searchInfo(VpFieldList* field) {
    return krPFsearchFieldInfo(kInfoFields, field);
}
// Gives the Info node data, set and search hooks but no traversal hook, so it makes no scene
// object.
constexpr VpNodeReader kKinemationInfoReader = {
    createData, destroyData, setInfo, searchInfo, nullptr, nullptr, nullptr, nullptr, nullptr};

constexpr VpNodeReader kObjectReader = {
    createData, destroyData, setNothing, searchNothing, traverseIntoObject,
    nullptr,    nullptr,     nullptr,    nullptr};
constexpr VpNodeReader kFailingReader = {createData,    destroyData,   setNothing,
                                         searchNothing, traverseFails, nullptr,
                                         nullptr,       nullptr,       nullptr};

class ParserEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sets up the message table whose texts the expected reports contain.
        krGFinitMessageTable();
        krPFreplaceNodeReader(krGECube, &kObjectReader);
        krPFreplaceNodeReader(krGESeparator, &kObjectReader);
        krPFreplaceNodeReader(krGESphere, &kFailingReader);
        // Cleared here and in TearDown so no test inherits a version type from another file's
        // header.
        krPFclearVRMLVersionType();
        world = krNewWorld(nullptr);
        ASSERT_NE(world, nullptr);
        krSetCurrentWorld(world);
    }

    void TearDown() override {
        krDeleteWorld(world);
        krSetCurrentWorld(nullptr);
        // Every type replaced in SetUp is reset with nullptr. Tests that replace other types reset
        // them themselves.
        krPFreplaceNodeReader(krGECube, nullptr);
        krPFreplaceNodeReader(krGESeparator, nullptr);
        krPFreplaceNodeReader(krGESphere, nullptr);
        krPFdelFileName();
        krPFdelKrUrlHash();
        krPFclearVRMLVersionType();
        // The error_code overload keeps a file already removed by a test from throwing.
        for (const std::string& path : paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    // An entry whose local file holds the text.
    KrUrlHash* entryFor(const std::string& content) {
        // The process id and the running count of files keep the names apart.
        std::string path =
            std::filesystem::temp_directory_path() / ("entry_test_" + std::to_string(::getpid()) +
                                                      "_" + std::to_string(paths.size()) + ".wrl");
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before any read.
        std::ofstream(path, std::ios::binary) << content;
        paths.push_back(path);
        // Held by unique_ptr so the KrUrlHash pointers into name stay valid when the vector grows.
        entries.push_back(std::make_unique<Entry>(path));
        return &entries.back()->entry;
    }

    // Reads the world's top-object list in the order it is linked.
    std::vector<int> topTypes() const {
        std::vector<int> types;
        for (krTopObjList* cell = world->topObjects; cell != nullptr; cell = cell->next)
            types.push_back(cell->obj->head.vrmlType);
        return types;
    }

    struct Entry {
        explicit Entry(const std::string& path) : name(path) {
            // url, abs_url and local_filename all point at the one path string.
            entry.url = name.data();
            entry.abs_url = name.data();
            entry.local_filename = name.data();
            entry.mime_type = 14;
        }
        std::string name;
        KrUrlHash entry{};
    };

    KrWorld* world = nullptr;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<Entry>> entries;
    KrDiagnosticCapture capture;
};

TEST_F(ParserEntryTest, TopLevelNodesBecomeTopObjectsInFileOrder) {
    KrUrlHash* first = entryFor("#VRML V1.0 ascii\nCube { }\nSeparator { Cube { } }\n");
    KrUrlHash* second = entryFor("#VRML V1.0 ascii\nSeparator { }\n");
    ASSERT_EQ(krPFinWorldVRML(first, world, 1), 0) << capture.text();
    ASSERT_EQ(krPFinWorldVRML(second, world, 1), 0) << capture.text();
    // The stand-in traverses every record on its own, so the Separator's child
    // is a top object as well.
    EXPECT_EQ(topTypes(), (std::vector<int>{krGECube, krGESeparator, krGECube, krGESeparator}));
    // After a successful read the file-name and URL stacks are empty again.
    EXPECT_EQ(std::string(krPFgetFileName()), "");
    EXPECT_EQ(krPFgetKrUrlHash(), nullptr);
    EXPECT_EQ(capture.text(), "");
}

// One way a read can fail: its file text, the return code, the top-object types it leaves, and how
// the report starts.
struct FailureCase {
    const char* name;
    std::string content;
    int result;
    std::vector<int> topTypes;
    std::string reportStart;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class EntryFailureTest : public ParserEntryTest,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EntryFailureTest, IsReturnedAndReleasesPerFileState) {
    // An outer file name and URL entry, which a failed read must leave on top again.
    krPFaddFileName("main.wrl");
    KrUrlHash* outer = entryFor("");
    ASSERT_EQ(krPFaddKrUrlHash(outer), 0);
    KrUrlHash* entry = entryFor(GetParam().content);

    EXPECT_EQ(krPFinWorldVRML(entry, world, 1), GetParam().result);
    EXPECT_EQ(topTypes(), GetParam().topTypes);
    EXPECT_EQ(std::string(krPFgetFileName()), "main.wrl");
    EXPECT_EQ(krPFgetKrUrlHash(), outer);
    // No record list is left behind.
    EXPECT_EQ(krPFgetHeadVpNodeListVRML(), nullptr);
    EXPECT_TRUE(capture.text().starts_with(GetParam().reportStart)) << capture.text();
}

// ReadingFails returns -13 with no objects, though the first Cube was read. TraversalFails keeps
// only the Cube made before the Sphere and reports nothing. A file with no header returns -1.
INSTANTIATE_TEST_SUITE_P(
    Readings, EntryFailureTest,
    ::testing::Values(
        FailureCase{"ReadingFails",
                    "#VRML V1.0 ascii\nCube { }\nCube { bogus 1 }\n",
                    -13,
                    {},
                    "KrMessage: line 3:Unknown 'bogus' field name in 'Cube' node.\n"
                    "VRML file: "},
        FailureCase{"TraversalFails",
                    "#VRML V1.0 ascii\nCube { }\nSphere { }\nCube { }\n",
                    -1,
                    {krGECube},
                    ""},
        FailureCase{"NoHeader", "Cube { }\n", -1, {}, "KrMessage: Can't analyze VRML file.\n"}));

TEST_F(ParserEntryTest, MissingLocalFileReadsNothing) {
    KrUrlHash* entry = entryFor("");
    // The entry now names a missing file. Both entry points return -1 and leave no stack entry or
    // object.
    std::filesystem::remove(paths.back());
    EXPECT_EQ(krPFinWorldVRML(entry, world, 1), -1);
    EXPECT_EQ(krPFinitVRML(entry, world), -1);
    EXPECT_EQ(krPFgetKrUrlHash(), nullptr);
    EXPECT_EQ(std::string(krPFgetFileName()), "");
    EXPECT_EQ(world->topObjects, nullptr);
}

TEST_F(ParserEntryTest, ReadingUnderObjectAddsChildren) {
    KrObj* parent = nullptr;
    ASSERT_EQ(krNewKrObj(world, &parent, 0), 0);
    // The parent is made a top object so the check below can show that reading under it adds no
    // others.
    ASSERT_EQ(krMakeItTopObj(parent, "p.wrl"), 0);
    KrObj* first = nullptr;
    ASSERT_EQ(
        krPFaddToKrObjVRML(entryFor("#VRML V1.0 ascii\nSeparator { }\nCube { }\n"), parent, &first),
        0)
        << capture.text();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->head.vrmlType, krGESeparator);
    // Both nodes of the file become children of the parent. first is the Separator, the first of
    // them.
    EXPECT_EQ(parent->childCount, 2);
    EXPECT_EQ(topTypes().size(), 1u);
}

// A host whose errors do not end it gets the figure's failure back.
TEST_F(ParserEntryTest, FailedKinemationLoadReadsFileAsOrdinaryWorld) {
    // Errors are turned off for the read and back on after it. The expected warnings show that the
    // motion file fails for want of a URL cache, and the read still succeeds.
    krOffFlags(KR_FLAG_ERROR);
    krPFreplaceNodeReader(krGEInfo, &kKinemationInfoReader);
    infoReadings = 0;
    krPFaddFileName("main.wrl");
    KrUrlHash* entry = entryFor("#VRML V1.0 ascii\nDEF Kinemation Info { string \"m.txt\" }\n"
                                "Cube { }\n");
    EXPECT_EQ(krPFinWorldVRML(entry, world, 1), 0) << capture.text();
    krPFreplaceNodeReader(krGEInfo, nullptr);
    krOnFlags(KR_FLAG_ERROR);
    // Read for the switch, as the figure's model, then as an ordinary world
    // once the motion file cannot be had (this world keeps no URL cache).
    EXPECT_EQ(infoReadings, 3);
    // The Info node makes no object, so only the Cube is a top object.
    EXPECT_EQ(topTypes(), std::vector<int>{krGECube});
    EXPECT_EQ(std::string(krPFgetFileName()), "main.wrl");
    EXPECT_EQ(krPFgetKrUrlHash(), nullptr);
    EXPECT_EQ(capture.text(), "KrWarning: krNewUrlHashEntry: URL or pHashtable is NULL\n"
                              "KrWarning: parseKinVRML:krKinNew( ) failed.\n");
}

TEST_F(ParserEntryTest, CameraSearchFindsSwitchBeforeCamera) {
    // Set only for this test and reset right after the call.
    krPFreplaceNodeReader(krGESwitch, &kObjectReader);
    krPFreplaceNodeReader(krGEPerspectiveCamera, &kObjectReader);
    // The first file leaves one top object, so the camera file's objects start at
    // topObjects->next.
    ASSERT_EQ(krPFinWorldVRML(entryFor("#VRML V1.0 ascii\nCube { }\n"), world, 0), 0);
    KrObj* camera = nullptr;
    krTopObjList* first = krPFinCameraVRML(
        world, entryFor("#VRML V1.0 ascii\nCube { }\nSwitch { }\nPerspectiveCamera { }\n"),
        &camera);
    krPFreplaceNodeReader(krGESwitch, nullptr);
    krPFreplaceNodeReader(krGEPerspectiveCamera, nullptr);
    ASSERT_NE(first, nullptr);
    // The returned cell is the first top object this file added.
    EXPECT_EQ(first, world->topObjects->next);
    ASSERT_NE(camera, nullptr);
    // camera gets the Switch, which comes before the PerspectiveCamera.
    EXPECT_EQ(camera->head.vrmlType, krGESwitch);
}

TEST_F(ParserEntryTest, FrozenUrlStackIgnoresPushAndPop) {
    KrUrlHash* a = entryFor("");
    KrUrlHash* b = entryFor("");
    // Control leaves a as the only entry, and later add and pop calls do not change it. Control
    // with nullptr empties the stack, and adding nullptr fails with -1.
    ASSERT_EQ(krPFcontrolKrUrlHash(a), 0);
    EXPECT_EQ(krPFaddKrUrlHash(b), 0);
    EXPECT_EQ(krPFgetKrUrlHash(), a);
    EXPECT_EQ(krPFpopKrUrlHash(), 0);
    EXPECT_EQ(krPFgetKrUrlHash(), a);
    EXPECT_EQ(krPFcontrolKrUrlHash(nullptr), 0);
    EXPECT_EQ(krPFgetKrUrlHash(), nullptr);
    EXPECT_EQ(krPFaddKrUrlHash(nullptr), -1);
}

} // namespace
