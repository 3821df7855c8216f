/*
 * Tests for the writer that keeps an object's VRML 1.0 extension data (attributes, event handlers,
 * periodic and sporadic tasks, script) as commented blocks in VRML 2.0 output. The fixture makes a
 * world and one object in it with an indent unit of two blanks, and writeAll runs the five block
 * writers in a fixed order on that object, so each expected text shows blocks in that order.
 * TearDown deletes the object before its world.
 */
#include "writer_fixture.h"

#include <string>

#include "base/memory.h"
#include "nodes/event_handler.h"
#include "nodes/shape.h"
#include "nodes/timeout.h"
#include "scene/event_codes.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"
#include "writer/extension_blocks.h"

namespace {

// The place argument of the block writers: 0 opens a block as "# Name {", 1, inside an appearance,
// as "# name Name {", with the same body.
constexpr int kBeforeNode = 0;
constexpr int kInsideAppearance = 1;

// An object of a world, carrying what the parser installs from the VRML 1.0
// extension nodes; written with an indentation unit of two blanks.
class ExtensionBlockTest : public WriterOutputTest {
  protected:
    void SetUp() override {
        WriterOutputTest::SetUp();
        ASSERT_EQ(krPF1to2dumpNewIndent(2), 0);
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(krNewKrObj(world, &object, 0), 0);
    }
    void TearDown() override {
        krDeleteKrObj(object);
        krDeleteWorld(world);
        WriterOutputTest::TearDown();
    }

    std::string writeAll(int place) {
        // Each writer must give 0; their output is read only once, after all five have run.
        for (auto write : {krPF1to2dumpAttributes, krPF1to2dumpEventHandler,
                           krPF1to2dumpPeriodicTask, krPF1to2dumpSporadicTask, krPF1to2dumpScript})
            EXPECT_EQ(write(object, place), 0);
        return written();
    }

    KrWorld* world = nullptr;
    KrObj* object = nullptr;
};

TEST_F(ExtensionBlockTest, DefaultAttributesWriteNothing) {
    EXPECT_FALSE(writesExtensionBlocks(object));
    EXPECT_EQ(writeAll(kBeforeNode), "");
}

TEST_F(ExtensionBlockTest, AttributesListWhatDiffersPaddedToTheLongestName) {
    // comment[3] is the slot written as the comment field; with solid cleared and sprite set,
    // three lines come out, padded to the width of "comment".
    object->head.comment[3] = krStrdup("red box");
    object->obj_flags &= ~uint32_t{KR_OBJ_SOLID};
    object->obj_flags |= KR_OBJ_SPRITE;
    EXPECT_TRUE(writesExtensionBlocks(object));
    EXPECT_EQ(writeAll(kBeforeNode), "# Attributes {\n"
                                     "#   comment \"red box\"\n"
                                     "#   solid   FALSE\n"
                                     "#   sprite  TRUE\n"
                                     "# }\n");
}

TEST_F(ExtensionBlockTest, InsideAnAppearanceOnlyTheFirstLineChanges) {
    object->obj_flags &= ~uint32_t{KR_OBJ_VISIBLE};
    EXPECT_EQ(writeAll(kInsideAppearance), "# attributes Attributes {\n"
                                           "#   visible FALSE\n"
                                           "# }\n");
}

TEST_F(ExtensionBlockTest, ShapeBitsComeFromTheFirstLeafThatHasAny) {
    KrLeaf* plain = krNewSphereLeaf();
    KrLeaf* marked = krNewSphereLeaf();
    KrLeaf* other = krNewSphereLeaf();
    ASSERT_TRUE(plain && marked && other);
    reinterpret_cast<KrShape*>(marked)->flags = KR_SHAPE_DBLSIDE | KR_SHAPE_BACKFACE;
    reinterpret_cast<KrShape*>(other)->flags = KR_SHAPE_GOURAUD;
    for (KrLeaf* leaf : {plain, marked, other})
        krAddLeaf(object, 0, leaf);
    // The first leaf has no shape bits, so this check gives 0; the writer still takes backface and
    // dblside from the second leaf and ignores GOURAUD on the third, since only the first leaf
    // with any bits counts.
    EXPECT_EQ(krPF1to2dumpIsDblsideAttributes(object), 0) << "the first leaf has no bit";
    EXPECT_EQ(writeAll(kBeforeNode), "# Attributes {\n"
                                     "#   backface TRUE\n"
                                     "#   dblside  TRUE\n"
                                     "# }\n");
}

TEST_F(ExtensionBlockTest, EveryLineOfAMultiLineTextStaysCommented) {
    // Every \n, \r\n and lone \r starts a new "#   " line, so the Transform line stays a comment
    // and is never read as a node.
    object->head.comment[3] = krStrdup("one\nTransform {\r\n}\rtwo");
    EXPECT_EQ(writeAll(kBeforeNode), "# Attributes {\n"
                                     "#   comment \"one\n"
                                     "#   Transform {\n"
                                     "#   }\n"
                                     "#   two\"\n"
                                     "# }\n");
}

TEST_F(ExtensionBlockTest, TheFirstEventHandlerIsWrittenWithoutTheTextOfACFunction) {
    // Two handlers are added but one block is written: the native KEY_DOWN handler added last,
    // with its function name "abort" left out and scriptType written as C.
    ASSERT_EQ(krAddEventHandler(object, "", LEFT_BUTTON_DOWN | PICK, krScriptTcl, "older", "u", ""),
              0);
    ASSERT_EQ(krAddEventHandler(object, "", KEY_DOWN, krScriptNative, "abort", "", ""), 0);
    EXPECT_EQ(writeAll(kBeforeNode), "# EventHandler {\n"
                                     "#   eventType  KEY_DOWN\n"
                                     "#   scriptType C\n"
                                     "# }\n");
}

TEST_F(ExtensionBlockTest, AnInlineEventHandlerWritesItsEmptyFunctionAndItsScriptFile) {
    ASSERT_EQ(krAddEventHandler(object, "door.tcl", LEFT_BUTTON_DOWN | PICK, krScriptInline, "",
                                "data", ""),
              0);
    // The empty function is still written as "", and the event bits come out joined as
    // (LEFT_BUTTON_DOWN|PICK).
    EXPECT_EQ(writeAll(kInsideAppearance), "# eventhandler EventHandler {\n"
                                           "#   filename   \"door.tcl\"\n"
                                           "#   eventType  (LEFT_BUTTON_DOWN|PICK)\n"
                                           "#   userData   \"data\"\n"
                                           "#   function   \"\"\n"
                                           "#   scriptType INLINE\n"
                                           "# }\n");
}

TEST_F(ExtensionBlockTest, EachTaskOfTheObjectGetsItsOwnBlockInQueueOrder) {
    KrManualClock clock{{100, 0}};
    // The last argument picks the block: 1 gives a PeriodicTask, 0 a SporadicTask.
    ASSERT_NE(krAddTimeOutHandler(object, "", 100, krScriptTcl, "tick", "", 1), nullptr);
    ASSERT_NE(krAddTimeOutHandler(object, "", 50, krScriptPython, "first", "", 1), nullptr);
    ASSERT_NE(krAddTimeOutHandler(object, "", 2000, krScriptNative, "later", "", 0), nullptr);
    KrObj* stranger = nullptr;
    ASSERT_EQ(krNewKrObj(world, &stranger, 0), 0);
    // The other object's task, though it has the shortest interval, is not written for this
    // object.
    ASSERT_NE(krAddTimeOutHandler(stranger, "", 10, krScriptTcl, "other", "", 1), nullptr);
    // Blocks follow the queue, 50 before 100 before 2000; the 100 ms task writes no millisecond
    // line and the native task no function line. Padding follows the longest name in each block,
    // so "function" gets four blanks beside "millisecond" and three beside "scriptType".
    EXPECT_EQ(writeAll(kBeforeNode), "# PeriodicTask {\n"
                                     "#   millisecond 50\n"
                                     "#   function    \"first\"\n"
                                     "#   scriptType  PYTHON\n"
                                     "# }\n"
                                     "# PeriodicTask {\n"
                                     "#   function   \"tick\"\n"
                                     "#   scriptType TCL\n"
                                     "# }\n"
                                     "# SporadicTask {\n"
                                     "#   millisecond 2000\n"
                                     "#   scriptType  C\n"
                                     "# }\n");
    krDeleteKrObj(stranger);
}

TEST_F(ExtensionBlockTest, AScriptWritesItsProcedureUnpadded) {
    auto* script = static_cast<KrScript*>(krMalloc(sizeof(KrScript)));
    *script = KrScript{krStrdup("go"), krScriptTcl};
    // A script record built by hand and registered as the object's Script extension is enough for
    // writesExtensionBlocks to report true.
    ASSERT_EQ(krRegisterObjExtension(object, krScriptNode, script), 0);
    EXPECT_TRUE(writesExtensionBlocks(object));
    // procedure is followed by one blank although scriptType is longer, unlike the padded blocks
    // above.
    EXPECT_EQ(writeAll(kInsideAppearance), "# script Script {\n"
                                           "#   procedure \"go\"\n"
                                           "#   scriptType TCL\n"
                                           "# }\n");
}

} // namespace
