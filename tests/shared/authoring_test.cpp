/*
 * Tests the authoring route list. krAFaddKrNodeToRouteList adds nodes, krAFupdateRouteInfoList
 * turns the routes of the listed nodes of one file into text cells, and krAFslIterator walks those
 * cells from the handle that krAFinitRouteList returns. The fixture registers Transform nodes A
 * and B in a fresh name table under a fresh global word dictionary, gives both the same file entry
 * and adds two routes from A to B. TearDown empties the lists first, then clears the nodes, table
 * and dictionary. A last test checks field backup between Auth_BackUpStart and Auth_BackUpStop.
 */
#include "host/authoring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "nodes/node_head.h"
#include "nodes/routes.h"
#include "scene/names.h"

namespace {

// Two named nodes of one file; A routes its translation to B.
class AuthoringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        // A fresh global dictionary is made for each test; TearDown deletes it and sets the
        // pointer back to null.
        pGlobalWordDictionary = krGFnewKrDictionary(0);
        ASSERT_EQ(krGFpushNodeNameTable(), 0);
        table = krGFgetCurrentNodeNameTable();
        named(a, "A");
        named(b, "B");
        // Both nodes carry the same file entry, the one later passed to krAFupdateRouteInfoList.
        a.authUrlEntry = file;
        b.authUrlEntry = file;
        // The first route names its destination field by the word set_translation, the second by
        // field kind alone; the listed text shows them as B.set_translation and B.rotation.
        route(a, krGEfieldTranslation, nullptr, b, krGEfieldUserDefined, "set_translation");
        route(a, krGEfieldRotation, nullptr, b, krGEfieldRotation, nullptr);
        // Every later iterator call starts from this handle; calling krAFinitRouteList again
        // returns the same one.
        handle = krAFinitRouteList();
    }
    void TearDown() override {
        // The route lists are emptied before the nodes they refer to are cleared.
        krAFinitRouteList();
        krGFclearKrNode(&a);
        krGFclearKrNode(&b);
        krGFdeleteNodeNameTable(table);
        krGFdeleteKrDictionary(pGlobalWordDictionary);
        pGlobalWordDictionary = nullptr;
        krResetFlags();
    }

    void named(KrNode& node, const char* name) {
        ASSERT_EQ(krGFinitKrNode(&node, krGETransform, nullptr), 0);
        // comment[1] holds the name that shows up in the route text and that krGFregisterNodeName
        // enters in the current table.
        node.comment[1] = krStrdup(name);
        ASSERT_EQ(krGFregisterNodeName(&node), 0);
    }

    static void route(KrNode& from, int fromKind, const char* fromWord, KrNode& to, int toKind,
                      const char* toWord) {
        // The route is built, copied into the source node's list, and the built one is deleted, so
        // the node keeps only its own copy.
        KrRoute* made = krGFnewKrRoute(fromWord, fromKind, &to, toWord, toKind, krGEsfVec3f);
        krGFcopyAndAddRoute(&from.routes, made);
        krGFdeleteKrRoute(made);
    }

    // A null current cell gives the first cell, or null when the list is empty.
    tagSNode* firstCell() { return krAFslIterator(handle, nullptr); }

    KrNode a{}, b{};
    KrNodeNameTable* table = nullptr;
    // file is used only as an address compared for identity; it points at an int member.
    KrUrlHash* file = reinterpret_cast<KrUrlHash*>(&fileStandIn);
    int fileStandIn = 0;
    tagSNode** handle = nullptr;
    KrDiagnosticCapture capture;
};

TEST_F(AuthoringTest, RoutesOfAFileAreListedAsText) {
    ASSERT_EQ(krAFaddKrNodeToRouteList(&a), 0);
    // Adding the same node again still returns 0, and it is listed once.
    ASSERT_EQ(krAFaddKrNodeToRouteList(&a), 0) << "a node is listed once";
    ASSERT_EQ(krAFaddKrNodeToRouteList(&b), 0);
    EXPECT_EQ(krAFupdateRouteInfoList(file), 0);
    EXPECT_NE(firstCell(), nullptr);
    // krAFinitRouteList empties both the node list and the text list and returns the same handle.
    EXPECT_EQ(krAFinitRouteList(), handle);
    EXPECT_EQ(firstCell(), nullptr) << "init empties both lists";

    krAFaddKrNodeToRouteList(&a);
    krAFupdateRouteInfoList(file);
    std::vector<std::string> out;
    // Each call is passed the previous cell to get the next and stops at null; cells come out in
    // the order of A's routes.
    for (tagSNode* cell = krAFslIterator(handle, nullptr); cell != nullptr;
         cell = krAFslIterator(handle, cell))
        out.emplace_back(krAFgetRouteInfoStr(cell));
    EXPECT_EQ(out, (std::vector<std::string>{"A.translation TO B.set_translation",
                                             "A.rotation TO B.rotation"}));
    // A null node is refused with -1 and a warning.
    EXPECT_EQ(krAFaddKrNodeToRouteList(nullptr), -1);
    EXPECT_EQ(capture.text(), "KrWarning: krAFaddKrNodeToRouteList: null args.\n");
}

TEST_F(AuthoringTest, ANodeThatLostItsNameHasNoRoutesListed) {
    KrNode other{};
    ASSERT_EQ(krGFinitKrNode(&other, krGETransform, nullptr), 0);
    other.comment[1] = krStrdup("A");
    // A is unregistered and another node is registered under its name, so a lookup of A by name no
    // longer finds A itself. Its routes are then left out of the list.
    krGFunregisterNodeName(&a);
    ASSERT_EQ(krGFregisterNodeName(&other), 0); // the name A now finds another node
    krAFaddKrNodeToRouteList(&a);
    EXPECT_EQ(krAFupdateRouteInfoList(file), 0);
    EXPECT_EQ(firstCell(), nullptr);
    krGFclearKrNode(&other);
}

TEST_F(AuthoringTest, RemovingARouteByItsPlaceInTheList) {
    krAFaddKrNodeToRouteList(&a);
    krAFupdateRouteInfoList(file);
    // A place past the two listed routes only warns and removes nothing.
    krAFremoveRouteInfo(5);
    EXPECT_EQ(capture.take(), "KrWarning: krAFremoveRouteInfo: \n");
    // Place 0 is A's translation route, so A keeps only its rotation route.
    krAFremoveRouteInfo(0);
    ASSERT_EQ(a.routes.count, 1);
    EXPECT_EQ(a.routes.route[0].srcFieldKind, krGEfieldRotation);
}

TEST_F(AuthoringTest, AClearedNodeLeavesTheRouteLists) {
    krAFaddKrNodeToRouteList(&a);
    krAFupdateRouteInfoList(file);
    ASSERT_NE(firstCell(), nullptr);
    // Clearing a listed node takes its cells off the text list at once, and a later update does
    // not bring them back.
    krGFclearKrNode(&a);
    EXPECT_EQ(firstCell(), nullptr);
    EXPECT_EQ(krAFupdateRouteInfoList(file), 0);
    EXPECT_EQ(firstCell(), nullptr);
}

// Nodes are listed in the order of their first ROUTE, once each; a node that
// goes away leaves its place, and one listed again goes to the end.
TEST_F(AuthoringTest, RouteNodesKeepTheOrderOfTheirFirstRoute) {
    // C routes to A, and B routes back to A, so A becomes the destination of routes from two other
    // nodes.
    KrNode c{};
    named(c, "C");
    c.authUrlEntry = file;
    route(c, krGEfieldScale, nullptr, a, krGEfieldScale, nullptr);
    route(b, krGEfieldCenter, nullptr, a, krGEfieldCenter, nullptr);
    // Rebuilds the text list from the node list and joins each cell's text with "; ".
    auto listed = [&] {
        krAFupdateRouteInfoList(file);
        std::string text;
        for (tagSNode* cell = firstCell(); cell != nullptr; cell = krAFslIterator(handle, cell))
            text += std::string(krAFgetRouteInfoStr(cell)) + "; ";
        return text;
    };
    // Repeats are ignored, so the node order is C, A, B, the order of first addition.
    for (KrNode* node : {&c, &a, &c, &b, &a, &b})
        ASSERT_EQ(krAFaddKrNodeToRouteList(node), 0);
    EXPECT_EQ(listed(), "C.scale TO A.scale; A.translation TO B.set_translation; "
                        "A.rotation TO B.rotation; B.center TO A.center; ");

    struct Step {
        KrNode* forget; // taken off the list, or null
        KrNode* add;    // listed again afterwards, or null
        const char* expected;
    };
    // Forgetting a node drops only the routes it is the source of; routes into it from listed
    // nodes stay. For example, forgetting A keeps C.scale TO A.scale and B.center TO A.center. A
    // node added again goes after those still listed.
    const Step steps[] = {
        {&a, nullptr, "C.scale TO A.scale; B.center TO A.center; "},
        {nullptr, &a,
         "C.scale TO A.scale; B.center TO A.center; A.translation TO B.set_translation; "
         "A.rotation TO B.rotation; "},
        {&a, nullptr, "C.scale TO A.scale; B.center TO A.center; "},
        {&c, nullptr, "B.center TO A.center; "},
        {&b, nullptr, ""},
        {&a, &c, "C.scale TO A.scale; "},
        {nullptr, &b, "C.scale TO A.scale; B.center TO A.center; "},
    };
    for (const Step& step : steps) {
        if (step.forget != nullptr)
            krAFforgetNode(step.forget);
        if (step.add != nullptr) {
            ASSERT_EQ(krAFaddKrNodeToRouteList(step.add), 0);
        }
        EXPECT_EQ(listed(), step.expected);
    }
    // Clearing C takes its route off the list and leaves B's. C is a local node that TearDown does
    // not clear, so it is cleared here.
    krGFclearKrNode(&c);
    EXPECT_EQ(listed(), "B.center TO A.center; ");
}

TEST(AuthoringBackup, ValuesThatCannotBeCopiedAreSkippedOnRestore) {
    KrNode node{};
    // The Viewpoint is made without a camera leaf.
    ASSERT_EQ(krGFinitKrNode(&node, krGEViewpoint, nullptr), 0);
    KrDiagnosticCapture capture;
    Auth_BackUpStart();
    char text[] = "Entrance";
    // The description value is recorded between start and stop.
    EXPECT_EQ(krAFbackupNodeField(&node, krGEfieldDescription, krGEsfString, text), 0);
    // A Viewpoint without a camera leaf would refuse any write: none is tried.
    Auth_BackUpStop();
    // After the stop the node holds no backup list and no warning was written, so the skipped
    // write is silent.
    EXPECT_EQ(node.backupList, nullptr);
    EXPECT_EQ(capture.text(), "");
    // The node is local to this test and is cleared by hand.
    krGFclearKrNode(&node);
}

} // namespace
