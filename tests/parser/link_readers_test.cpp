// WWWInline / Inline, WWWAnchor / Anchor and SpinGroup read into a world:
// the objects they make and the extensions the writer reads back.

#include <string>

#include "base/node_types.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "inline_nodes.h"
#include "readers/spin_anchor_shared_readers.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/names.h"
#include "scene/object_ids.h"
#include "world_reader_fixture.h"
#include "writer_notices.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;
using LinkReaderTest = world_test::WorldReaderTest;

// The getter reports success with 0. Any other result is turned into nullptr.
KrWWWInline* inlineOf(KrObj* object) {
    KrWWWInline* link = nullptr;
    return krGFgetKrWWWInlineInKrObjExtension(object, &link) == 0 ? link : nullptr;
}

// Same convention as inlineOf, for the anchor record.
KrWWWAnchor* anchorOf(KrObj* object) {
    KrWWWAnchor* anchor = nullptr;
    return krGFgetKrWWWAnchorInKrObjExtension(object, &anchor) == 0 ? anchor : nullptr;
}

// A null url means the record must hold no URL-cache entry at all.
struct InlineCase {
    const char* what;
    std::string text;
    const char* url; // null: no URL-cache entry
    KrSFVec3f size;
    KrSFVec3f center;
};

// Without a box, VRML 1.0 gives zeros, while a VRML 2.0 Inline defaults bboxSize to -1 -1 -1. The
// reads in this loop add to the same fixture's top objects, just as the four objects of the
// name-table test below show, so each case checks the last top object.
TEST_F(LinkReaderTest, InlineObjectCarriesItsUrlAndBox) {
    const InlineCase cases[] = {
        {"VRML 1.0 name and box", std::string(kVrml1) +
                                      "WWWInline { name \"c.wrl\" bboxSize 1 2 3 "
                                      "bboxCenter 4 5 6 }\n",
         "c.wrl", {1, 2, 3}, {4, 5, 6}},
        {"VRML 1.0 without box", std::string(kVrml1) + "WWWInline { name \"c.wrl\" }\n", "c.wrl",
         {0, 0, 0}, {0, 0, 0}},
        {"VRML 2.0 url", std::string(kVrml2) + "Inline { url \"d.wrl\" }\n", "d.wrl",
         {-1, -1, -1}, {0, 0, 0}},
        {"no url", std::string(kVrml1) + "WWWInline { }\n", nullptr, {0, 0, 0}, {0, 0, 0}},
    };
    for (const InlineCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.text), 0) << capture.text();
        const std::vector<KrObj*> objects = tops();
        ASSERT_FALSE(objects.empty());
        KrObj* object = objects.back();
        EXPECT_EQ(object->head.vrmlType, krGEInline);
        KrWWWInline* link = inlineOf(object);
        ASSERT_NE(link, nullptr);
        // The record holds a URL-cache handle rather than a string, so the text is fetched back
        // with krGetUrl before it is compared.
        if (c.url == nullptr)
            EXPECT_EQ(link->name, nullptr);
        else if (link->name == nullptr)
            ADD_FAILURE() << "no URL-cache entry";
        else
            EXPECT_STREQ(krGetUrl(link->name), c.url);
        EXPECT_EQ(link->bboxSize.x, c.size.x);
        EXPECT_EQ(link->bboxSize.y, c.size.y);
        EXPECT_EQ(link->bboxSize.z, c.size.z);
        EXPECT_EQ(link->bboxCenter.z, c.center.z);
        // The inline file's own names get their table when it is read.
        EXPECT_EQ(link->nameTable, nullptr);
    }
}

// The Inline's own DEF-name table must not swallow the names the main file
// gives after it.
TEST_F(LinkReaderTest, NamesAfterAnInlineStayInTheMainFilesTable) {
    // The first read makes the current name table. Its pointer is kept so the test can show that
    // reading the inlines does not switch to another table.
    ASSERT_EQ(read(std::string(kVrml2) + "DEF Before Group { }\n"), 0) << capture.text();
    KrNodeNameTable* mainTable = krGFgetCurrentNodeNameTable();
    ASSERT_NE(mainTable, nullptr);
    ASSERT_EQ(read(std::string(kVrml2) +
                   "Inline { url \"c.wrl\" }\nDEF After Group { }\nInline { url \"d.wrl\" }\n"),
              0)
        << capture.text();
    const std::vector<KrObj*> objects = tops();
    // The four objects are: Before from the first read, then the two Inline objects with the After
    // group between them.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(krGFgetCurrentNodeNameTable(), mainTable);
    EXPECT_EQ(krGFlookupNodeName("After"), &objects[2]->head);
    EXPECT_EQ(krGFlookupNodeName("Before"), &objects[0]->head);
}

// krPFclrWWWInline resets the numbering, so serials start at 1 again after it. Deleting records
// does not reset the numbering, and once the last record is deleted the record list head is null.
TEST(InlineSerial, RecordsAreNumberedFromOneEachReading) {
    krPFclrWWWInline();
    auto* first = static_cast<VpWWWInline*>(krPFnewWWWInline());
    auto* second = static_cast<VpWWWInline*>(krPFnewWWWInline());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->serial, 1);
    EXPECT_EQ(second->serial, 2);
    krPFdelWWWInline(first);
    krPFdelWWWInline(second);
    krPFclrWWWInline();
    auto* again = static_cast<VpWWWInline*>(krPFnewWWWInline());
    EXPECT_EQ(again->serial, 1);
    krPFdelWWWInline(again);
    EXPECT_EQ(krPFgetHeadVpNodeListWWWInline(), nullptr);
}

TEST_F(LinkReaderTest, SpinGroupKeepsItsSpinAndChildrenAndTellsTheWriter) {
    // The Live3D flag is reset before the read and again after it, so the bit this test checks
    // does not carry over into other tests.
    krPF1to2dumpInitLive3D();
    ASSERT_EQ(read(std::string(kVrml1) +
                   "SpinGroup { rotation 0 1 0 0.5 Cube { } }\n"
                   "SpinGroup { rotation 1 0 0 -2 local FALSE }\n"),
              0)
        << capture.text();
    const std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), (std::vector<int>{krGESpinGroup, krGESpinGroup}));
    EXPECT_EQ(types(children(objects[0])), std::vector<int>{krGECube});
    const auto* spin =
        static_cast<const KrSpinGroup*>(krGetObjExtension(objects[0], krSpinGroupNode));
    ASSERT_NE(spin, nullptr);
    // local defaults to 1 when it is not given, and local FALSE stores 0. The Cube inside the
    // first SpinGroup becomes its only child.
    EXPECT_EQ(spin->rotation.y, 1);
    EXPECT_EQ(spin->rotation.angle, 0.5);
    EXPECT_EQ(spin->local, 1);
    const auto* other =
        static_cast<const KrSpinGroup*>(krGetObjExtension(objects[1], krSpinGroupNode));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->rotation.angle, -2);
    EXPECT_EQ(other->local, 0);
    // Reading a SpinGroup sets the low bit of the Live3D flag.
    EXPECT_EQ(krPF1to2dumpGetLive3D() & 1, 1);
    krPF1to2dumpInitLive3D();
}

// map defaults to "NONE". A missing description may be stored as null or as an empty string; both
// are accepted.
TEST_F(LinkReaderTest, AnchorCarriesItsUrlDescriptionAndMap) {
    struct Case {
        std::string text;
        const char* url;
        const char* description;
        const char* map;
    } cases[] = {
        {std::string(kVrml1) + "WWWAnchor { name \"next.wrl\" description \"Next\" Cube { } }\n",
         "next.wrl", "Next", "NONE"},
        {std::string(kVrml1) + "WWWAnchor { map POINT Cube { } }\n", nullptr, nullptr, "POINT"},
        {std::string(kVrml2) + "Anchor { url \"b.wrl\" children [ Group { } ] }\n", "b.wrl",
         nullptr, "NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(read(c.text), 0) << capture.text();
        const std::vector<KrObj*> objects = tops();
        ASSERT_FALSE(objects.empty());
        KrObj* object = objects.back();
        EXPECT_EQ(object->head.vrmlType, krGEAnchor);
        EXPECT_EQ(children(object).size(), 1u);
        KrWWWAnchor* anchor = anchorOf(object);
        ASSERT_NE(anchor, nullptr);
        if (c.url == nullptr)
            EXPECT_EQ(anchor->name, nullptr);
        else if (anchor->name == nullptr)
            ADD_FAILURE() << "no URL-cache entry";
        else
            EXPECT_STREQ(krGetUrl(anchor->name), c.url);
        // The description check allows either form, because the reader may store a missing
        // description as null or as an empty string.
        if (c.description == nullptr)
            EXPECT_TRUE(anchor->description == nullptr || anchor->description[0] == '\0');
        else
            EXPECT_STREQ(anchor->description, c.description);
        EXPECT_STREQ(anchor->map, c.map);
    }
}

// A map keyword outside the known set makes the read fail, and the notice names the keyword.
TEST_F(LinkReaderTest, AnchorWithAnUnknownMapKeywordIsRefused) {
    EXPECT_NE(read(std::string(kVrml1) + "WWWAnchor { map EVERYWHERE }\n"), 0);
    EXPECT_NE(capture.text().find("Unknown 'EVERYWHERE' map type."), std::string::npos)
        << capture.text();
}

// A shared node's transformNode becomes a top object with the next id of the
// shared-node numbering; without a transformNode there is nothing to bind.
TEST_F(LinkReaderTest, SharedNodeGivesItsTransformObjectASharedNodeId) {
    // The counter is set up so that the first shared-node id is -10000. Each transformNode then
    // takes the next id in file order, giving -10000 and -9999, and krGetObj finds an object by
    // that id.
    ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    ASSERT_EQ(read(std::string(kVrml2) +
                   "Kavo_BindSharedNode { transformNode DEF T Transform { } }\n"
                   "Kavo_BindSharedNode { transformNode Group { } }\n"),
              0)
        << capture.text();
    const std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), (std::vector<int>{krGETransform, krGEGroup}));
    EXPECT_EQ(objects[0]->id, -10000);
    EXPECT_EQ(objects[1]->id, -9999);
    EXPECT_EQ(krGetObj(world, -10000), objects[0]);
}

// A shared node with no transformNode adds no object and does not fail the read, so only the Group
// becomes a top object.
TEST_F(LinkReaderTest, SharedNodeWithoutTransformNodeOnlyWarns) {
    ASSERT_EQ(read(std::string(kVrml2) + "Kavo_BindSharedNode { }\nGroup { }\n"), 0)
        << capture.text();
    EXPECT_EQ(types(tops()), std::vector<int>{krGEGroup});
}

} // namespace
