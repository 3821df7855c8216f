/*
 * Keeps the element stack of the current reading, one level per open group, each slot a doubly
 * linked list of elements with the newest on top. A new level always gets its own identity LocalRT
 * and WorldRT; when it inherits, it copies the enclosing world transform by value and pushes the
 * enclosing tops of slots 2 and up, sharing their data pointers. Slots 0 and 1 own their
 * transforms and free them on pop, while the other slots only point at parser records held
 * elsewhere. takeLevelChanges, read on an inner level, and putLevelChangesInForce, applied once
 * the enclosing level is current again, carry what was built inside back outward.
 */
#include "element_stack.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "base/memory.h"
#include "base/rotate_trans.h"
#include "parser_messages.h"
#include "read_state.h"

namespace {

// All element state lives in the read state, so each reading has a stack of its own.
ElementStack& elements() {
    return readState().elements;
}

bool holdsTransform(int slot) {
    return slot == krPEelementLocalRT || slot == krPEelementWorldRT;
}

bool isSlot(int slot) {
    return slot >= 0 && slot < krPEelementSlots;
}

ElementLevel* currentLevel() {
    const ElementStack& stack = elements();
    // Levels are innermost last; null means no level is open, which every public call checks for.
    return stack.count > 0 ? stack.levels[stack.count - 1] : nullptr;
}

// Unlinks and frees the top element of a slot, with its transform.
void popTop(ElementLevel* level, int slot) {
    VpElement* top = level->top[slot];
    if (top == nullptr)
        return;
    // The older element becomes the top, and its newer link is cleared so that it does not point
    // at the cell freed below.
    level->top[slot] = top->older;
    if (top->older != nullptr)
        top->older->newer = nullptr;
    // Only the transform slots own their data; property data belongs to the record that pushed it.
    if (holdsTransform(slot))
        krFree(top->data);
    krFree(top);
}

void freeLevel(ElementLevel* level) {
    // Emptying every slot first frees each owned transform before the level itself.
    for (int slot = 0; slot < krPEelementSlots; ++slot)
        while (level->top[slot] != nullptr)
            popTop(level, slot);
    krFree(level);
}

KrRotateTrans* newKrRotateTrans() {
    auto* transform = static_cast<KrRotateTrans*>(krMalloc(sizeof(KrRotateTrans)));
    if (transform == nullptr) {
        krPFwarning("newKrRotateTrans", "cannot allocate memory for KrRotateTrans.");
        return nullptr;
    }
    krRTIdentity(*transform);
    return transform;
}

// Pushes data onto a slot of a given level.
int pushElement(ElementLevel* level, int slot, void* data) {
    auto* element = static_cast<VpElement*>(krMalloc(sizeof(VpElement)));
    if (element == nullptr) {
        krPFwarning("newVpElement", "cannot allocate memory for VpElement.");
        return -5;
    }
    *element = VpElement{nullptr, level->top[slot], data};
    if (level->top[slot] != nullptr)
        level->top[slot]->newer = element;
    level->top[slot] = element;
    return 0;
}

int pushTransform(ElementLevel* level, int slot) {
    KrRotateTrans* transform = newKrRotateTrans();
    if (transform == nullptr)
        return -5;
    if (int result = pushElement(level, slot, transform); result != 0) {
        // The cell could not be made, so nothing else holds the transform and it is freed here.
        krFree(transform);
        return result;
    }
    return 0;
}

// Fills a fresh level: identity transforms, and with an enclosing level its
// world transform and the tops of its property slots.
int fillLevel(ElementLevel* level, const ElementLevel* enclosing) {
    if (int result = pushTransform(level, krPEelementLocalRT); result != 0)
        return result;
    if (int result = pushTransform(level, krPEelementWorldRT); result != 0)
        return result;
    if (enclosing == nullptr)
        return 0;
    // Copied by value, so what is composed inside this level leaves the enclosing world transform
    // as it was; LocalRT stays the identity.
    if (const VpElement* world = enclosing->top[krPEelementWorldRT]; world != nullptr)
        *static_cast<KrRotateTrans*>(level->top[krPEelementWorldRT]->data) =
            *static_cast<const KrRotateTrans*>(world->data);
    // Each inherited entry is a new cell sharing the enclosing data pointer, so popping it here
    // leaves the enclosing level's entry in place.
    for (int slot = krPEelementAttributes; slot < krPEelementSlots; ++slot) {
        const VpElement* top = enclosing->top[slot];
        if (top == nullptr)
            continue;
        if (int result = pushElement(level, slot, top->data); result != 0)
            return result;
    }
    return 0;
}

// Indexed by slot number, but it names slots 0 to 26 only.
constexpr const char* kSlotNames[] = {
    "LocalRT",
    "WorldRT",
    "Attributes",
    "CalendarTask",
    "Coordinate3",
    "EventHandler",
    "FontStyle",
    "Info",
    "MaterialBinding",
    "Material",
    "MatrixTransform",
    "Movie2",
    "NormalBinding",
    "Normal",
    "PeriodicTask",
    "Rotation",
    "Scale",
    "Script",
    "ShapeHints",
    "SporadicTask",
    "Texture2",
    "Texture2Transform",
    "TextureCoordinate2",
    "Transform",
    "Translation",
    "TransparentTexture2",
    "Color",
};

} // namespace

int krPFaddStackVpElement(int inherit) {
    auto* level = static_cast<ElementLevel*>(krMalloc(sizeof(ElementLevel)));
    if (level == nullptr) {
        krPFwarning("newVpElementList", "cannot allocate memory for element list of VpElement.");
        return -5;
    }
    // Every slot top starts null, which popTop and freeLevel rely on.
    std::memset(level, 0, sizeof(ElementLevel));
    // Any nonzero inherit starts the level from nothing.
    const ElementLevel* enclosing = inherit == 0 ? currentLevel() : nullptr;
    if (int result = fillLevel(level, enclosing); result != 0) {
        // Frees whatever fillLevel had already pushed, so a failed push leaves no half-built
        // level.
        freeLevel(level);
        return result;
    }
    ElementStack& stack = elements();
    // Grows by exactly one pointer per push: a count of 3 asks for a block of 4.
    auto* grown = static_cast<ElementLevel**>(
        krRealloc(stack.levels, (std::size_t(stack.count) + 1) * sizeof(ElementLevel*)));
    if (grown == nullptr) {
        freeLevel(level);
        krPFwarning("newStackVpElementUp", "cannot allocate memory for stack list of VpElement.");
        return -5;
    }
    stack.levels = grown;
    stack.levels[stack.count++] = level;
    return 0;
}

int krPFpopStackVpElement() {
    ElementStack& stack = elements();
    if (stack.count == 0)
        return 0;
    freeLevel(stack.levels[--stack.count]);
    if (stack.count == 0) {
        // The array goes once the stack is empty, so the next push reallocates from null.
        krFree(stack.levels);
        stack.levels = nullptr;
    }
    // Shrinking is left to the next push; a smaller block never fails to be
    // kept, so the warning of a failed shrink cannot arise.
    return 0;
}

void krPFdelStackVpElement() {
    while (elements().count > 0)
        krPFpopStackVpElement();
}

ElementStack::~ElementStack() {
    // Levels still open when the reading ends are freed here, without going through the pop
    // warnings.
    while (count > 0)
        freeLevel(levels[--count]);
    krFree(levels);
}

LevelChanges takeLevelChanges() {
    // With no level the result is the identity transforms and no tops.
    LevelChanges changes{};
    krRTIdentity(changes.local);
    krRTIdentity(changes.world);
    const ElementLevel* level = currentLevel();
    if (level == nullptr)
        return changes;
    if (const VpElement* local = level->top[krPEelementLocalRT]; local != nullptr)
        changes.local = *static_cast<const KrRotateTrans*>(local->data);
    if (const VpElement* world = level->top[krPEelementWorldRT]; world != nullptr)
        changes.world = *static_cast<const KrRotateTrans*>(world->data);
    // tops stays null on slots 0 and 1; only property slots are taken.
    for (int slot = krPEelementAttributes; slot < krPEelementSlots; ++slot)
        changes.tops[slot] = level->top[slot] != nullptr ? level->top[slot]->data : nullptr;
    return changes;
}

int putLevelChangesInForce(const LevelChanges& changes) {
    ElementLevel* level = currentLevel();
    if (level == nullptr)
        return 0;
    if (VpElement* local = level->top[krPEelementLocalRT]; local != nullptr)
        krRTMult2(changes.local, *static_cast<KrRotateTrans*>(local->data));
    // The world transform as it was built inside, not composed again: the
    // same bits as had the nodes been traversed at this level.
    if (VpElement* world = level->top[krPEelementWorldRT]; world != nullptr)
        *static_cast<KrRotateTrans*>(world->data) = changes.world;
    for (int slot = krPEelementAttributes; slot < krPEelementSlots; ++slot) {
        void* top = changes.tops[slot];
        // Slots with nothing inside are skipped, and so is a top this level already holds, such as
        // an entry the inner level only inherited, so it is not pushed a second time.
        if (top == nullptr || (level->top[slot] != nullptr && level->top[slot]->data == top))
            continue;
        if (int result = pushElement(level, slot, top); result != 0)
            return result;
    }
    return 0;
}

int krPFaddVpElement(int slot, void* data) {
    assert(data != nullptr && isSlot(slot));
    // The assert stops debug builds; other builds return -1.
    if (data == nullptr || !isSlot(slot))
        return -1;
    ElementLevel* level = currentLevel();
    if (level == nullptr) {
        // With no level a transform would have no owner, so it is freed; property data is left to
        // its record.
        if (holdsTransform(slot))
            krFree(data);
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotJoinElementList);
        return -1;
    }
    return pushElement(level, slot, data);
}

int krPFaddKrRotateTrans(int slot) {
    assert(holdsTransform(slot));
    if (!holdsTransform(slot))
        return -1;
    KrRotateTrans* transform = newKrRotateTrans();
    if (transform == nullptr)
        return -5;
    return krPFaddVpElement(slot, transform);
}

void krPFpopVpElement(int slot) {
    ElementLevel* level = currentLevel();
    if (level != nullptr && isSlot(slot))
        popTop(level, slot);
}

void krPFconsumeVpElement(int slot) {
    const ElementLevel* current = currentLevel();
    if (current == nullptr || !isSlot(slot) || current->top[slot] == nullptr)
        return;
    const void* data = current->top[slot]->data;
    const ElementStack& stack = elements();
    // Walks outward from the innermost level, popping while each level's top holds the same data,
    // and stops at the first level whose top differs, such as one that pushed an entry of its own.
    for (int index = stack.count - 1; index >= 0; --index) {
        ElementLevel* level = stack.levels[index];
        if (level->top[slot] == nullptr || level->top[slot]->data != data)
            break;
        popTop(level, slot);
    }
}

void* krPFgetDataInVpElement(int slot) {
    const ElementLevel* level = currentLevel();
    if (level == nullptr || !isSlot(slot) || level->top[slot] == nullptr)
        return nullptr;
    return level->top[slot]->data;
}

const char* krPFVRMLNodeIndex2Str(int slot) {
    constexpr int named = sizeof kSlotNames / sizeof kSlotNames[0];
    // Any slot outside the named ones, 27 to 32 included, gives the empty string.
    return slot >= 0 && slot < named ? kSlotNames[slot] : "";
}

VpNodeList* recordInForce(int slot) {
    assert(!holdsTransform(slot));
    if (holdsTransform(slot))
        return nullptr;
    auto* record = static_cast<VpNodeList*>(krPFgetDataInVpElement(slot));
    // A USE is followed to its DEF once; a USE without a DEF record comes back as itself.
    if (record != nullptr && record->kind == krPEnodeUSE && record->defRecord != nullptr)
        return record->defRecord;
    return record;
}
