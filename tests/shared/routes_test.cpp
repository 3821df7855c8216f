/*
 * Tests the route list, a counted array of routes to which routes are added as copies and from
 * which they are removed by index, with the gap closed up. The tests also cover lists that start
 * from different states and then grow one route at a time, duplicate routes kept, refused
 * out-of-range removals and their warnings, and copies that share event words but own their
 * arrays. A second fixture checks how an event stores a value by data type: strings and list
 * values as owned copies, nodes as the pointer itself, and unsupported types as no value. Each
 * test gets a fresh global word dictionary, since event names are stored as its words.
 */
#include "nodes/routes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/mf_values.h"

namespace {

class RoutesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        // Route event names are stored as words of this dictionary, so every test starts with an
        // empty one.
        pGlobalWordDictionary = krGFnewKrDictionary(0);
    }
    void TearDown() override {
        // The list is cleared before the dictionary goes, since routes point at its words.
        krGFclearKrMFRoute(&list);
        krGFdeleteKrDictionary(pGlobalWordDictionary);
        pGlobalWordDictionary = nullptr;
    }

    // Appends a route whose destination kind tells the routes apart.
    void add(int dstFieldKind, const char* srcName = nullptr) {
        KrRoute route;
        // The route is built on the stack and added as a copy, so clearing the local one
        // afterwards leaves the list's copy whole.
        ASSERT_EQ(krGFinitKrRoute(&route, srcName, 1, nullptr, nullptr, dstFieldKind, krGEsfFloat),
                  0);
        ASSERT_EQ(krGFcopyAndAddRoute(&list, &route), 0);
        krGFclearKrRoute(&route);
    }

    std::string destinationKinds() const {
        std::string kinds;
        // dstFieldKind serves only as a tag that tells the routes apart, each followed by a space.
        for (int i = 0; i < list.count; ++i)
            kinds += std::to_string(list.route[i].dstFieldKind) + " ";
        return kinds;
    }

    KrMFRoute list{};
    // Collects the warnings printed during the test; empty text means none were given.
    KrDiagnosticCapture capture;
};

TEST_F(RoutesTest, RoutesKeepTheOrderAddedAndCloseUpOnRemoval) {
    add(10);
    add(20);
    add(30);
    EXPECT_EQ(destinationKinds(), "10 20 30 ");

    // Removing index 1 of 10 20 30 moves 30 down into its place.
    EXPECT_EQ(krGFremoveAtKrRoute(&list, 1), 0);
    EXPECT_EQ(destinationKinds(), "10 30 ");
    EXPECT_EQ(krGFremoveAtKrRoute(&list, 1), 0);
    EXPECT_EQ(krGFremoveAtKrRoute(&list, 0), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(capture.text(), "");
}

// Lists reach their length by every path a list is made or shortened by, and
// are then grown one route at a time: the sanitizer build sees any route
// written past the room the list has.
TEST_F(RoutesTest, ListsGrownOneAtATimeKeepEveryRouteInOrder) {
    struct Case {
        const char* start; // "added", "made" (krGFinitKrMFRoute), "copied" or "shortened"
        int startCount;
    };
    // Starting lists are empty, single or several added routes, fixed-size lists from
    // krGFinitKrMFRoute, copies, and lists after a removal at index 0.
    const Case cases[] = {{"added", 0},  {"added", 1},  {"added", 5},     {"made", 3},
                          {"made", 4},   {"copied", 3}, {"copied", 8},    {"shortened", 9},
                          {"shortened", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.startCount));
        krGFclearKrMFRoute(&list);
        std::string expected;
        if (std::string(c.start) == "made") {
            // A made list already has startCount routes, whose kinds are set directly.
            ASSERT_EQ(krGFinitKrMFRoute(&list, c.startCount), 0);
            for (int i = 0; i < c.startCount; ++i) {
                list.route[i].dstFieldKind = 100 + i;
                expected += std::to_string(100 + i) + " ";
            }
        } else {
            // "shortened" adds one more and takes the first away again.
            const int made = c.startCount + (std::string(c.start) == "shortened" ? 1 : 0);
            for (int i = 0; i < made; ++i)
                add(100 + i);
            if (std::string(c.start) == "shortened") {
                ASSERT_EQ(krGFremoveAtKrRoute(&list, 0), 0);
            }
            for (int i = made - c.startCount; i < made; ++i)
                expected += std::to_string(100 + i) + " ";
        }
        if (std::string(c.start) == "copied") {
            KrMFRoute copy{};
            ASSERT_EQ(krGFcopyKrMFRoute(&copy, &list), 0);
            // The list takes over the copy's array; the copy itself is not cleared, so that array
            // is freed once, by the list.
            krGFclearKrMFRoute(&list);
            list = copy;
        }
        // Forty appends grow every starting list well past its starting size.
        for (int i = 0; i < 40; ++i) {
            add(i);
            expected += std::to_string(i) + " ";
        }
        EXPECT_EQ(destinationKinds(), expected);
    }
    EXPECT_EQ(capture.text(), "");
}

// The same route added twice is two routes, as a file that repeats a ROUTE
// statement gives.
TEST_F(RoutesTest, RepeatedRoutesAreAllKept) {
    for (int i = 0; i < 3; ++i)
        add(10, "value_changed");
    EXPECT_EQ(destinationKinds(), "10 10 10 ");
    // Event names are interned, so the same text always gives the same dictionary entry.
    EXPECT_EQ(list.route[2].srcEventName, krGFregisterGlobalWord("value_changed"));
}

TEST_F(RoutesTest, RemovingOutsideTheListIsRefused) {
    add(10);
    add(20);
    struct Case {
        int routes;
        int index;
        const char* warning;
    } cases[] = {
        {2, -1, "KrWarning: krGFremoveAtKrRoute : rmIndex < 0\n"},
        {2, 2, "KrWarning: krGFremoveAtKrRoute : rmIndex Over\n"},
        {0, 0, "KrWarning: krGFremoveAtKrRoute : rmIndex Over\n"},
    };
    KrMFRoute empty{};
    for (const Case& c : cases) {
        KrMFRoute* target = c.routes == 0 ? &empty : &list;
        EXPECT_EQ(krGFremoveAtKrRoute(target, c.index), -1) << c.index;
        EXPECT_EQ(capture.take(), c.warning);
    }
    // Refused removals leave the list as it was.
    EXPECT_EQ(destinationKinds(), "10 20 ");
    // A null list gives a warning of its own.
    EXPECT_EQ(krGFremoveAtKrRoute(nullptr, 0), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krGFremoveAtKrRoute: null args.\n");
}

TEST_F(RoutesTest, CopiesShareEventWordsButNotTheArray) {
    add(10, "value_changed");
    add(20, "value_changed");
    KrMFRoute* copy = krGFnewCopyKrMFRoute(&list);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 2);
    // The copy has its own array, while its event words are the same dictionary entries.
    EXPECT_NE(copy->route, list.route);
    EXPECT_EQ(copy->route[0].srcEventName, krGFregisterGlobalWord("value_changed"));
    EXPECT_EQ(copy->route[1].dstFieldKind, 20);

    // Removing from the original leaves the copy whole.
    krGFremoveAtKrRoute(&list, 0);
    // Removing from the original leaves the copy's first route at 10.
    EXPECT_EQ(copy->route[0].dstFieldKind, 10);
    // A copy from krGFnewCopyKrMFRoute is freed with krGFdeleteKrMFRoute.
    krGFdeleteKrMFRoute(copy);
}

TEST_F(RoutesTest, CopyingAnEmptyListAllocatesNothing) {
    KrMFRoute empty{};
    KrMFRoute destination{};
    EXPECT_EQ(krGFcopyKrMFRoute(&destination, &empty), 0);
    EXPECT_EQ(destination.count, 0);
    // Copying an empty list leaves the destination's array null.
    EXPECT_EQ(destination.route, nullptr);
}

class EventTest : public RoutesTest {
  protected:
    void TearDown() override {
        // The event is cleared before the base teardown deletes the dictionary.
        krGFclearKrMwEvent(&event);
        RoutesTest::TearDown();
    }
    KrMwEvent event{};
};

TEST_F(EventTest, StringValuesAreOwnCopies) {
    krGFinitKrMwEvent(&event);
    std::string text = "hello";
    ASSERT_EQ(krGFsetEventValue(&event, krGEsfString, text.data()), 0);
    // Changing the caller's buffer after setting leaves the event's copy unchanged.
    text[0] = 'J';
    EXPECT_STREQ(static_cast<char*>(krGFgetEventValue(&event)), "hello");

    // The next value replaces the held copy, which must not leak.
    ASSERT_EQ(krGFsetEventValue(&event, krGEsfString, text.data()), 0);
    // The event copies the buffer again as it is now, with 'J' in front.
    EXPECT_STREQ(static_cast<char*>(krGFgetEventValue(&event)), "Jello");
}

TEST_F(EventTest, ListValuesAreDeepCopiesReleasedOnTheNextValue) {
    krGFinitKrMwEvent(&event);
    KrMFFloat* floats = krGFnewMFFloat(3);
    floats->array[2] = 2.5;
    ASSERT_EQ(krGFsetEventValue(&event, krGEmfFloat, floats), 0);
    // The caller's list is deleted at once; the event keeps its own deep copy.
    krGFdeleteMFFloat(floats);
    auto* held = static_cast<KrMFFloat*>(krGFgetEventValue(&event));
    ASSERT_EQ(held->count, 3);
    EXPECT_EQ(held->array[2], 2.5);

    KrSFVec3f position{1, 2, 3};
    ASSERT_EQ(krGFsetEventValue(&event, krGEsfVec3f, &position), 0);
    // Setting a value of another type releases the held list, so its count is back at 0.
    EXPECT_EQ(event.mfFloat.count, 0);
    EXPECT_EQ(static_cast<KrSFVec3f*>(krGFgetEventValue(&event))->z, 3);
}

TEST_F(EventTest, NodeValuesAreThePointerItself) {
    krGFinitKrMwEvent(&event);
    int stand_in = 0;
    // The pointer is never dereferenced; only its identity is compared.
    auto* node = reinterpret_cast<KrNode*>(&stand_in);
    ASSERT_EQ(krGFsetEventValue(&event, krGEsfNode, node), 0);
    EXPECT_EQ(krGFgetEventValue(&event), node);
}

TEST_F(EventTest, TypesWithoutASlotGiveNoValue) {
    krGFinitKrMwEvent(&event);
    // Types 0 and 24 have no value slot, so a get returns null and warns each time.
    for (int type : {0, 24}) {
        event.dataType = type;
        EXPECT_EQ(krGFgetEventValue(&event), nullptr) << type;
        EXPECT_EQ(capture.take(), "KrWarning: krGFgetEventValue : unsupported data type.\n");
    }
    event.dataType = 0;
    int mask = 1;
    // Setting an unsupported type fails and leaves dataType untouched.
    EXPECT_EQ(krGFsetEventValue(&event, 24, &mask), -1);
    EXPECT_EQ(event.dataType, 0);
}

} // namespace
