/*
 * Checks the table of viewer hooks. Some default entries warn when the debug flag is set, and
 * others stay silent and give fixed results. A host can replace an entry through krViewerHooks()
 * until krResetViewerHooks restores the defaults. The fixture resets both flags and hooks before
 * and after each test, so a replaced hook or a set debug flag cannot leak into the next test, and
 * it captures diagnostics for comparison.
 */
#include "host/hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/diagnostics.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

class HooksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        krResetViewerHooks();
    }
    void TearDown() override {
        krResetViewerHooks();
        krResetFlags();
    }
    KrDiagnosticCapture capture;
};

// Pairs a hook's name with a call to it, so one loop can check that each warning names its own
// function.
struct NamedCall {
    const char* name;
    std::function<void()> call;
};

TEST_F(HooksTest, WarningHooksNameThemselvesOnlyWhileTheDebugFlagIsSet) {
    int word = 42;
    const NamedCall calls[] = {
        {"krScriptInit", [] { krScriptInit(nullptr, 2); }},
        {"krScriptEvalStr", [&] { krScriptEvalStr(nullptr, 1, "proc", &word); }},
        {"krRenderDestroyPartInViewer", [] { krRenderDestroyPartInViewer(nullptr); }},
        {"krRenderSetObjectState", [] { krRenderSetObjectState(nullptr, 1); }},
        {"krNaviInit", [] { krNaviInit(0, nullptr); }},
        {"krScriptPtr2Str", [] { krScriptPtr2Str(nullptr, nullptr); }},
        {"krRenderCalcProgressOfConstructionInViewer",
         [] { krRenderCalcProgressOfConstructionInViewer(nullptr); }},
    };
    for (const NamedCall& c : calls) {
        SCOPED_TRACE(c.name);
        // With the flag at 0 the call must be silent; with the flag set to 1, the same call prints
        // a warning built from the function's name.
        krDummySetDebugFlags(0);
        c.call();
        EXPECT_EQ(capture.take(), "");
        krDummySetDebugFlags(1);
        c.call();
        EXPECT_EQ(capture.take(),
                  std::string("KrWarning: ") + c.name + "(): The dummy function is called.\n");
    }
    // krScriptEvalStr's default did not write through its output argument.
    EXPECT_EQ(word, 42);
}

TEST_F(HooksTest, SilentHooksNeverSpeak) {
    krDummySetDebugFlags(1);
    krInitViewer();
    krDestroyPartInViewer(nullptr);
    krSwitchObj(nullptr, 3);
    krUFsetBrowserNavigationSpeed(2.5);
    krCalcProgressOfConstructionInViewer(nullptr);
    krSetObjMode(nullptr, 1);
    EXPECT_EQ(capture.take(), "");
}

TEST_F(HooksTest, DefaultsGiveTheirFixedResults) {
    char buffer[8] = "text";
    // Ptr2Str returns its second argument and leaves the text unchanged, Str2Ptr returns its
    // argument, and the colour conversion returns 0 without touching the colour.
    EXPECT_EQ(krScriptPtr2Str(&buffer, buffer), buffer);
    EXPECT_STREQ(buffer, "text");
    EXPECT_EQ(krScriptStr2Ptr(buffer), buffer);
    KrSFColor colour = {0.1, 0.2, 0.3};
    EXPECT_EQ(krScriptRgb2KrColor(&colour, "1", "1", "1"), 0);
    EXPECT_EQ(colour.g, 0.2);

    EXPECT_EQ(krInitViewer(), 0);
    EXPECT_EQ(krGetSwitchObjNo(nullptr), 0);
    EXPECT_EQ(krGetSwitchObjByNo(nullptr, 0), nullptr);
    EXPECT_EQ(krIsVisible(nullptr), 0);
    // The leaf mode default returns the mode it was given.
    EXPECT_EQ(krSetLeafMode(6, nullptr), 6);
    EXPECT_EQ(krCalcProgressOfConstructionInViewer(nullptr), 0.0);

    void* image = &colour;
    void* replacement = image;
    int width = -1;
    // The movie-format default returns 0 and writes neither the width nor the replacement image.
    EXPECT_EQ(krViewerMovieFormat(image, &width, nullptr, nullptr, nullptr, &replacement), 0);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(replacement, image);
}

TEST_F(HooksTest, AHostReplacesEntriesAndResetBringsTheDefaultsBack) {
    // Only a captureless lambda converts to the hook's function pointer, so the object reaches the
    // test through a static variable.
    static KrObj* destroyed = nullptr;
    krViewerHooks().krDestroyPartInViewer = [](KrObj* object) {
        destroyed = object;
        return 5;
    };
    KrObj object{};
    EXPECT_EQ(krDestroyPartInViewer(&object), 5);
    EXPECT_EQ(destroyed, &object);

    krResetViewerHooks();
    EXPECT_EQ(krDestroyPartInViewer(&object), 0);
}

TEST_F(HooksTest, ProgressIsConstructedOverObjects) {
    KrWorld world{};
    world.objectCount = 4;
    world.constructionCount = 1;
    // Progress is constructionCount / objectCount, here 1 / 4 = 0.25; with no objects it is 0
    // rather than a division by zero.
    EXPECT_DOUBLE_EQ(krRenderCalcProgressOfConstructionInViewer(&world), 0.25);
    world.objectCount = 0;
    EXPECT_EQ(krRenderCalcProgressOfConstructionInViewer(&world), 0.0);
}

TEST_F(HooksTest, SolidFollowsTheObjectsFlag) {
    EXPECT_EQ(krIsSolid(nullptr), 0);
    KrObj object{};
    object.obj_flags = KR_OBJ_SOLID;
    EXPECT_EQ(krIsSolid(&object), 1);
    // An object with every bit except KR_OBJ_SOLID set still reads as not solid, so only that bit
    // counts.
    object.obj_flags = ~static_cast<uint32_t>(KR_OBJ_SOLID);
    EXPECT_EQ(krIsSolid(&object), 0);
}

TEST_F(HooksTest, NavigationModesGoToTheDiagnosticsNotToStandardOutput) {
    testing::internal::CaptureStdout();
    // A first argument of 1 reports intersection as true and 2 reports it as false; the second
    // argument sets floor checking.
    SetNaviMode(1, 0);
    SetNaviMode(2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(capture.take(), "SetNaviMode: bNewInterSect  = krTrue\n"
                              "SetNaviMode: bNewFloorCheck = krFalse\n"
                              "SetNaviMode: bNewInterSect  = krFalse\n"
                              "SetNaviMode: bNewFloorCheck = krTrue\n");
}

TEST_F(HooksTest, CursorChanges) {
    // No cursor exists until krMouseCursorSet makes one, which starts at id 0.
    EXPECT_EQ(krGetCurrentCursor(), nullptr);
    krMouseCursorSet();
    ASSERT_NE(krGetCurrentCursor(), nullptr);
    EXPECT_EQ(krGetCurrentCursor()->id, 0);

    struct Case {
        int id;
        int expectedId;
        const char* name;
    };
    // Ids 5, -1 and 7 all end at id 7 with the IDC_ARROW name, so unrecognised ids fall back to
    // that cursor.
    const Case cases[] = {{3, 3, "GRAB"},       {1, 1, "URL"},       {5, 7, "IDC_ARROW"},
                          {-1, 7, "IDC_ARROW"}, {7, 7, "IDC_ARROW"}, {4, 4, "DRAG"}};
    for (const Case& c : cases) {
        krMouseCursorChange(c.id);
        EXPECT_EQ(krGetCurrentCursor()->id, c.expectedId) << c.id;
        EXPECT_STREQ(krGetCurrentCursor()->name, c.name) << c.id;
    }
    // krMouseCursorSet keeps the id chosen last, 4, instead of returning to 0.
    krMouseCursorSet();
    EXPECT_EQ(krGetCurrentCursor()->id, 4);
}

} // namespace
