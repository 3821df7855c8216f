/*
 * Tests how links are attached to a scene object as extensions and read back: inline records,
 * anchor records with a description, map and parameters, and the anchor parameter search. Each
 * test runs in a fresh current world whose main entry is /nowhere/in.wrl, so relative names
 * resolve under /nowhere/. A record is filled with the krGFset calls and attached with the
 * matching InKrObjExtension call. It is then read through krGetUrlNameOfWWW, krGetLocalNameOfWWW
 * and krGetDescriptionOfWWW, while a single capture collects the warnings for the whole test.
 */
#include "host/links.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/messages.h"
#include "host/url_cache.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

class LinksTest : public testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        // The message table is made before any warning can be raised, and TearDown deletes it
        // last.
        krGFinitMessageTable();
        world_ = krNewWorld(nullptr);
        krSetCurrentWorld(world_);
        // krUrlParentMainEntry() resolves relative names against this entry, as the /nowhere/
        // results below show.
        world_->mainEntry = krWwwLoadFile("/nowhere/in.wrl", krUrlParentAbsolute());
        ASSERT_EQ(krNewKrObj(world_, &obj_, 0), 0);
    }
    void TearDown() override {
        krDeleteKrObj(obj_);
        krSetCurrentWorld(nullptr);
        krDeleteWorld(world_);
        krGFdeleteMessageTable();
    }
    KrWorld* world_ = nullptr;
    KrObj* obj_ = nullptr;
    KrDiagnosticCapture capture_;
};

TEST_F(LinksTest, InlineWithoutUrlHasNoName) {
    KrWWWInline record;
    krGFinitKrWWWInline(&record);
    EXPECT_EQ(krGFsetNameKrWWWInline(&record, "", krUrlParentMainEntry()), 0);
    EXPECT_EQ(record.name, nullptr);
    ASSERT_EQ(krGFsetKrWWWInlineInKrObjExtension(obj_, &record), 0);

    const char* name = "unset";
    // Here 9 selects the inline, 10 the anchor, and 11 no extension at all; with an empty URL the
    // lookup returns -1, sets name to null and warns nothing.
    EXPECT_EQ(krGetUrlNameOfWWW(obj_, 9, &name), -1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(capture_.text(), "");
}

TEST_F(LinksTest, InlineOfAMissingFileIsNamedButNotThere) {
    KrWWWInline record;
    krGFinitKrWWWInline(&record);
    ASSERT_EQ(krGFsetNameKrWWWInline(&record, "sub/child.wrl", krUrlParentMainEntry()), 0);
    krGFsetBboxSizeKrWWWInline(&record, 1, 2, 3);
    ASSERT_EQ(krGFsetKrWWWInlineInKrObjExtension(obj_, &record), 0);

    KrWWWInline* attached = nullptr;
    ASSERT_EQ(krGFgetKrWWWInlineInKrObjExtension(obj_, &attached), 0);
    // attached is the object's own copy, yet its name pointer is the same as the record's.
    EXPECT_NE(attached, &record) << "the object holds its own copy";
    EXPECT_EQ(attached->name, record.name);
    EXPECT_EQ(attached->bboxSize.z, 3.0);

    const char* name = nullptr;
    EXPECT_EQ(krGetUrlNameOfWWW(obj_, 9, &name), 0);
    EXPECT_STREQ(name, "/nowhere/sub/child.wrl");
    // The file doesn't exist: the first call returns -8 with a warning, the second returns -8 with
    // no warning, and name is set to null.
    EXPECT_EQ(krGetLocalNameOfWWW(obj_, 9, &name), -8);
    EXPECT_EQ(capture_.take(), "KrWarning: Can't find URL '/nowhere/sub/child.wrl'.\n");
    EXPECT_EQ(krGetLocalNameOfWWW(obj_, 9, &name), -8);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(capture_.take(), "");
}

TEST_F(LinksTest, LinkLookupsRefuseWhatIsNotThere) {
    const char* name = nullptr;
    // Nothing is attached: the invalid id warns by itself, while the anchor id and the description
    // lookup each warn from the anchor getter.
    EXPECT_EQ(krGetUrlNameOfWWW(obj_, 11, &name), -1);
    EXPECT_EQ(krGetLocalNameOfWWW(obj_, 10, &name), -1);
    EXPECT_EQ(krGetDescriptionOfWWW(obj_, &name), -1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(capture_.text(),
              "KrWarning: krGetUrlNameOfWWW: Invalid KrObjExtensionID.\n"
              "KrWarning: krGFgetKrWWWAnchorInKrObjExtension: krGetObjExtension failed.\n"
              "KrWarning: krGFgetKrWWWAnchorInKrObjExtension: krGetObjExtension failed.\n");
}

TEST_F(LinksTest, AnchorExtensionTakesTheStringsOver) {
    KrWWWAnchor record;
    krGFinitKrWWWAnchor(&record);
    ASSERT_EQ(krGFsetNameKrWWWAnchor(&record, "next.wrl", krUrlParentMainEntry()), 0);
    ASSERT_EQ(krGFsetDescriptionKrWWWAnchor(&record, "Next room"), 0);
    ASSERT_EQ(krGFsetMapKrWWWAnchor(&record, "ISMAP"), 0);
    EXPECT_EQ(krGFsetDescriptionKrWWWAnchor(&record, ""), 0);
    EXPECT_STREQ(record.description, "Next room") << "an empty text changes nothing";
    char target[] = "target=frame1";
    // The parameter list holds one string taken from a stack array.
    KrMFString parameters{1, nullptr};
    char* texts[] = {target};
    parameters.array = texts;
    ASSERT_EQ(krGFsetParameterKrWWWAnchor(&record, &parameters), 0);

    // Attaching takes over the description, map and parameters, leaving the record's fields null
    // and its list empty.
    ASSERT_EQ(krGFsetKrWWWAnchorInKrObjExtension(obj_, &record), 0);
    EXPECT_EQ(record.description, nullptr);
    EXPECT_EQ(record.map, nullptr);
    EXPECT_EQ(record.parameter.count, 0);
    // Clearing the caller's record must leave the extension's strings alone.
    krGFclearKrWWWAnchor(&record);

    const char* description = nullptr;
    EXPECT_EQ(krGetDescriptionOfWWW(obj_, &description), 0);
    EXPECT_STREQ(description, "Next room");
    KrWWWAnchor* attached = nullptr;
    ASSERT_EQ(krGFgetKrWWWAnchorInKrObjExtension(obj_, &attached), 0);
    EXPECT_STREQ(attached->map, "ISMAP");
    EXPECT_STREQ(attached->parameter.array[0], "target=frame1");
    EXPECT_STREQ(attached->name->abs_url, "/nowhere/next.wrl");
    EXPECT_EQ(capture_.text(), "");
}

TEST_F(LinksTest, AnchorWhoseUrlCannotBeLoaded) {
    // With no main entry the relative name can't be resolved, so naming returns -1 with a warning
    // and an error.
    world_->mainEntry = nullptr;
    KrWWWAnchor record;
    krGFinitKrWWWAnchor(&record);
    EXPECT_EQ(krGFsetNameKrWWWAnchor(&record, "x.wrl", krUrlParentMainEntry()), -1);
    EXPECT_EQ(capture_.text(), "KrWarning: krDdeParseAnchor: absolute : , relative : x.wrl\n\n"
                               "KrError: Can't load x.wrl from Anchor.\n");
}

TEST_F(LinksTest, AttachingTheObjectsOwnRecordAgainKeepsIt) {
    KrWWWAnchor record;
    krGFinitKrWWWAnchor(&record);
    krGFsetDescriptionKrWWWAnchor(&record, "kept");
    ASSERT_EQ(krGFsetKrWWWAnchorInKrObjExtension(obj_, &record), 0);
    KrWWWAnchor* attached = nullptr;
    ASSERT_EQ(krGFgetKrWWWAnchorInKrObjExtension(obj_, &attached), 0);
    // Passing the object's own record back in keeps its strings, so the description still reads
    // kept.
    EXPECT_EQ(krGFsetKrWWWAnchorInKrObjExtension(obj_, attached), 0);
    const char* description = nullptr;
    EXPECT_EQ(krGetDescriptionOfWWW(obj_, &description), 0);
    EXPECT_STREQ(description, "kept");
}

TEST_F(LinksTest, ReplacingALinkReleasesTheOldOne) {
    // The second anchor replaces the first, so the lookup sees only b.wrl.
    for (const char* url : {"a.wrl", "b.wrl"}) {
        KrWWWAnchor record;
        krGFinitKrWWWAnchor(&record);
        krGFsetNameKrWWWAnchor(&record, url, krUrlParentMainEntry());
        krGFsetDescriptionKrWWWAnchor(&record, url);
        ASSERT_EQ(krGFsetKrWWWAnchorInKrObjExtension(obj_, &record), 0);
    }
    const char* name = nullptr;
    EXPECT_EQ(krGetUrlNameOfWWW(obj_, 10, &name), 0);
    EXPECT_STREQ(name, "/nowhere/b.wrl");
}

TEST(AnchorParameterTest, FindsNameEqualsValue) {
    struct Case {
        const char* parameter;
        const char* name;
        const char* value; // null: not found
    };
    // From the cases: names match whatever their case, and spaces and tabs after '=' are skipped
    // while inner ones are kept; a longer name, an empty value, a missing '=', a leading space or
    // a too-short string finds nothing.
    const Case cases[] = {
        {"TARGET = frame1", "target", "frame1"},
        {"target=\t frame 2", "target", "frame 2"},
        {"targetX=1", "target", nullptr},
        {"target=", "target", nullptr},
        {"target frame1", "target", nullptr},
        {" target=x", "target", nullptr},
        {"tar", "target", nullptr},
    };
    for (const Case& c : cases) {
        KrWWWAnchor record;
        krGFinitKrWWWAnchor(&record);
        krGFaddMFString(&record.parameter, krStrdup(c.parameter));
        // Starting from a non-null value shows that a miss writes null instead of leaving value
        // alone; the search returns 0 either way.
        char* value = reinterpret_cast<char*>(1);
        EXPECT_EQ(krGFsearchParameterKrWWWAnchor(&record, c.name, &value), 0);
        if (c.value) {
            EXPECT_STREQ(value, c.value) << c.parameter;
        } else {
            EXPECT_EQ(value, nullptr) << c.parameter;
        }
        // The found value belongs to the caller, who frees it.
        krFree(value);
        krGFclearKrWWWAnchor(&record);
    }
}

} // namespace
