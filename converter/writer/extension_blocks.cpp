/*
 * Writes an object's extensions (attributes, event handler, periodic and sporadic tasks, script)
 * as comment blocks that open with "# <head> {" and close with "# }". Each public writer takes a
 * place: kInsideAppearance selects a head with a field name in front, such as "# attributes
 * Attributes {", and any other value selects the bare node head. Most krPF1to2dumpIs* tests are
 * inverted and return 1 when there is nothing to write. Tasks are found by walking the world's
 * timeout list for handlers that point at this object's head and have the asked task type.
 * writesExtensionBlocks puts the tests together to tell whether any block would appear.
 */
#include "extension_blocks.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "field_printing.h"
#include "field_width.h"
#include "host/url_cache.h"
#include "keywords.h"
#include "nodes/event_handler.h"
#include "nodes/shape.h"
#include "nodes/timeout.h"
#include "output.h"
#include "scene/event_codes.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

// Same value as the one appearance_writer.cpp passes for blocks written inside an Appearance.
constexpr int kInsideAppearance = 1;
// A task whose interval is 100 gets no millisecond line.
constexpr int kDefaultMillisecond = 100;
// Compared with a handler's taskType: 1 for periodic tasks, 0 for one-shot (sporadic) tasks.
constexpr int kPeriodic = 1;
constexpr int kOneShot = 0;

bool hasText(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// One field line of a block: its name and its value text.
struct BlockLine {
    const char* name;
    std::string value;
};

// "# <head> {", the lines with their names padded to the longest, "# }".
void writeBlock(const char* head, const std::vector<BlockLine>& lines, bool padded = true) {
    krPF1to2dump("%s", head);
    int width = 0;
    // Names are padded to the longest one so that the values line up; the Script block passes
    // padded=false, which leaves the width at 0.
    if (padded)
        for (const BlockLine& line : lines)
            width = std::max(width, static_cast<int>(std::string(line.name).size()));
    for (const BlockLine& line : lines)
        krPF1to2dump3("%s %s", krPF1to2dumpGetFieldName(line.name, width), line.value.c_str());
    krPF1to2dump("# }");
}

std::string quoted(const char* text) {
    // A null text is written as "".
    return std::string("\"") + (text != nullptr ? text : "") + "\"";
}

// The script file of a handler, when it names one. A handler without a file
// stands on the world's own entry, which is the VRML file and no script.
const char* scriptFileOf(const KrObj* object, const KrUrlHash* entry) {
    if (entry == nullptr)
        return nullptr;
    const KrWorld* world = object->head.world;
    if (world != nullptr && entry == world->mainEntry)
        return nullptr;
    // A handler whose entry has an empty URL also gets no filename line.
    const char* url = krGetUrl(entry);
    return hasText(url) ? url : nullptr;
}

const KrShape* shapeOf(const KrLeaf* leaf) {
    // Shape leaves are the leafType range from krAsciiTextLeaf to krSphereLeaf inclusive.
    if (leaf == nullptr || leaf->leafType < krAsciiTextLeaf || leaf->leafType > krSphereLeaf)
        return nullptr;
    return reinterpret_cast<const KrShape*>(leaf);
}

// The shape bits of the first shape leaf that has any of them.
uint8_t scannedShapeBits(const KrObj* object) {
    // The bits come from one leaf only: if leaf 1 has just GOURAUD and leaf 2 has DBLSIDE, only
    // "gouraud" is written.
    constexpr uint8_t kBits = KR_SHAPE_BACKFACE | KR_SHAPE_GOURAUD | KR_SHAPE_DBLSIDE;
    for (const KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
        if (const KrShape* shape = shapeOf(leaf); shape != nullptr && (shape->flags & kBits) != 0)
            return shape->flags & kBits;
    return 0;
}

// Whether attributeLines has a line to give: most objects keep every flag as
// it starts and have no comment, and are told so without building the lines.
bool hasAttributeLines(const KrObj* object) {
    // Each check here matches one kind of line that attributeLines can add, so false means that
    // list would be empty.
    constexpr uint32_t kSetByDefault =
        KR_OBJ_VISIBLE | KR_OBJ_GRASP | KR_OBJ_SOLID | KR_OBJ_COLLISION;
    constexpr uint32_t kClearByDefault = KR_OBJ_MOBILE | KR_OBJ_SPRITE;
    const uint32_t flags = object->obj_flags;
    return krPF1to2dumpIsCommentAttributes(object) == 1 ||
           (flags & kSetByDefault) != kSetByDefault || (flags & kClearByDefault) != 0 ||
           scannedShapeBits(object) != 0;
}

std::vector<BlockLine> attributeLines(const KrObj* object) {
    std::vector<BlockLine> lines;
    if (krPF1to2dumpIsCommentAttributes(object) == 1)
        lines.push_back({"comment", quoted(object->head.comment[3])});
    const uint32_t flags = object->obj_flags;
    // Flags that start set are written only as FALSE when cleared, and flags that start clear only
    // as TRUE when set. Lines come in a fixed order: comment, these four, mobile and sprite, then
    // shape bits.
    for (const auto& [bit, name] :
         {std::pair{KR_OBJ_VISIBLE, "visible"}, std::pair{KR_OBJ_GRASP, "grasp"},
          std::pair{KR_OBJ_SOLID, "solid"}, std::pair{KR_OBJ_COLLISION, "collision"}})
        if ((flags & bit) == 0)
            lines.push_back({name, "FALSE"});
    for (const auto& [bit, name] :
         {std::pair{KR_OBJ_MOBILE, "mobile"}, std::pair{KR_OBJ_SPRITE, "sprite"}})
        if ((flags & bit) != 0)
            lines.push_back({name, "TRUE"});
    const uint8_t shapeBits = scannedShapeBits(object);
    for (const auto& [bit, name] :
         {std::pair{KR_SHAPE_BACKFACE, "backface"}, std::pair{KR_SHAPE_GOURAUD, "gouraud"},
          std::pair{KR_SHAPE_DBLSIDE, "dblside"}})
        if ((shapeBits & bit) != 0)
            lines.push_back({name, "TRUE"});
    return lines;
}

std::vector<BlockLine> eventHandlerLines(const KrObj* object, const KrEventHandler& handler) {
    std::vector<BlockLine> lines;
    if (const char* file = scriptFileOf(object, handler.scriptEntry))
        lines.push_back({"filename", quoted(file)});
    if (handler.eventMask != 0)
        lines.push_back({"eventType", krPFeventType2Str(handler.eventMask)});
    if (hasText(handler.userData))
        lines.push_back({"userData", quoted(handler.userData)});
    // Native handlers get no function line; any other script type gets one even when function is
    // empty, unlike taskLines.
    if (handler.scriptType != krScriptNative)
        lines.push_back({"function", quoted(handler.function)});
    // scriptType is always the last line, so every handler or task block has at least one line.
    lines.push_back({"scriptType", krPFscriptType2Str(handler.scriptType)});
    return lines;
}

std::vector<BlockLine> taskLines(const KrObj* object, const KrTimeOutHandlerList& handler) {
    std::vector<BlockLine> lines;
    if (const char* file = scriptFileOf(object, handler.scriptEntry))
        lines.push_back({"filename", quoted(file)});
    if (handler.interval != kDefaultMillisecond)
        lines.push_back({"millisecond", std::to_string(handler.interval)});
    if (handler.scriptType != krScriptNative && hasText(handler.function))
        lines.push_back({"function", quoted(handler.function)});
    lines.push_back({"scriptType", krPFscriptType2Str(handler.scriptType)});
    return lines;
}

bool hasTask(const KrObj* object, int periodic) {
    const KrWorld* world = object->head.world;
    // A world of null gives no tasks.
    for (const KrTimeOutHandlerList* handler = world != nullptr ? world->timeOuts : nullptr;
         handler != nullptr; handler = handler->next)
        if (krPF1to2dumpIsKrTimeOutHandlerList(object, handler, periodic) == 1)
            return true;
    return false;
}

// Writes one block per matching handler, in the order of the world's list; always returns 0.
int writeTasks(KrObj* object, int place, int periodic, const char* head, const char* headInside) {
    if (object == nullptr || object->head.world == nullptr)
        return 0;
    for (const KrTimeOutHandlerList* handler = object->head.world->timeOuts; handler != nullptr;
         handler = handler->next)
        if (krPF1to2dumpIsKrTimeOutHandlerList(object, handler, periodic) == 1)
            writeBlock(place == kInsideAppearance ? headInside : head, taskLines(object, *handler));
    return 0;
}

} // namespace

int krPF1to2dumpAttributes(KrObj* object, int place) {
    if (object == nullptr || !hasAttributeLines(object))
        return 0;
    const std::vector<BlockLine> lines = attributeLines(object);
    if (!lines.empty())
        writeBlock(place == kInsideAppearance ? "# attributes Attributes {" : "# Attributes {",
                   lines);
    return 0;
}

int krPF1to2dumpEventHandler(KrObj* object, int place) {
    // A result of 1 means there is no handler. Only the record that eventHandlers points at is
    // written.
    if (object == nullptr || krPF1to2dumpIsEventHandler(object) == 1)
        return 0;
    writeBlock(place == kInsideAppearance ? "# eventhandler EventHandler {" : "# EventHandler {",
               eventHandlerLines(object, *object->eventHandlers));
    return 0;
}

int krPF1to2dumpPeriodicTask(KrObj* object, int place) {
    return writeTasks(object, place, kPeriodic, "# PeriodicTask {", "# timeout PeriodicTask {");
}

int krPF1to2dumpSporadicTask(KrObj* object, int place) {
    return writeTasks(object, place, kOneShot, "# SporadicTask {", "# timeout SporadicTask {");
}

int krPF1to2dumpScript(KrObj* object, int place) {
    KrScript* script = nullptr;
    // The test also fills script, so script is not null once the test returns 0.
    if (object == nullptr || krPF1to2dumpIsScript(object, &script) == 1)
        return 0;
    std::vector<BlockLine> lines;
    if (script->procedure != nullptr)
        lines.push_back({"procedure", quoted(script->procedure)});
    lines.push_back({"scriptType", krPFscriptType2Str(script->scriptType)});
    // Script lines are written without padding.
    writeBlock(place == kInsideAppearance ? "# script Script {" : "# Script {", lines, false);
    return 0;
}

int krPF1to2dumpIsDblsideAttributes(const KrObj* object) {
    // Looks only at the first leaf, while the attribute lines take their shape bits from the first
    // leaf that has any.
    const KrShape* shape = object != nullptr ? shapeOf(object->firstLeaf) : nullptr;
    return shape != nullptr && (shape->flags & KR_SHAPE_DBLSIDE) != 0 ? 1 : 0;
}

int krPF1to2dumpIsCommentAttributes(const KrObj* object) {
    return object != nullptr && hasText(object->head.comment[3]) ? 1 : 0;
}

int krPF1to2dumpIsEventHandler(const KrObj* object) {
    return object == nullptr || object->eventHandlers == nullptr ? 1 : 0;
}

int krPF1to2dumpIsPeriodicTask(const KrObj* object) {
    // Checks only whether the world has any timeouts at all, not whether one belongs to this
    // object, so a 0 here can still lead to no task block.
    return object == nullptr || object->head.world == nullptr ||
                   object->head.world->timeOuts == nullptr
               ? 1
               : 0;
}

int krPF1to2dumpIsSporadicTask(const KrObj* object) {
    return krPF1to2dumpIsPeriodicTask(object);
}

int krPF1to2dumpIsScript(KrObj* object, KrScript** script) {
    auto* found = object != nullptr
                      ? static_cast<KrScript*>(krGetObjExtension(object, krScriptNode))
                      : nullptr;
    if (script != nullptr)
        *script = found;
    return found == nullptr ? 1 : 0;
}

int krPF1to2dumpIsKrTimeOutHandlerList(const KrObj* object, const KrTimeOutHandlerList* handler,
                                       int periodic) {
    // Matches by the address of the object's head and by a taskType equal to periodic (1 or 0).
    return object != nullptr && handler != nullptr && handler->object == &object->head &&
                   handler->taskType == periodic
               ? 1
               : 0;
}

bool writesExtensionBlocks(KrObj* object) {
    // Uses hasTask rather than the IsPeriodicTask test, so only timeouts that belong to this
    // object count.
    return object != nullptr &&
           (hasAttributeLines(object) || krPF1to2dumpIsEventHandler(object) == 0 ||
            hasTask(object, kPeriodic) || hasTask(object, kOneShot) ||
            krPF1to2dumpIsScript(object, nullptr) == 0);
}
