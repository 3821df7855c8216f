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
        krGFinitMessageTable();
        world_ = krNewWorld(nullptr);
        krSetCurrentWorld(world_);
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

TEST_F(LinksTest, LinkLookupsRefuseWhatIsNotThere) {
    const char* name = nullptr;
    EXPECT_EQ(krGetUrlNameOfWWW(obj_, 11, &name), -1);
    EXPECT_EQ(krGetLocalNameOfWWW(obj_, 10, &name), -1);
    EXPECT_EQ(krGetDescriptionOfWWW(obj_, &name), -1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(capture_.text(),
              "KrWarning: krGetUrlNameOfWWW: Invalid KrObjExtensionID.\n"
              "KrWarning: krGFgetKrWWWAnchorInKrObjExtension: krGetObjExtension failed.\n"
              "KrWarning: krGFgetKrWWWAnchorInKrObjExtension: krGetObjExtension failed.\n");
}

TEST_F(LinksTest, AnchorWhoseUrlCannotBeLoaded) {
    world_->mainEntry = nullptr;
    KrWWWAnchor record;
    krGFinitKrWWWAnchor(&record);
    EXPECT_EQ(krGFsetNameKrWWWAnchor(&record, "x.wrl", krUrlParentMainEntry()), -1);
    EXPECT_EQ(capture_.text(), "KrWarning: krDdeParseAnchor: absolute : , relative : x.wrl\n\n"
                               "KrError: Can't load x.wrl from Anchor.\n");
}

TEST(AnchorParameterTest, FindsNameEqualsValue) {
    struct Case {
        const char* parameter;
        const char* name;
        const char* value; // null: not found
    };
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
        char* value = reinterpret_cast<char*>(1);
        EXPECT_EQ(krGFsearchParameterKrWWWAnchor(&record, c.name, &value), 0);
        if (c.value) {
            EXPECT_STREQ(value, c.value) << c.parameter;
        } else {
            EXPECT_EQ(value, nullptr) << c.parameter;
        }
        krFree(value);
        krGFclearKrWWWAnchor(&record);
    }
}

} // namespace
