/*
 * Reads five VRML 1.0 extension property nodes into records and later applies the records in force
 * to each newly made scene object. Each node has a field-info table used for lookup and a kept
 * table that maps a field id to a record offset and a storage kind, and keepField stores every
 * parsed value through that kept table. The trv slot pushes the record onto its element slot.
 * After an object is made, the krPFsetKr* attachers read each record in force, apply it and pop
 * it, so a record is used up by the object it is applied to. Strings in a record belong to it and
 * are freed by the del slots; a comment handed to an object is first nulled in the record.
 */
#include "readers/extension_readers.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/field_types.h"
#include "base/memory.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/event_handler.h"
#include "nodes/shape.h"
#include "nodes/timeout.h"
#include "parser_messages.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/event_codes.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "value_readers.h"
#include "writer_notices.h"

namespace {

// Unset string fields reach the scene calls as "" rather than as null.
const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Sets or clears only the given bits: flags 0b0101 with bit 0b0010 on gives 0b0111, and with bit
// 0b0100 off gives 0b0001.
void setBit(uint32_t& flags, uint32_t bit, bool on) {
    flags = on ? flags | bit : flags & ~bit;
}

// The cast is needed because ~bit and the | and & promote to int before the result is narrowed
// back to eight bits.
void setBit(uint8_t& flags, uint8_t bit, bool on) {
    flags = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
}

// Handlers react to a pick where the file asks for a right button press.
uint32_t mapEventTypeMask(uint32_t mask) {
    // A mask without the right-button bit passes through unchanged.
    if ((mask & RIGHT_BUTTON_DOWN) == 0)
        return mask;
    // For example RIGHT_BUTTON_DOWN|CREATE_NOTIFY becomes PICK|CREATE_NOTIFY: the right-button bit
    // is cleared and the pick bit is added.
    return (mask & ~uint32_t{RIGHT_BUTTON_DOWN}) | PICK;
}

// Relies on the leaf types from krAsciiTextLeaf through krSphereLeaf lying in one unbroken run;
// only leaves in that run are treated as KrShape.
bool isAttributedShape(const KrLeaf* leaf) {
    return leaf->leafType >= krAsciiTextLeaf && leaf->leafType <= krSphereLeaf;
}

// Walks the whole chain through next and leaves non-shape leaves untouched. Each flag is
// explicitly set or cleared, so the result follows the attributes and not any earlier bit.
void setShapeBits(KrLeaf* chain, const VpAttributes& attributes) {
    for (KrLeaf* leaf = chain; leaf != nullptr; leaf = leaf->next) {
        if (!isAttributedShape(leaf))
            continue;
        // The cast is only valid because isAttributedShape accepted this leaf just above.
        uint8_t& flags = reinterpret_cast<KrShape*>(leaf)->flags;
        setBit(flags, KR_SHAPE_BACKFACE, attributes.backface != 0);
        setBit(flags, KR_SHAPE_GOURAUD, attributes.gouraud != 0);
        setBit(flags, KR_SHAPE_DBLSIDE, attributes.dblside != 0);
    }
}

// Any nonzero field counts as on. assignId and comment are not flags and are handled elsewhere.
void setObjectFlags(KrObj* object, const VpAttributes& attributes) {
    setBit(object->obj_flags, KR_OBJ_VISIBLE, attributes.visible != 0);
    setBit(object->obj_flags, KR_OBJ_GRASP, attributes.grasp != 0);
    setBit(object->obj_flags, KR_OBJ_SOLID, attributes.solid != 0);
    setBit(object->obj_flags, KR_OBJ_COLLISION, attributes.collision != 0);
    setBit(object->obj_flags, KR_OBJ_MOBILE, attributes.mobile != 0);
    setBit(object->obj_flags, KR_OBJ_SPRITE, attributes.sprite != 0);
}

// Periodic and one-shot tasks differ only in their slot and task type. A
// task the queue refuses is reported and dropped: left in force it would
// hold back the tasks under it and be tried again on every later object.
int addTimeOutHandlers(VpNodeList* record, int slot, int taskType) {
    // A refused task sets -1 but the loop goes on, so every task in force is still tried.
    int result = 0;
    // Each pass pops one entry, so the loop ends once the slot has nothing in force.
    while (const auto* task = nodeDataInForce<VpPeriodicTask>(slot)) {
        // Without an object, tasks are popped without being added and without a warning.
        if (record->obj != nullptr &&
            krAddTimeOutHandler(record->obj, orEmpty(task->filename), task->millisecond,
                                task->scriptType, orEmpty(task->function), orEmpty(task->userData),
                                taskType) == nullptr) {
            // The taskType chooses which attacher the warning names: 1 is periodic, anything else
            // sporadic.
            krPFwarning(taskType == 1 ? "krPFsetKrPeriodicTask" : "krPFsetKrSporadicTask",
                        "krAddTimeOutHandler( ) failed.");
            result = -1;
        }
        // The pop happens whether or not the task was added.
        krPFpopVpElement(slot);
    }
    return result;
}

// --- Family slots -----------------------------------------------------------------------

constexpr int32_t kInlineScript = krScriptInline;

// Rows give the field kind, value type, field id and name; the row with an empty name closes the
// table.
constexpr VpFieldInfo kEventHandlerFields[] = {
    {kFieldVrml10, krGEsfString, krGEfieldFilename, "filename"},
    {kFieldVrml10, krGEsfBitMask, krGEfieldEventType, "eventType"},
    {kFieldVrml10, krGEsfString, krGEfieldUserData, "userData"},
    {kFieldVrml10, krGEsfString, krGEfieldFunction, "function"},
    {kFieldVrml10, krGEsfString, krGEfieldActionObject, "actionObject"},
    {kFieldVrml10, krGEsfEnum, krGEfieldScriptType, "scriptType"},
    {0, 0, 0, ""},
};

// PeriodicTask and SporadicTask read the same fields.
constexpr VpFieldInfo kTaskFields[] = {
    {kFieldVrml10, krGEsfString, krGEfieldFilename, "filename"},
    {kFieldVrml10, krGEsfInt32, krGEfieldMillisecond, "millisecond"},
    {kFieldVrml10, krGEsfString, krGEfieldUserData, "userData"},
    {kFieldVrml10, krGEsfString, krGEfieldFunction, "function"},
    {kFieldVrml10, krGEsfEnum, krGEfieldScriptType, "scriptType"},
    {0, 0, 0, ""},
};

// Unlike the other tasks, the date is kept as a string and there is no millisecond.
constexpr VpFieldInfo kCalendarTaskFields[] = {
    {kFieldVrml10, krGEsfString, krGEfieldFilename, "filename"},
    {kFieldVrml10, krGEsfString, krGEfieldDate, "date"},
    {kFieldVrml10, krGEsfString, krGEfieldUserData, "userData"},
    {kFieldVrml10, krGEsfString, krGEfieldFunction, "function"},
    {kFieldVrml10, krGEsfEnum, krGEfieldScriptType, "scriptType"},
    {0, 0, 0, ""},
};

// Ten Boolean fields and one string; the order here need not match kAttributesKept.
constexpr VpFieldInfo kAttributesFields[] = {
    {kFieldVrml10, krGEsfBool, krGEfieldVisible, "visible"},
    {kFieldVrml10, krGEsfBool, krGEfieldGrasp, "grasp"},
    {kFieldVrml10, krGEsfBool, krGEfieldSolid, "solid"},
    {kFieldVrml10, krGEsfBool, krGEfieldCollision, "collision"},
    {kFieldVrml10, krGEsfBool, krGEfieldMobile, "mobile"},
    {kFieldVrml10, krGEsfBool, krGEfieldBackface, "backface"},
    {kFieldVrml10, krGEsfBool, krGEfieldGouraud, "gouraud"},
    {kFieldVrml10, krGEsfBool, krGEfieldAssignId, "assignId"},
    {kFieldVrml10, krGEsfBool, krGEfieldDblside, "dblside"},
    {kFieldVrml10, krGEsfBool, krGEfieldSprite, "sprite"},
    {kFieldVrml10, krGEsfString, krGEfieldComment, "comment"},
    {0, 0, 0, ""},
};

// How each field of the five records is kept: a string taken over, a 32-bit
// word (integer, Boolean or bit mask), or a script-type keyword.
enum class Kept { Text, Word, ScriptType };

// Row of a kept table: offset is in bytes from the start of the record's nodeData.
struct KeptField {
    int fieldId;
    Kept kept;
    std::size_t offset;
};

// Using offsetof means a row follows the member even if the record's layout changes.
#define KR_KEPT(Record, id, kept, member)                                                          \
    KeptField {                                                                                    \
        id, Kept::kept, offsetof(Record, member)                                                   \
    }

// A field id listed in kEventHandlerFields but missing here would make keepField return -1.
constexpr KeptField kEventHandlerKept[] = {
    KR_KEPT(VpEventHandler, krGEfieldFilename, Text, filename),
    KR_KEPT(VpEventHandler, krGEfieldEventType, Word, eventType),
    KR_KEPT(VpEventHandler, krGEfieldUserData, Text, userData),
    KR_KEPT(VpEventHandler, krGEfieldFunction, Text, function),
    KR_KEPT(VpEventHandler, krGEfieldActionObject, Text, actionObject),
    KR_KEPT(VpEventHandler, krGEfieldScriptType, ScriptType, scriptType),
};

// Serves both PeriodicTask and SporadicTask, since VpSporadicTask is an alias of VpPeriodicTask.
constexpr KeptField kTaskKept[] = {
    KR_KEPT(VpPeriodicTask, krGEfieldFilename, Text, filename),
    KR_KEPT(VpPeriodicTask, krGEfieldMillisecond, Word, millisecond),
    KR_KEPT(VpPeriodicTask, krGEfieldUserData, Text, userData),
    KR_KEPT(VpPeriodicTask, krGEfieldFunction, Text, function),
    KR_KEPT(VpPeriodicTask, krGEfieldScriptType, ScriptType, scriptType),
};

constexpr KeptField kCalendarTaskKept[] = {
    KR_KEPT(VpCalendarTask, krGEfieldFilename, Text, filename),
    KR_KEPT(VpCalendarTask, krGEfieldDate, Text, date),
    KR_KEPT(VpCalendarTask, krGEfieldUserData, Text, userData),
    KR_KEPT(VpCalendarTask, krGEfieldFunction, Text, function),
    KR_KEPT(VpCalendarTask, krGEfieldScriptType, ScriptType, scriptType),
};

// One row for each of the eleven fields in kAttributesFields; comment is the only Text row.
constexpr KeptField kAttributesKept[] = {
    KR_KEPT(VpAttributes, krGEfieldVisible, Word, visible),
    KR_KEPT(VpAttributes, krGEfieldGrasp, Word, grasp),
    KR_KEPT(VpAttributes, krGEfieldSolid, Word, solid),
    KR_KEPT(VpAttributes, krGEfieldCollision, Word, collision),
    KR_KEPT(VpAttributes, krGEfieldMobile, Word, mobile),
    KR_KEPT(VpAttributes, krGEfieldBackface, Word, backface),
    KR_KEPT(VpAttributes, krGEfieldGouraud, Word, gouraud),
    KR_KEPT(VpAttributes, krGEfieldAssignId, Word, assignId),
    KR_KEPT(VpAttributes, krGEfieldDblside, Word, dblside),
    KR_KEPT(VpAttributes, krGEfieldSprite, Word, sprite),
    KR_KEPT(VpAttributes, krGEfieldComment, Text, comment),
};

#undef KR_KEPT

// Stores the value read into the record's field by its row; -1 for a field
// the record does not keep. A string is taken over, the old one released.
int keepField(std::span<const KeptField> rows, VpNodeList* record, VpFieldList* field,
              void* value) {
    // Any null argument gives -1 before the record is touched.
    if (record == nullptr || record->nodeData == nullptr || field == nullptr || value == nullptr)
        return -1;
    // Casting to std::byte makes the row offsets count bytes.
    auto* base = static_cast<std::byte*>(record->nodeData);
    // The first row with a matching id decides. If no row matches, the function falls through to
    // -1.
    for (const KeptField& row : rows) {
        if (row.fieldId != field->fieldId)
            continue;
        void* member = base + row.offset;
        switch (row.kept) {
        case Kept::Text: {
            // The record takes ownership of value. The old string is freed unless the same pointer
            // comes in again, since freeing it would then free the string being stored.
            char*& text = *static_cast<char**>(member);
            if (text != value)
                krPFdelSFString(text);
            text = static_cast<char*>(value);
            return 0;
        }
        // Boolean, bit mask and integer values are all read as one 32-bit word.
        case Kept::Word:
            *static_cast<int32_t*>(member) = *static_cast<const int32_t*>(value);
            return 0;
        case Kept::ScriptType: {
            // The code starts as inline. Whatever it holds after the conversion is stored, and the
            // conversion's own result is returned.
            int code = kInlineScript;
            const int result = krPFstr2ScriptType(static_cast<const char*>(value), &code);
            *static_cast<int32_t*>(member) = code;
            return result;
        }
        }
    }
    return -1;
}

// Frees the four owned strings and then the record; for null data the string loop is skipped.
void deleteHandlerRecord(void* data) {
    if (auto* handler = static_cast<VpEventHandler*>(data)) {
        for (char* text :
             {handler->filename, handler->userData, handler->function, handler->actionObject})
            krFree(text);
    }
    krFree(data);
}

// Shared by PeriodicTask and SporadicTask records; the record has three strings.
void deleteTaskRecord(void* data) {
    if (auto* task = static_cast<VpPeriodicTask*>(data)) {
        for (char* text : {task->filename, task->userData, task->function})
            krFree(text);
    }
    krFree(data);
}

} // namespace

// Only the topmost Attributes in force is applied and popped.
int krPFsetKrAttributes(VpNodeList* record) {
    auto* attributes = nodeDataInForce<VpAttributes>(krPEelementAttributes);
    // With no attributes or no object nothing is applied and nothing is popped, so the entry stays
    // in force for the next object.
    if (attributes == nullptr || record->obj == nullptr)
        return 0;
    KrObj* object = record->obj;
    // The comment moves into the object's comment slot 3, freeing what was there. Nulling the
    // record's pointer keeps krPFdelAttributes from freeing it a second time.
    if (attributes->comment != nullptr) {
        krFree(object->head.comment[3]);
        object->head.comment[3] = attributes->comment;
        attributes->comment = nullptr;
    }
    setObjectFlags(object, *attributes);
    // The leaves may still wait on the record to be added to the object.
    setShapeBits(record->leaves, *attributes);
    // Leaves already joined to the object get the same bits as those still on the record.
    setShapeBits(object->firstLeaf, *attributes);
    // Popped only after the object and both leaf chains have been updated.
    krPFpopVpElement(krPEelementAttributes);
    return 0;
}

// Reads without popping, so it can run before krPFsetKrAttributes for the same object.
int krPFgetAssignIdInAttributes() {
    const auto* attributes = nodeDataInForce<VpAttributes>(krPEelementAttributes);
    return attributes != nullptr ? attributes->assignId : 0;
}

// A handler the object refuses is reported and dropped, as a refused task is.
int krPFsetKrEventHandler(VpNodeList* record, int* createNotify) {
    *createNotify = 0;
    // Stays 0 unless a handler is refused; a refusal does not stop the loop.
    int result = 0;
    // Each pass pops one handler, so every handler in force is consumed.
    while (const auto* handler = nodeDataInForce<VpEventHandler>(krPEelementEventHandler)) {
        // The mask is mapped before both the CREATE_NOTIFY check and the add, so both see the same
        // bits.
        uint32_t mask = mapEventTypeMask(handler->eventType);
        // createNotify is set even when there is no object or the add fails.
        if ((mask & CREATE_NOTIFY) != 0)
            *createNotify = 1;
        // Here a nonzero return means refusal, whereas krAddTimeOutHandler signals it with null.
        if (record->obj != nullptr &&
            krAddEventHandler(record->obj, orEmpty(handler->filename), mask, handler->scriptType,
                              orEmpty(handler->function), orEmpty(handler->userData),
                              orEmpty(handler->actionObject)) != 0) {
            krPFwarning("krPFsetKrEventHandler", "krAddEventHandler( ) failed.");
            result = -1;
        }
        // Popped whether or not it was added.
        krPFpopVpElement(krPEelementEventHandler);
    }
    return result;
}

int krPFsetKrPeriodicTask(VpNodeList* record) {
    // Task type 1 makes the time-out handler periodic.
    return addTimeOutHandlers(record, krPEelementPeriodicTask, 1);
}

int krPFsetKrSporadicTask(VpNodeList* record) {
    // Task type 0 makes it one-shot.
    return addTimeOutHandlers(record, krPEelementSporadicTask, 0);
}

int krPFsetKrCalendarTask(VpNodeList*) {
    // Drains every CalendarTask entry with one warning each; the record is never read.
    while (nodeDataInForce<VpCalendarTask>(krPEelementCalendarTask) != nullptr) {
        krPFwarning("krPFsetKrCalendarTask", "The CalenderTask node is unsupported yet.");
        krPFpopVpElement(krPEelementCalendarTask);
    }
    return 0;
}

int krPFcallEventHandler(VpNodeList* record) {
    // With no record or no object, no event is sent and 0 is returned.
    if (record == nullptr || record->obj == nullptr)
        return 0;
    // Value-initialized, so every field but the type is zero.
    KrEvent event{};
    event.type = CREATE_NOTIFY;
    const int result = krCallEventHandler(record->obj, &event);
    if (result != 0)
        krPFwarning("krPFcallEventHandler", "krCallEventHandler( ) failed.");
    return result;
}

// --- EventHandler ------------------------------------------------------------------------

void* krPFnewEventHandler() {
    // Defaults: no strings, an eventType of 0 that sets no event bits, and inline script.
    return newRecord("krPFnewEventHandler", "VpEventHandler",
                     VpEventHandler{nullptr, 0, nullptr, nullptr, nullptr, kInlineScript});
}

void krPFdelEventHandler(void* data) {
    deleteHandlerRecord(data);
}

int krPFsetEventHandler(VpNodeList* record, VpFieldList* field, void* value) {
    return keepField(kEventHandlerKept, record, field, value);
}

int krPFsrhEventHandler(VpFieldList* field) {
    return krPFsearchFieldInfo(kEventHandlerFields, field);
}

int krPFtrvEventHandler(VpNodeList* record) {
    // Once pushed, the record is what nodeDataInForce returns for this slot until an attacher pops
    // it.
    return pushPropertyRecord(krPEelementEventHandler, record);
}

const VpFieldInfo* krPFgetFieldInfoEventHandler() {
    return kEventHandlerFields;
}

// --- PeriodicTask and SporadicTask -------------------------------------------------------

namespace {
// Period used when a PeriodicTask gives no millisecond field.
constexpr int32_t kDefaultMillisecond = 100;
// One set of defaults serves both task kinds.
constexpr VpPeriodicTask kTaskDefaults{nullptr, kDefaultMillisecond, nullptr, nullptr,
                                       kInlineScript};
} // namespace

void* krPFnewPeriodicTask() {
    return newRecord("krPFnewPeriodicTask", "VpPeriodicTask", kTaskDefaults);
}

void krPFdelPeriodicTask(void* data) {
    deleteTaskRecord(data);
}

int krPFsetPeriodicTask(VpNodeList* record, VpFieldList* field, void* value) {
    return keepField(kTaskKept, record, field, value);
}

int krPFsrhPeriodicTask(VpFieldList* field) {
    return krPFsearchFieldInfo(kTaskFields, field);
}

int krPFtrvPeriodicTask(VpNodeList* record) {
    return pushPropertyRecord(krPEelementPeriodicTask, record);
}

const VpFieldInfo* krPFgetFieldInfoPeriodicTask() {
    return kTaskFields;
}

void* krPFnewSporadicTask() {
    return newRecord("krPFnewSporadicTask", "VpSporadicTask", kTaskDefaults);
}

void krPFdelSporadicTask(void* data) {
    deleteTaskRecord(data);
}

int krPFsetSporadicTask(VpNodeList* record, VpFieldList* field, void* value) {
    return keepField(kTaskKept, record, field, value);
}

int krPFsrhSporadicTask(VpFieldList* field) {
    return krPFsearchFieldInfo(kTaskFields, field);
}

int krPFtrvSporadicTask(VpNodeList* record) {
    return pushPropertyRecord(krPEelementSporadicTask, record);
}

const VpFieldInfo* krPFgetFieldInfoSporadicTask() {
    return kTaskFields;
}

// --- CalendarTask ------------------------------------------------------------------------

void* krPFnewCalendarTask() {
    // A CalendarTask starts with no strings and inline script.
    return newRecord("krPFnewCalendarTask", "VpCalendarTask",
                     VpCalendarTask{nullptr, nullptr, nullptr, nullptr, kInlineScript});
}

void krPFdelCalendarTask(void* data) {
    // Besides the strings a periodic task has, this also frees date.
    if (auto* task = static_cast<VpCalendarTask*>(data)) {
        for (char* text : {task->filename, task->date, task->userData, task->function})
            krFree(text);
    }
    krFree(data);
}

int krPFsetCalendarTask(VpNodeList* record, VpFieldList* field, void* value) {
    return keepField(kCalendarTaskKept, record, field, value);
}

int krPFsrhCalendarTask(VpFieldList* field) {
    return krPFsearchFieldInfo(kCalendarTaskFields, field);
}

int krPFtrvCalendarTask(VpNodeList* record) {
    return pushPropertyRecord(krPEelementCalendarTask, record);
}

const VpFieldInfo* krPFgetFieldInfoCalendarTask() {
    return kCalendarTaskFields;
}

// --- Attributes --------------------------------------------------------------------------

void* krPFnewAttributes() {
    // Defaults in field order: visible, grasp, solid and collision on; mobile, backface, gouraud,
    // assignId, dblside and sprite off; no comment.
    return newRecord("krPFnewAttributes", "VpAttributes",
                     VpAttributes{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, nullptr});
}

void krPFdelAttributes(void* data) {
    if (auto* attributes = static_cast<VpAttributes*>(data))
        krFree(attributes->comment);
    krFree(data);
}

int krPFsetAttributes(VpNodeList* record, VpFieldList* field, void* value) {
    // A failed or unknown field returns before any writer notice.
    const int result = keepField(kAttributesKept, record, field, value);
    if (result != 0)
        return result;
    const auto* attributes = recordDataOf<VpAttributes>(record);
    // Only a dblside of exactly 1 is reported; storing 0 sends nothing.
    if (field->fieldId == krGEfieldDblside && attributes->dblside == 1)
        krPF1to2dumpSetDblsideAttributes(1);
    // A null or empty comment sends no notice.
    if (field->fieldId == krGEfieldComment && attributes->comment != nullptr &&
        attributes->comment[0] != '\0')
        krPF1to2dumpSetCommentAttributes(1);
    return 0;
}

int krPFsrhAttributes(VpFieldList* field) {
    return krPFsearchFieldInfo(kAttributesFields, field);
}

int krPFtrvAttributes(VpNodeList* record) {
    return pushPropertyRecord(krPEelementAttributes, record);
}

const VpFieldInfo* krPFgetFieldInfoAttributes() {
    return kAttributesFields;
}

// --- Dispatch rows -----------------------------------------------------------------------

#define KR_EXTENSION_ROW(Type)                                                                     \
    const VpNodeReader krPF##Type##Reader = {                                                      \
        krPFnew##Type, krPFdel##Type, krPFset##Type, krPFsrh##Type,         krPFtrv##Type,         \
        nullptr,       nullptr,       nullptr,       krPFgetFieldInfo##Type};

// Each row fills new, del, set, srh and trv, then the field-info getter. The three slots between
// them, which the face-set row fills with its leaf maker and rest traversal, stay null here.
KR_EXTENSION_ROW(Attributes)
KR_EXTENSION_ROW(CalendarTask)
KR_EXTENSION_ROW(EventHandler)
KR_EXTENSION_ROW(PeriodicTask)
KR_EXTENSION_ROW(SporadicTask)

#undef KR_EXTENSION_ROW
