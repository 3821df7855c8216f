/*
 * Checks the bookkeeping that every attribute-node kind shares. A node record keeps its owning
 * objects as a chain of tagSNode cells, an object names one node per kind through its slots, and a
 * world keeps one list per kind. Attach and detach are expected to keep the owner chain and the
 * slot in step, and add and remove to keep the world list and the record's world field in step.
 * Copies are expected either to own their cells or to share them. Scenes come from the
 * ShapeLeafScene fixture, and warnings are compared through its capture.
 */
#include "nodes/attr_node.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/field_types.h"
#include "nodes/texture.h"
#include "shape_leaf_scene.h"

namespace {

// Walks the owner cells from the head, so the vector keeps the chain's order; 576 compares that
// order against the order of attachment.
std::vector<KrObj*> ownersOf(const KrMwAttrNode& node) {
    std::vector<KrObj*> owners;
    for (const tagSNode* cell = node.owners; cell != nullptr; cell = cell->next)
        owners.push_back(static_cast<KrObj*>(cell->data));
    return owners;
}

// The same walk over any chain, giving its raw data pointers for the world-list checks.
std::vector<void*> listOf(const tagSNode* list) {
    std::vector<void*> items;
    for (; list != nullptr; list = list->next)
        items.push_back(list->data);
    return items;
}

using AttrNodeTest = ShapeLeafScene;

TEST_F(AttrNodeTest, AttachingTwiceLeavesOneOwner) {
    KrObj* obj = top();
    KrMwTextureTransform* node = krGFnewKrMwTextureTransform();
    ASSERT_EQ(krGFaddTextureTransformToWorld(world, node), 0);

    EXPECT_EQ(krGFattachTextureTransformToShape(obj, node), 0);
    // A second attach of the same pair returns 0, with no warning and no second cell.
    EXPECT_EQ(krGFattachTextureTransformToShape(obj, node), 0);

    EXPECT_EQ(ownersOf(node->head), std::vector<KrObj*>{obj});
    EXPECT_EQ(obj->slots.get().pTextureTransform, node);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(AttrNodeTest, OwnersKeepAttachmentOrderAndDetachRemovesOnlyTheOne) {
    KrObj* a = top();
    KrObj* b = top();
    KrObj* c = top();
    KrMwImageTexture* node = krGFnewKrMwImageTexture();
    ASSERT_EQ(krGFaddImageTextureToWorld(world, node), 0);
    for (KrObj* obj : {a, b, c})
        ASSERT_EQ(krGFattachImageTextureToShape(obj, node), 0);

    // Owners are a, b, c in attachment order; detaching b is expected to leave a, c and to clear
    // only b's slot.
    EXPECT_EQ(krGFdetachImageTextureFromShape(b, node), 0);

    EXPECT_EQ(ownersOf(node->head), (std::vector<KrObj*>{a, c}));
    EXPECT_EQ(b->slots.get().pImageTexture, nullptr);
    EXPECT_EQ(a->slots.get().pImageTexture, node);
}

// An object names one node per kind; the node it used before lets go of it, so
// deleting the object leaves no node holding a freed object.
TEST_F(AttrNodeTest, AttachingASecondNodeOfTheKindReleasesTheFirst) {
    KrObj* obj = child(top());
    addLeaf(obj, kFaceLeaf);
    KrMwTextureTransform* first = krGFnewKrMwTextureTransform();
    KrMwTextureTransform* second = krGFnewKrMwTextureTransform();
    ASSERT_EQ(krGFaddTextureTransformToWorld(world, first), 0);
    ASSERT_EQ(krGFaddTextureTransformToWorld(world, second), 0);

    ASSERT_EQ(krGFattachTextureTransformToShape(obj, first), 0);
    // The second attach is expected to take obj out of first's chain, leaving first with no
    // owners.
    ASSERT_EQ(krGFattachTextureTransformToShape(obj, second), 0);

    EXPECT_EQ(obj->slots.get().pTextureTransform, second);
    EXPECT_TRUE(ownersOf(first->head).empty());
    EXPECT_EQ(ownersOf(second->head), std::vector<KrObj*>{obj});

    // With the object gone, a change of the first node reaches nothing freed.
    remove(obj);
    EXPECT_TRUE(ownersOf(second->head).empty());
    KrSFVec2f scale{2.0, 2.0};
    // obj's earlier tie to first is gone, so this set has no owner to reach and returns 0 without
    // a warning.
    EXPECT_EQ(krGFsetTextureTransformField(&first->head.head, krGEfieldScale, krGEsfVec2f, &scale),
              0);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(AttrNodeTest, DetachingANonOwnerWarnsAndKeepsTheSlot) {
    KrObj* owner = top();
    KrObj* stranger = top();
    KrMwTextureTransform* node = krGFnewKrMwTextureTransform();
    KrMwTextureTransform* other = krGFnewKrMwTextureTransform();
    ASSERT_EQ(krGFaddTextureTransformToWorld(world, node), 0);
    ASSERT_EQ(krGFaddTextureTransformToWorld(world, other), 0);
    ASSERT_EQ(krGFattachTextureTransformToShape(owner, node), 0);
    ASSERT_EQ(krGFattachTextureTransformToShape(stranger, other), 0);
    // Empties the capture so that only the detach's warning is compared.
    capture.take();

    // node is owned only by owner, so detaching it from stranger fails with -1 and the shared
    // detach's warning, while stranger keeps other.
    EXPECT_EQ(krGFdetachTextureTransformFromShape(stranger, node), -1);

    EXPECT_EQ(capture.take(), "KrWarning: krGFdetachAttrNodeFromShape : fail to find the owner.\n");
    EXPECT_EQ(stranger->slots.get().pTextureTransform, other);
    EXPECT_EQ(ownersOf(node->head), std::vector<KrObj*>{owner});
}

// One row per kind. The typed calls are wrapped behind void* so that one loop drives both kinds,
// and list is a member pointer to that kind's chain in KrWorld.
struct WorldListCase {
    const char* kind;
    int (*add)(KrWorld*, void*);
    int (*remove)(void*);
    void* (*make)();
    int (*destroy)(void*);
    tagSNode* KrWorld::*list;
    const char* removeWarning;
};

// The lambdas capture nothing, so they convert to the plain function pointers each row holds.
const WorldListCase kWorldListCases[] = {
    {"ImageTexture",
     [](KrWorld* w, void* n) {
         return krGFaddImageTextureToWorld(w, static_cast<KrMwImageTexture*>(n));
     },
     [](void* n) { return krGFremoveImageTextureFromWorld(static_cast<KrMwImageTexture*>(n)); },
     []() -> void* { return krGFnewKrMwImageTexture(); },
     [](void* n) { return krGFdeleteKrMwImageTexture(static_cast<KrMwImageTexture*>(n)); },
     &KrWorld::imageTextureNodes,
     "KrWarning: krGFremoveImageTextureFromWorld : cannot remove the ImageTexture from no "
     "world.\n"},
    {"TextureTransform",
     [](KrWorld* w, void* n) {
         return krGFaddTextureTransformToWorld(w, static_cast<KrMwTextureTransform*>(n));
     },
     [](void* n) {
         return krGFremoveTextureTransformFromWorld(static_cast<KrMwTextureTransform*>(n));
     },
     []() -> void* { return krGFnewKrMwTextureTransform(); },
     [](void* n) { return krGFdeleteKrMwTextureTransform(static_cast<KrMwTextureTransform*>(n)); },
     &KrWorld::textureTransformNodes,
     "KrWarning: krGFremoveTextureTransformFromWorld : cannot remove the TextureTransform from "
     "no world.\n"},
};

TEST_F(AttrNodeTest, AddAndRemoveKeepTheWorldListAndTheWorldFieldInStep) {
    for (const WorldListCase& c : kWorldListCases) {
        SCOPED_TRACE(c.kind);
        void* node = c.make();
        auto* head = static_cast<KrMwAttrNode*>(node);

        // A record never added is refused with -1 and the kind's warning. After add, world is set
        // and the chain holds just this node; remove clears both without a warning, and a second
        // remove fails as the first did.
        EXPECT_EQ(c.remove(node), -1);
        EXPECT_EQ(capture.take(), c.removeWarning);

        ASSERT_EQ(c.add(world, node), 0);
        EXPECT_EQ(head->head.world, world);
        EXPECT_EQ(listOf(world->*c.list), std::vector<void*>{node});

        EXPECT_EQ(c.remove(node), 0);
        EXPECT_EQ(head->head.world, nullptr);
        EXPECT_EQ(world->*c.list, nullptr);
        EXPECT_EQ(capture.take(), "");

        EXPECT_EQ(c.remove(node), -1);
        EXPECT_EQ(capture.take(), c.removeWarning);
        // The record is out of every list by now, so the test deletes it itself.
        EXPECT_EQ(c.destroy(node), 0);
    }
}

// text is used as a printf format with operation as its argument; snprintf cuts anything past 159
// characters and still ends the string.
std::string format(const char* text, const char* operation) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, text, operation);
    return buffer;
}

// A failed add needs a list cell that cannot be had, which a test cannot
// provoke; the wording of every kind is checked here instead.
TEST(AttrNodeKinds, WorldTextsReadAsEachKindWordsThem) {
    struct {
        AttrNodeWorldTexts texts;
        const char* add;
        const char* remove;
    } cases[] = {
        {kAppearanceWorldTexts, "X : fail to add a Appearance to world.",
         "X : cannot remove the appearance from no world."},
        {kMaterialWorldTexts, "X : fail to add a Material to world.",
         "X : cannot remove the material from no world."},
        {kColorWorldTexts, "X : fail to add a Color to world.",
         "X : cannot remove the Color from no world."},
        {kCoordinateWorldTexts, "X : fail to add a Cordinate to world.",
         "X : cannot remove the Coordinate from no world."},
        {kNormalWorldTexts, "X : fail to add a Normal to world.",
         "X : cannot remove the normal from no world."},
        {kTextureCoordinateWorldTexts, "X : fail to add a TextureCoordinate to world.",
         "X : cannot remove the TextureCoordinate from no world."},
        {kImageTextureWorldTexts, "X : fail to add a ImageTexture to world.",
         "X : cannot remove the ImageTexture from no world."},
        {kTextureTransformWorldTexts, "X : fail to add a TextureTransform to world.",
         "X : cannot remove the TextureTransform from no world."},
        {kMovieTextureWorldTexts, "X : fail to add a MovieTexture to world.",
         "X : cannot remove the movieTexture from no world."},
        {kBackgroundWorldTexts, "X : fail to add a Background to world.",
         "X : cannot remove the Background from no world."},
    };
    for (const auto& c : cases) {
        // Each kind's two texts are formatted with X as the operation name and compared word for
        // word.
        EXPECT_EQ(format(c.texts.addFailure, "X"), c.add);
        EXPECT_EQ(format(c.texts.removeFromNoWorld, "X"), c.remove);
    }
}

TEST_F(AttrNodeTest, DeepCopyOwnsItsCellsAndShallowCopySharesThem) {
    KrObj* a = top();
    KrObj* b = top();
    KrMwTextureTransform* source = krGFnewKrMwTextureTransform();
    ASSERT_EQ(krGFaddTextureTransformToWorld(world, source), 0);
    ASSERT_EQ(krGFattachTextureTransformToShape(a, source), 0);
    ASSERT_EQ(krGFattachTextureTransformToShape(b, source), 0);
    source->rotation = 0.25;

    // The deep copy lists a and b in cells of its own, belongs to no world, and carries the
    // rotation over.
    KrMwTextureTransform* deep = krGFnewCopyKrMwTextureTransform(source);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(ownersOf(deep->head), (std::vector<KrObj*>{a, b}));
    EXPECT_NE(deep->head.owners, source->head.owners);
    EXPECT_EQ(deep->rotation, 0.25);
    EXPECT_EQ(deep->head.head.world, nullptr);

    // Detaching a from the copy leaves source's chain a, b whole, so the two chains share no cell.
    ASSERT_EQ(krGFdetachAttrNodeFromShape(a, &deep->head), 0);
    EXPECT_EQ(ownersOf(source->head), (std::vector<KrObj*>{a, b}));
    EXPECT_EQ(krGFdeleteKrMwTextureTransform(deep), 0);

    KrMwTextureTransform shallow{};
    ASSERT_EQ(krGFinitKrMwTextureTransform(&shallow), 0);
    // The shallow copy points at the source's very chain.
    ASSERT_EQ(krGFshallowCopyKrMwTextureTransform(&shallow, source), 0);
    EXPECT_EQ(shallow.head.owners, source->head.owners);
    EXPECT_EQ(shallow.rotation, 0.25);
    // The cells are the source's: the shallow copy lets go without freeing them.
    shallow.head.owners = nullptr;
    EXPECT_EQ(krGFclearKrMwTextureTransform(&shallow), 0);
}

TEST(AttrNodeRecords, DeletingANullRecordDoesNothing) {
    KrDiagnosticCapture capture;
    // A plain TEST has no fixture, so it makes its own capture; deleting null is expected to
    // return 0 with no warning.
    EXPECT_EQ(krGFdeleteKrMwImageTexture(nullptr), 0);
    EXPECT_EQ(krGFdeleteKrMwTextureTransform(nullptr), 0);
    EXPECT_EQ(capture.text(), "");
}

// The world deletes the objects first (each detaching itself) and then its
// node records; the sanitizer checks that nothing is left or touched twice.
TEST_F(AttrNodeTest, WorldDeletesItsNodesAfterTheirOwners) {
    KrObj* parent = top();
    KrObj* obj = child(parent);
    KrMwImageTexture* image = krGFnewKrMwImageTexture();
    KrMwTextureTransform* transform = krGFnewKrMwTextureTransform();
    ASSERT_EQ(krGFaddImageTextureToWorld(world, image), 0);
    ASSERT_EQ(krGFaddTextureTransformToWorld(world, transform), 0);
    ASSERT_EQ(krGFattachImageTextureToShape(obj, image), 0);
    ASSERT_EQ(krGFattachTextureTransformToShape(parent, transform), 0);
    // transform ends with two owners, parent and obj, and obj also owns image, so deleting the
    // world has three attachments to undo before freeing the records.
    ASSERT_EQ(krGFattachTextureTransformToShape(obj, transform), 0);
}

} // namespace
