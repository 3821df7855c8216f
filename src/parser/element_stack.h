// The VRML 1.0 element stack: one level per open group, each level the local
// and world transforms and the current property record of every slot.
#pragma once

#include "base/rotate_trans.h"
#include "node_list.h"

// Element slots; 0 and 1 hold owned transforms, the others the parser-node
// record that pushed them.
enum VpElementSlot : int {
    krPEelementLocalRT = 0,
    krPEelementWorldRT = 1,
    krPEelementAttributes = 2,
    krPEelementCalendarTask = 3,
    krPEelementCoordinate3 = 4,
    krPEelementEventHandler = 5,
    krPEelementFontStyle = 6,
    krPEelementInfo = 7,
    krPEelementMaterialBinding = 8,
    krPEelementMaterial = 9,
    krPEelementMatrixTransform = 10,
    krPEelementMovie2 = 11,
    krPEelementNormalBinding = 12,
    krPEelementNormal = 13,
    krPEelementPeriodicTask = 14,
    krPEelementRotation = 15,
    krPEelementScale = 16,
    krPEelementScript = 17,
    krPEelementShapeHints = 18,
    krPEelementSporadicTask = 19,
    krPEelementTexture2 = 20,
    krPEelementTexture2Transform = 21,
    krPEelementTextureCoordinate2 = 22,
    krPEelementTransform = 23,
    krPEelementTranslation = 24,
    krPEelementTransparentTexture2 = 25,
    krPEelementColor = 26,
    krPEelementImageTexture = 27,
    krPEelementMovieTexture = 28,
    krPEelementPixelTexture = 29,
    krPEelementAudioClip = 30,
    krPEelementAppearance = 31,
    krPEelementKavoAppearance = 32,
};

inline constexpr int krPEelementSlots = 33;

struct VpElement {
    VpElement* newer;
    VpElement* older;
    void* data;
};

struct ElementLevel {
    VpElement* top[krPEelementSlots];
};

// The levels of one reading (ReadState::elements), innermost last. Levels a
// failed reading leaves open go with it.
struct ElementStack {
    ElementLevel** levels = nullptr;
    int count = 0;

    ElementStack() = default;
    ElementStack(const ElementStack&) = delete;
    ElementStack& operator=(const ElementStack&) = delete;
    ~ElementStack();
};

// Pushes a level; with inherit 0 it starts from the enclosing level's world
// transform and slot tops, with 1 from nothing. 0 or -5.
int krPFaddStackVpElement(int inherit);
// Frees the current level with its transforms and element cells; 0 or -5.
int krPFpopStackVpElement();
void krPFdelStackVpElement();

// A level that a reader opens around what it builds (a Shape's appearance
// and geometry, a Text's font style, a Sound's source): the destructor pops
// it on every road out, so a failed object leaves the stack as it found it.
class ScopedLevel {
  public:
    ScopedLevel() = default;
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;
    ~ScopedLevel() {
        if (open_)
            krPFpopStackVpElement();
    }
    // krPFaddStackVpElement(0)'s result.
    int open() {
        const int result = krPFaddStackVpElement(0);
        open_ = result == 0;
        return result;
    }
    int close() {
        open_ = false;
        return krPFpopStackVpElement();
    }

  private:
    bool open_ = false;
};

// What the nodes traversed in a level of their own changed, to be put in
// force on the enclosing level as if they had been traversed there: the
// transforms they composed and the entry on top of each property slot.
struct LevelChanges {
    KrRotateTrans local;
    KrRotateTrans world;
    void* tops[krPEelementSlots];
};
// The current level's transforms and slot tops (the identity and nothing
// without a level). Only a level pushed fresh, whose LocalRT started as the
// identity, holds in its LocalRT just what was composed inside it.
LevelChanges takeLevelChanges();
// Composes the local transform into the current level's, takes the world
// transform over and pushes each top the current level does not hold on its
// slot already; 0 or -5.
int putLevelChangesInForce(const LevelChanges& changes);

// Pushes data onto a slot of the current level; 0, -1 without a level, or -5.
int krPFaddVpElement(int slot, void* data);
// Pushes a new identity transform onto slot 0 or 1.
int krPFaddKrRotateTrans(int slot);
void krPFpopVpElement(int slot);
// Pops the slot's top entry from the current level and from each enclosing
// level that passed the same entry down, so an entry that one object uses
// up (a Kavo_Appearance) reaches no later object of an enclosing group.
void krPFconsumeVpElement(int slot);
// The data on top of the slot, or null.
void* krPFgetDataInVpElement(int slot);
const char* krPFVRMLNodeIndex2Str(int slot);

// The record in force on a property slot (2 to 32): the one on top, or the
// DEF record it names when that is a USE; null when the slot is empty.
VpNodeList* recordInForce(int slot);

// The node data of the record in force, as the record type its reader makes;
// null when the slot is empty or the record has no data.
template <typename Record> Record* nodeDataInForce(int slot) {
    VpNodeList* record = recordInForce(slot);
    return record != nullptr ? static_cast<Record*>(record->nodeData) : nullptr;
}
