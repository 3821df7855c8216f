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
        pGlobalWordDictionary = krGFnewKrDictionary(0);
        ASSERT_EQ(krGFpushNodeNameTable(), 0);
        table = krGFgetCurrentNodeNameTable();
        named(a, "A");
        named(b, "B");
        a.authUrlEntry = file;
        b.authUrlEntry = file;
        route(a, krGEfieldTranslation, nullptr, b, krGEfieldUserDefined, "set_translation");
        route(a, krGEfieldRotation, nullptr, b, krGEfieldRotation, nullptr);
        handle = krAFinitRouteList();
    }
    void TearDown() override {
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
        node.comment[1] = krStrdup(name);
        ASSERT_EQ(krGFregisterNodeName(&node), 0);
    }

    static void route(KrNode& from, int fromKind, const char* fromWord, KrNode& to, int toKind,
                      const char* toWord) {
        KrRoute* made = krGFnewKrRoute(fromWord, fromKind, &to, toWord, toKind, krGEsfVec3f);
        krGFcopyAndAddRoute(&from.routes, made);
        krGFdeleteKrRoute(made);
    }

    tagSNode* firstCell() { return krAFslIterator(handle, nullptr); }

    KrNode a{}, b{};
    KrNodeNameTable* table = nullptr;
    KrUrlHash* file = reinterpret_cast<KrUrlHash*>(&fileStandIn);
    int fileStandIn = 0;
    tagSNode** handle = nullptr;
    KrDiagnosticCapture capture;
};

TEST_F(AuthoringTest, RoutesOfAFileAreListedAsText) {
    ASSERT_EQ(krAFaddKrNodeToRouteList(&a), 0);
    ASSERT_EQ(krAFaddKrNodeToRouteList(&a), 0) << "a node is listed once";
    ASSERT_EQ(krAFaddKrNodeToRouteList(&b), 0);
    EXPECT_EQ(krAFupdateRouteInfoList(file), 0);
    EXPECT_NE(firstCell(), nullptr);
    EXPECT_EQ(krAFinitRouteList(), handle);
    EXPECT_EQ(firstCell(), nullptr) << "init empties both lists";

    krAFaddKrNodeToRouteList(&a);
    krAFupdateRouteInfoList(file);
    std::vector<std::string> out;
    for (tagSNode* cell = krAFslIterator(handle, nullptr); cell != nullptr;
         cell = krAFslIterator(handle, cell))
        out.emplace_back(krAFgetRouteInfoStr(cell));
    EXPECT_EQ(out, (std::vector<std::string>{"A.translation TO B.set_translation",
                                             "A.rotation TO B.rotation"}));
    EXPECT_EQ(krAFaddKrNodeToRouteList(nullptr), -1);
    EXPECT_EQ(capture.text(), "KrWarning: krAFaddKrNodeToRouteList: null args.\n");
}

TEST_F(AuthoringTest, ANodeThatLostItsNameHasNoRoutesListed) {
    KrNode other{};
    ASSERT_EQ(krGFinitKrNode(&other, krGETransform, nullptr), 0);
    other.comment[1] = krStrdup("A");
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
    krAFremoveRouteInfo(5);
    EXPECT_EQ(capture.take(), "KrWarning: krAFremoveRouteInfo: \n");
    krAFremoveRouteInfo(0);
    ASSERT_EQ(a.routes.count, 1);
    EXPECT_EQ(a.routes.route[0].srcFieldKind, krGEfieldRotation);
}

TEST_F(AuthoringTest, AClearedNodeLeavesTheRouteLists) {
    krAFaddKrNodeToRouteList(&a);
    krAFupdateRouteInfoList(file);
    ASSERT_NE(firstCell(), nullptr);
    krGFclearKrNode(&a);
    EXPECT_EQ(firstCell(), nullptr);
    EXPECT_EQ(krAFupdateRouteInfoList(file), 0);
    EXPECT_EQ(firstCell(), nullptr);
}

TEST(AuthoringBackup, ValuesThatCannotBeCopiedAreSkippedOnRestore) {
    KrNode node{};
    ASSERT_EQ(krGFinitKrNode(&node, krGEViewpoint, nullptr), 0);
    KrDiagnosticCapture capture;
    Auth_BackUpStart();
    char text[] = "Entrance";
    EXPECT_EQ(krAFbackupNodeField(&node, krGEfieldDescription, krGEsfString, text), 0);
    // A Viewpoint without a camera leaf would refuse any write: none is tried.
    Auth_BackUpStop();
    EXPECT_EQ(node.backupList, nullptr);
    EXPECT_EQ(capture.text(), "");
    krGFclearKrNode(&node);
}

} // namespace
