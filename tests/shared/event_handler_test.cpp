/*
 * Tests the event handlers of scene objects: adding and removing native and script handlers,
 * sending an event to one target object, and calling handlers through the world's per-type caches.
 * Each test gets a new world from SetUp, holding a parent object with one child. Every native
 * handler here writes to the shared calls log, so a test reads who ran, and in what order, from
 * its entries. Diagnostics go into the fixture's reports string so warnings can be compared as
 * text. TearDown deletes the parent before the world and then puts back the previous diagnostic
 * sink.
 */
#include "nodes/event_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "scene/event_codes.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

// One logged handler call: the object whose handler ran, and a copy of the user data text it was
// given.
struct Call {
    KrObj* holder;
    std::string userData;
};

// The shared log that every recording handler appends to; SetUp clears it, so each test starts
// with zero entries.
std::vector<Call> calls;

// Appends one entry and returns 0. The event is ignored, so the log never shows which type was
// delivered; tests tell deliveries apart by holder and user data.
int record(KrObj* holder, KrEvent*, const char* userData) {
    calls.push_back({holder, userData});
    return 0;
}

// The same, as a handler of its own: a native handler is told apart by its callback.
int recordToo(KrObj* holder, KrEvent* event, const char* userData) {
    return record(holder, event, userData);
}

// A handler that takes itself away while it runs.
int removeItself(KrObj* holder, KrEvent* event, const char* userData) {
    record(holder, event, userData);
    // Removes its own registration while it is being called, using the same type, callback and
    // user data it was added with. The oldest-first test checks that the handler after it still
    // runs in that same delivery.
    EXPECT_EQ(krRemoveNativeEventHandler(holder, event->type, removeItself, userData, ""), 0);
    return 0;
}

class EventHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Flags are reset both here and in TearDown, so a flag that one test changes does not
        // carry into the next.
        krResetFlags();
        calls.clear();
        // The lambda captures this and appends every diagnostic to reports. The old sink is kept
        // so TearDown can restore it before the fixture, and its string, are gone.
        previousSink = krSetDiagnosticSink([this](std::string_view text) { reports += text; });
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(krNewKrObj(world, &parent, 0), 0);
        ASSERT_EQ(krNewKrObj(world, &child, 0), 0);
        // Linking child under parent gives the bubbling test a path from target to ancestor.
        ASSERT_EQ(krAddChild(parent, child), 0);
    }
    void TearDown() override {
        // Only the parent is deleted by name, because the child is linked under it. The world is
        // deleted after it, and that call is expected to return 0.
        krDeleteKrObj(parent);
        EXPECT_EQ(krDeleteWorld(world), 0);
        krSetDiagnosticSink(previousSink);
        krResetFlags();
    }

    // Reads the world's cached-object list for a cache index such as KR_CACHE_FRAME. Tests use its
    // count as the number of objects cached for that type.
    const KrMFObj& cache(int type) const { return world->eventHandlerCaches[type]; }

    // Builds a zeroed event with only its type set and passes it to krCallEventHandler at the
    // target. Each test expects this to return 0, including when no handler runs.
    int deliver(KrObj* target, uint32_t type) {
        KrEvent event{};
        event.type = type;
        return krCallEventHandler(target, &event);
    }

    KrDiagnosticSink previousSink;
    std::string reports;
    KrWorld* world = nullptr;
    KrObj* parent = nullptr;
    KrObj* child = nullptr;
};

// The parent handles LEFT_BUTTON_DOWN and CREATE_NOTIFY. A button event sent to the child reaches
// the parent, but CREATE_NOTIFY sent to the child calls nothing. KEY_DOWN, which no object
// handles, also calls nothing.
TEST_F(EventHandlerTest, AnEventBubblesUpToTheNearestHandlerButNotificationsStayAtTheTarget) {
    ASSERT_EQ(krAddNativeEventHandler(parent, LEFT_BUTTON_DOWN | CREATE_NOTIFY, record, "p", ""),
              0);
    EXPECT_EQ(deliver(child, LEFT_BUTTON_DOWN), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].holder, parent);

    EXPECT_EQ(deliver(child, CREATE_NOTIFY), 0);
    EXPECT_EQ(calls.size(), 1u) << "CREATE_NOTIFY stops at the child";
    EXPECT_EQ(deliver(child, KEY_DOWN), 0);
    EXPECT_EQ(calls.size(), 1u) << "no object handles KEY_DOWN";

    // With its own LEFT_BUTTON_DOWN handler, the child takes the event. The log grows by exactly
    // one entry, the child's, and the parent is not called again.
    ASSERT_EQ(krAddNativeEventHandler(child, LEFT_BUTTON_DOWN, record, "c", ""), 0);
    EXPECT_EQ(deliver(child, LEFT_BUTTON_DOWN), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].holder, child) << "handlers higher up do not see it";
}

// A is added before B. On the first PICK, A runs, removes itself, and B still runs, so the log
// reads A, B. The second PICK calls only B, giving A, B, B.
TEST_F(EventHandlerTest, HandlersOfOneObjectRunOldestFirstAndMayRemoveThemselves) {
    ASSERT_EQ(krAddNativeEventHandler(child, PICK, removeItself, "A", ""), 0);
    ASSERT_EQ(krAddNativeEventHandler(child, PICK, record, "B", ""), 0);
    EXPECT_EQ(deliver(child, PICK), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].userData, "A");
    EXPECT_EQ(calls[1].userData, "B");
    EXPECT_EQ(deliver(child, PICK), 0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].userData, "B");
}

// Two script handlers count as equal when function, last argument and script type match, even when
// their event types differ. A new function name "g" is accepted, and the object's mask becomes
// KEY_DOWN | KEY_UP. A null user data makes both add and remove fail, and each prints one warning.
TEST_F(EventHandlerTest, AnEqualHandlerIsRefusedAndUserDataIsRequired) {
    ASSERT_EQ(krAddEventHandler(child, "", KEY_DOWN, krScriptTcl, "f", "u", "door"), 0);
    EXPECT_EQ(krAddEventHandler(child, "", KEY_UP, krScriptTcl, "f", "u", "door"), -1)
        << "same function, action and script type";
    EXPECT_EQ(krAddEventHandler(child, "", KEY_UP, krScriptTcl, "g", "u", "door"), 0);
    EXPECT_EQ(child->eventMask, uint32_t{KEY_DOWN | KEY_UP});
    EXPECT_EQ(krAddEventHandler(child, "", KEY_UP, krScriptTcl, "h", nullptr, ""), -1);
    EXPECT_EQ(krRemoveEventHandler(child, "", KEY_UP, krScriptTcl, "g", nullptr, "door"), -1);
    EXPECT_EQ(reports, "KrWarning: krAddEventHandler: user_data = NULL\n"
                       "KrWarning: krRemoveEventHandler: user_data = NULL\n");
}

// With krScriptNative, a function name given as text leaves the handler's callback null.
// Delivering PICK then calls nothing and prints nothing.
TEST_F(EventHandlerTest, ACFunctionNamedInAFileIsNeverCalled) {
    // The text is kept for comparison and writing, and never taken for code.
    ASSERT_EQ(krAddEventHandler(child, "", PICK, krScriptNative, "system", "u", ""), 0);
    ASSERT_NE(child->eventHandlers, nullptr);
    EXPECT_EQ(child->eventHandlers->callback, nullptr);
    EXPECT_EQ(deliver(child, PICK), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(reports, "");
}

// The handler holds FRAME | KEY_DOWN. Removing FRAME | KEY_UP clears only the bit the handler had,
// FRAME. Both masks drop to KEY_DOWN, and the frame cache count goes from 1 to 0. Removing
// KEY_DOWN then leaves no handler and a zero mask.
TEST_F(EventHandlerTest, RemovingClearsOnlyTheGivenBitsAndTheCachesFollow) {
    ASSERT_EQ(krAddNativeEventHandler(child, FRAME | KEY_DOWN, record, "c", ""), 0);
    ASSERT_EQ(cache(KR_CACHE_FRAME).count, 1);

    // KEY_UP is not the handler's: it must not be switched on.
    EXPECT_EQ(krRemoveNativeEventHandler(child, FRAME | KEY_UP, record, "c", ""), 0);
    ASSERT_NE(child->eventHandlers, nullptr);
    EXPECT_EQ(child->eventHandlers->eventMask, uint32_t{KEY_DOWN});
    EXPECT_EQ(child->eventMask, uint32_t{KEY_DOWN});
    EXPECT_EQ(cache(KR_CACHE_FRAME).count, 0);

    EXPECT_EQ(krRemoveNativeEventHandler(child, KEY_DOWN, record, "c", ""), 0);
    EXPECT_EQ(child->eventHandlers, nullptr);
    EXPECT_EQ(child->eventMask, 0u);
}

// A second handler with the same callback is refused even though its user data differs, while
// recordToo is accepted. The object has one cache entry. Because "b" still takes FRAME after "a"
// is removed, the object stays cached, and a cached call runs "b" alone.
TEST_F(EventHandlerTest, AnObjectStaysCachedWhileAnotherOfItsHandlersTakesTheType) {
    ASSERT_EQ(krAddNativeEventHandler(child, FRAME, record, "a", ""), 0);
    EXPECT_EQ(krAddNativeEventHandler(child, FRAME, record, "b", ""), -1) << "same callback";
    ASSERT_EQ(krAddNativeEventHandler(child, FRAME, recordToo, "b", ""), 0);
    EXPECT_EQ(cache(KR_CACHE_FRAME).count, 1) << "one entry per object";
    EXPECT_EQ(krRemoveNativeEventHandler(child, FRAME, record, "a", ""), 0);
    EXPECT_EQ(cache(KR_CACHE_FRAME).count, 1);
    KrEvent event{};
    event.type = FRAME;
    EXPECT_EQ(krCallCachedEventHandler(world, &event), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].userData, "b");
}

// In this test a cached FRAME call reaches the parent first and then the child, the order in which
// they were cached. KEY_DOWN goes through no cache even though the parent handles it.
TEST_F(EventHandlerTest, CachedEventsReachEveryCachedObjectInCacheOrder) {
    ASSERT_EQ(krAddNativeEventHandler(parent, FRAME | KEY_DOWN, record, "p", ""), 0);
    ASSERT_EQ(krAddNativeEventHandler(child, FRAME, record, "c", ""), 0);
    KrEvent event{};
    event.type = FRAME;
    EXPECT_EQ(krCallCachedEventHandler(world, &event), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].userData, "p");
    EXPECT_EQ(calls[1].userData, "c");

    event.type = KEY_DOWN;
    EXPECT_EQ(krCallCachedEventHandler(world, &event), 0);
    EXPECT_EQ(calls.size(), 2u) << "KEY_DOWN is not a cached type";

    // Without handlers the child would pass FRAME on to its parent, which
    // already had it.
    EXPECT_EQ(krRemoveAllEventHandlers(child), 0);
    event.type = FRAME;
    EXPECT_EQ(krCallCachedEventHandler(world, &event), 0);
    // The log goes from 2 to 3 entries: the parent ran once, and the child did not bring FRAME to
    // it a second time.
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(EventHandlerTest, TheDumpListsEachHandler) {
    ASSERT_EQ(krAddEventHandler(child, "", 0x10, krScriptPython, "f", "u", ""), 0);
    ASSERT_EQ(krAddEventHandler(child, "", 0x800, krScriptTcl, "hello", "v", ""), 0);
    std::string dump;
    appendEventHandlerDump(dump, child);
    EXPECT_EQ(dump, "  function = (Tcl) hello\n"
                    "  event type = 800\n"
                    "  user data = v\n"
                    "  script type = unsupported??\n"
                    "  event type = 10\n"
                    "  user data = u\n");
}

} // namespace
