#include "readers/extension_readers.h"

#include <cstdint>

#include "base/memory.h"
#include "element_stack.h"
#include "node_list.h"
#include "nodes/event_handler.h"
#include "nodes/shape.h"
#include "nodes/timeout.h"
#include "parser_messages.h"
#include "scene/event_codes.h"
#include "scene/leaf.h"
#include "scene/object.h"

namespace {

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

void setBit(uint32_t& flags, uint32_t bit, bool on) {
    flags = on ? flags | bit : flags & ~bit;
}

void setBit(uint8_t& flags, uint8_t bit, bool on) {
    flags = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
}

// Handlers react to a pick where the file asks for a right button press.
uint32_t mapEventTypeMask(uint32_t mask) {
    if ((mask & RIGHT_BUTTON_DOWN) == 0)
        return mask;
    return (mask & ~uint32_t{RIGHT_BUTTON_DOWN}) | PICK;
}

bool isAttributedShape(const KrLeaf* leaf) {
    return leaf->leafType >= krAsciiTextLeaf && leaf->leafType <= krSphereLeaf;
}

void setShapeBits(KrLeaf* chain, const VpAttributes& attributes) {
    for (KrLeaf* leaf = chain; leaf != nullptr; leaf = leaf->next) {
        if (!isAttributedShape(leaf))
            continue;
        uint8_t& flags = reinterpret_cast<KrShape*>(leaf)->flags;
        setBit(flags, KR_SHAPE_BACKFACE, attributes.backface != 0);
        setBit(flags, KR_SHAPE_GOURAUD, attributes.gouraud != 0);
        setBit(flags, KR_SHAPE_DBLSIDE, attributes.dblside != 0);
    }
}

void setObjectFlags(KrObj* object, const VpAttributes& attributes) {
    setBit(object->obj_flags, KR_OBJ_VISIBLE, attributes.visible != 0);
    setBit(object->obj_flags, KR_OBJ_GRASP, attributes.grasp != 0);
    setBit(object->obj_flags, KR_OBJ_SOLID, attributes.solid != 0);
    setBit(object->obj_flags, KR_OBJ_COLLISION, attributes.collision != 0);
    setBit(object->obj_flags, KR_OBJ_MOBILE, attributes.mobile != 0);
    setBit(object->obj_flags, KR_OBJ_SPRITE, attributes.sprite != 0);
}

// Periodic and one-shot tasks differ only in their slot and task type.
int addTimeOutHandlers(VpNodeList* record, int slot, int taskType) {
    while (const auto* task = nodeDataInForce<VpPeriodicTask>(slot)) {
        if (record->obj != nullptr &&
            krAddTimeOutHandler(record->obj, orEmpty(task->filename), task->millisecond,
                                task->scriptType, orEmpty(task->function), orEmpty(task->userData),
                                taskType) == nullptr) {
            krPFwarning(taskType == 1 ? "krPFsetKrPeriodicTask" : "krPFsetKrSporadicTask",
                        "krAddTimeOutHandler( ) failed.");
            return -1;
        }
        krPFpopVpElement(slot);
    }
    return 0;
}

} // namespace

int krPFsetKrAttributes(VpNodeList* record) {
    auto* attributes = nodeDataInForce<VpAttributes>(krPEelementAttributes);
    if (attributes == nullptr || record->obj == nullptr)
        return 0;
    KrObj* object = record->obj;
    if (attributes->comment != nullptr) {
        krFree(object->head.comment[3]);
        object->head.comment[3] = attributes->comment;
        attributes->comment = nullptr;
    }
    setObjectFlags(object, *attributes);
    // The leaves may still wait on the record to be added to the object.
    setShapeBits(record->leaves, *attributes);
    setShapeBits(object->firstLeaf, *attributes);
    krPFpopVpElement(krPEelementAttributes);
    return 0;
}

int krPFgetAssignIdInAttributes() {
    const auto* attributes = nodeDataInForce<VpAttributes>(krPEelementAttributes);
    return attributes != nullptr ? attributes->assignId : 0;
}

int krPFsetKrEventHandler(VpNodeList* record, int* createNotify) {
    *createNotify = 0;
    while (const auto* handler = nodeDataInForce<VpEventHandler>(krPEelementEventHandler)) {
        uint32_t mask = mapEventTypeMask(handler->eventType);
        if ((mask & CREATE_NOTIFY) != 0)
            *createNotify = 1;
        if (record->obj != nullptr &&
            krAddEventHandler(record->obj, orEmpty(handler->filename), mask, handler->scriptType,
                              orEmpty(handler->function), orEmpty(handler->userData),
                              orEmpty(handler->actionObject)) != 0) {
            krPFwarning("krPFsetKrEventHandler", "krAddEventHandler( ) failed.");
            return -1;
        }
        krPFpopVpElement(krPEelementEventHandler);
    }
    return 0;
}

int krPFsetKrPeriodicTask(VpNodeList* record) {
    return addTimeOutHandlers(record, krPEelementPeriodicTask, 1);
}

int krPFsetKrSporadicTask(VpNodeList* record) {
    return addTimeOutHandlers(record, krPEelementSporadicTask, 0);
}

int krPFsetKrCalendarTask(VpNodeList*) {
    while (nodeDataInForce<VpCalendarTask>(krPEelementCalendarTask) != nullptr) {
        krPFwarning("krPFsetKrCalendarTask", "The CalenderTask node is unsupported yet.");
        krPFpopVpElement(krPEelementCalendarTask);
    }
    return 0;
}
