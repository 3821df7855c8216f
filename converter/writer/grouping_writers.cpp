#include "grouping_writers.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "appearance_writer.h"
#include "base/node_types.h"
#include "base/text_keys.h"
#include "extension_blocks.h"
#include "field_printing.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "light_camera_writers.h"
#include "output.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"
#include "spin_group_writer.h"
#include "url_list.h"
#include "writer.h"
#include "writer_notices.h"

namespace {

// The whichChild of a VRML 1.0 Switch that shows every child.
constexpr int32_t kEveryChild = -3;

// DEF names whose node wrote nothing and got an empty Group in its place,
// for one conversion.
TextSet& placeholderNames() {
    static TextSet names;
    return names;
}

// The object that stands for one choice of a Switch or one level of a LOD
// although the group is not its parent: the only child of a Separator that
// stands for one and, adding nothing, is written as that child alone.
struct ChoiceStandIn {
    const KrObj* object = nullptr;
};

ChoiceStandIn& choiceStandIn() {
    static ChoiceStandIn standIn;
    return standIn;
}

bool hasText(const char* text) {
    return text != nullptr && text[0] != '\0';
}

const char* defNameOf(const KrObj* object) {
    return object->head.comment[1];
}

void openBlock(std::string_view line) {
    writeOutputLine(line);
    krPF1to2dumpIncIndent();
}

void closeBlock(std::string_view line) {
    krPF1to2dumpDecIndent();
    writeOutputLine(line);
}

int writeChildren(KrObj* object) {
    KrChildList* cursor = object->firstChild;
    KrObj* lookAhead = nullptr;
    while (KrObj* child = krPF1to2dumpTraverseKrObj(&cursor, &lookAhead))
        if (int result = krPF1to2dumpKrObj(child); result != 0)
            return result;
    return 0;
}

// "name [", the children one level deeper, "]"; nothing without children.
int writeChildList(KrObj* object, std::string_view fieldName) {
    if (object->firstChild == nullptr)
        return 0;
    writeLine({fieldName, " ["});
    krPF1to2dumpIncIndent();
    if (int result = writeChildren(object); result != 0)
        return result;
    closeBlock("]");
    return 0;
}

// The comment blocks of the VRML 1.0 extension nodes on the object.
int writeExtensionBlocks(KrObj* object) {
    using BlockWriter = int (*)(KrObj*, int);
    for (BlockWriter write :
         {krPF1to2dumpAttributes, krPF1to2dumpEventHandler, krPF1to2dumpPeriodicTask,
          krPF1to2dumpSporadicTask, krPF1to2dumpScript})
        if (int result = write(object, 0); result != 0)
            return result;
    return 0;
}

// A Separator keeps its own transform wrapper: unlike the shared one it
// writes the translation even inside a spin group that moved a translation.
void openSeparatorTransform(int bits, const double translation[3], const double rotation[4],
                            const double scale[3], const double scaleOrientation[4]) {
    openBlock("Transform {");
    writeTransformFields(bits, translation, rotation, scale, scaleOrientation);
    openBlock("children [");
}

// The DirectionalLights inside the group and the groups it passes lights on
// from, each turned by the transforms from its group to the place written.
int writePassedLights(KrObj* group, const KrRotateTrans& toPlace) {
    KrRotateTrans groupToPlace;
    krRTMult(toPlace, krGFgetLocalRT(group), groupToPlace);
    for (const KrChildList* cell = group->firstChild; cell != nullptr; cell = cell->next) {
        KrObj* child = cell->obj;
        int result = 0;
        if (child->head.vrmlType == krGEDirectionalLight)
            result = writeTurnedDirectionalLight(child, groupToPlace);
        else if (passesLightsOn(child))
            result = writePassedLights(child, groupToPlace);
        if (result != 0)
            return result;
    }
    return 0;
}

// Whether a DirectionalLight stands in the object's group, or in a group
// inside it that passes its lights on.
bool holdsPassedLight(const KrObj* group) {
    for (const KrChildList* cell = group->firstChild; cell != nullptr; cell = cell->next)
        if (cell->obj->head.vrmlType == krGEDirectionalLight ||
            (passesLightsOn(cell->obj) && holdsPassedLight(cell->obj)))
            return true;
    return false;
}

// Whether the group's children are written as a list picked from by index:
// a Switch's choices (unless it shows every child) or a LOD's levels.
bool numbersChildren(KrObj* group) {
    if (group == nullptr || group->head.vrmlVersion != krGEversionVRML10)
        return false;
    if (group->head.vrmlType == krGELOD)
        return true;
    if (group->head.vrmlType != krGESwitch)
        return false;
    const auto* choice = static_cast<const int32_t*>(krGetObjExtension(group, krSwitchWhichChild));
    return choice == nullptr || *choice != kEveryChild;
}

// Whether the object is written as one choice of a Switch or one level of a
// LOD, whose place in the list picks it.
bool standsForChoice(KrObj* object) {
    return numbersChildren(object->parent) || choiceStandIn().object == object;
}

// A Separator adds nothing of its own when no name, no place at the top, no
// comment block, no mix of kinds among its children and no light that must
// stay inside it needs it; one that stands for a choice keeps its children
// together.
bool isFlattened(KrObj* object) {
    if (krPFdumpIsDefNameKrObj(object) != 0 || object->parent == nullptr ||
        writesExtensionBlocks(object) || holdsPassedLight(object))
        return false;
    int children = 0;
    bool allSeparators = true;
    for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next) {
        ++children;
        allSeparators = allSeparators && cell->obj->head.vrmlType == krGESeparator;
    }
    return children < 2 || (allSeparators && !standsForChoice(object));
}

// Nothing is left to write inside a group that passes its lights on when
// they are all it holds.
bool holdsOnlyPassedLights(const KrObj* group) {
    if (!passesLightsOn(group))
        return false;
    for (const KrChildList* cell = group->firstChild; cell != nullptr; cell = cell->next) {
        const KrObj* child = cell->obj;
        const bool passedLight = child->head.vrmlType == krGEDirectionalLight;
        if (!passedLight && !holdsOnlyPassedLights(child))
            return false;
    }
    return true;
}

bool writesNoChild(const KrObj* group) {
    return group->firstChild == nullptr || holdsOnlyPassedLights(group);
}

// One value alone on the line; more values five to a line, the first line
// holding six, every value followed by a comma.
void writeRange(const KrMFFloat& range) {
    if (range.count <= 0 || range.array == nullptr)
        return;
    if (range.count == 1) {
        krPF1to2dump("%s  %g", "range", range.array[0]);
        return;
    }
    krPF1to2dump("%s [", "range");
    krPF1to2dumpIncIndent();
    bool lineOpen = false;
    for (int i = 0; i < range.count; ++i) {
        const bool endsLine = i > 0 && i % 5 == 0;
        krPF1to2dump2(lineOpen ? 0 : 1, endsLine ? 1 : 0, endsLine ? "%g," : "%g, ",
                      range.array[i]);
        lineOpen = !endsLine;
    }
    if (lineOpen)
        krPF1to2dump2(0, 1, "%s", "");
    closeBlock("]");
}

// An Inline naming the file it stands in shares that file's cache entry,
// whose URL is the absolute input name; seen from the file itself its URL is
// its own name, which keeps the output free of the source's location.
std::string inlineUrlText(const KrObj* object, const KrWWWInline* link) {
    if (link->name == nullptr)
        return "";
    const std::string url = krGetUrl(link->name);
    const KrWorld* world = object->head.world;
    if (world == nullptr || link->name != world->mainEntry)
        return url;
    const std::size_t last = url.find_last_of("/\\");
    return last == std::string::npos ? url : url.substr(last + 1);
}

bool isZero(const KrSFVec3f& value) {
    const KrSFVec3f zero{0, 0, 0};
    return krPF1to2dumpIsSFVec3f(&value, &zero) == 1;
}

} // namespace

int krPF1to2dumpSeparator(KrObj* object) {
    if (writesNoChild(object)) {
        writeDefPlaceholders(object);
        return 0;
    }
    double translation[3], rotation[4], scale[3];
    const int bits = krPF1to2dumpGetTRS(object, translation, rotation, scale);
    if (bits == 0 && isFlattened(object)) {
        // The only child of a choice stands for the choice in its place.
        const KrObj* standIn = choiceStandIn().object;
        if (standsForChoice(object))
            choiceStandIn().object = object->firstChild->obj;
        const int result = writeChildren(object);
        choiceStandIn().object = standIn;
        return result;
    }
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    if (bits != 0)
        openSeparatorTransform(bits, translation, rotation, scale,
                               object->placement.get().scaleOrientation);
    krPF1to2dumpGroupingNode(defNameOf(object), "Transform", 0);
    krPF1to2dumpIncIndent();
    if (int result = writeChildList(object, "children"); result != 0)
        return result;
    closeBlock("}");
    if (bits != 0) {
        closeBlock("]");
        closeBlock("}");
    }
    return 0;
}

int krPF1to2dumpGroup(KrObj* object) {
    if (writesNoChild(object)) {
        writeDefPlaceholders(object);
        return 0;
    }
    int state = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &state); result != 0)
        return result;
    krPF1to2dumpGroupingNode(defNameOf(object), krVRMLType2Str(object->head.vrmlType), 0);
    krPF1to2dumpIncIndent();
    if (int result = writeChildList(object, "children"); result != 0)
        return result;
    closeBlock("}");
    return krPF1to2dumpTransformNodeE(&state);
}

int krPF1to2dumpLOD(KrObj* object) {
    int state = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &state); result != 0)
        return result;
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    krPF1to2dumpGroupingNode(defNameOf(object), "LOD", 0);
    krPF1to2dumpIncIndent();
    if (const auto* lod = static_cast<const KrLOD*>(krGetObjExtension(object, krLODNode))) {
        writeRange(lod->range);
        if (!isZero(lod->center))
            krPF1to2dumpSFVec3f(&lod->center, "center");
    }
    if (int result = writeChildList(object, "level"); result != 0)
        return result;
    closeBlock("}");
    return krPF1to2dumpTransformNodeE(&state);
}

int krPF1to2dumpSwitch(KrObj* object) {
    int state = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &state); result != 0)
        return result;
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    const auto* choice = static_cast<const int32_t*>(krGetObjExtension(object, krSwitchWhichChild));
    // A VRML 1.0 Switch with whichChild -3 shows every child; VRML 2.0 has no
    // such choice, so it becomes the Group that shows the same.
    if (choice != nullptr && *choice == kEveryChild) {
        krPF1to2dumpGroupingNode(defNameOf(object), "Group", 0);
        krPF1to2dumpIncIndent();
        if (int result = writeChildList(object, "children"); result != 0)
            return result;
        closeBlock("}");
        return krPF1to2dumpTransformNodeE(&state);
    }
    krPF1to2dumpGroupingNode(defNameOf(object), "Switch", 0);
    krPF1to2dumpIncIndent();
    if (choice != nullptr)
        krPF1to2dump("%s %ld", "whichChoice", static_cast<long>(*choice));
    if (int result = writeChildList(object, "choice"); result != 0)
        return result;
    closeBlock("}");
    return krPF1to2dumpTransformNodeE(&state);
}

int krPF1to2dumpWWWAnchor(KrObj* object) {
    int state = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &state); result != 0)
        return result;
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    krPF1to2dumpGroupingNode(defNameOf(object), "Anchor", 0);
    krPF1to2dumpIncIndent();
    KrWWWAnchor* anchor = nullptr;
    if (int result = krGFgetKrWWWAnchorInKrObjExtension(object, &anchor); result != 0)
        return result;
    const char* url = anchor->name != nullptr ? krGetUrl(anchor->name) : "";
    const int width = anchor->description != nullptr ? 11 : 3;
    krPF1to2dumpSFString(url, krPF1to2dumpGetFieldName("url", width));
    krPF1to2dumpSFString(anchor->description, krPF1to2dumpGetFieldName("description", width));
    if (int result = writeChildList(object, "children"); result != 0)
        return result;
    closeBlock("}");
    return krPF1to2dumpTransformNodeE(&state);
}

int krPF1to2dumpWWWInline(KrObj* object) {
    int state = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &state); result != 0)
        return result;
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    krPF1to2dumpGroupingNode(defNameOf(object), "Inline", 0);
    krPF1to2dumpIncIndent();
    KrWWWInline* link = nullptr;
    if (int result = krGFgetKrWWWInlineInKrObjExtension(object, &link); result != 0)
        return result;
    const std::string ownUrl = inlineUrlText(object, link);
    const char* url = ownUrl.c_str();
    if (int result = krPF1to2dumpAddUrlList(url); result != 0)
        return result;
    const VpUrlList* entry = krPF1to2dumpGetTailUrlList();
    if (entry == nullptr)
        return -1;
    // With -r the converted file, wherever the recursion puts it.
    const std::string& writtenUrl = entry->writtenUrl;
    const bool withCenter = !isZero(link->bboxCenter);
    const bool withSize = !isZero(link->bboxSize);
    const int width = withCenter ? 10 : withSize ? 8 : 3;
    krPF1to2dumpSFString(writtenUrl.c_str(), krPF1to2dumpGetFieldName("url", width));
    if (withCenter)
        krPF1to2dumpSFVec3f(&link->bboxCenter, krPF1to2dumpGetFieldName("bboxCenter", width));
    if (withSize)
        krPF1to2dumpSFVec3f(&link->bboxSize, krPF1to2dumpGetFieldName("bboxSize", width));
    closeBlock("}");
    return krPF1to2dumpTransformNodeE(&state);
}

int krPF1to2dumpUSE(KrObj* object) {
    int state = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &state); result != 0)
        return result;
    const char* name = defNameOf(object);
    if (hasText(name)) {
        const std::string& writtenName = writableDefName(name);
        // A shape is shared through its geometry, which carries the DEF name;
        // a name that only an empty Group carries is used as it stands.
        if (isVrml10ShapeType(object->head.vrmlType) && krPF1to2dumpIsLeaf(object) &&
            !placeholderNames().contains(name)) {
            openBlock("Shape {");
            int textured = 0;
            if (int result = krPF1to2dumpAppearance(object, &textured); result != 0)
                return result;
            writeLine({"geometry USE ", writtenName});
            closeBlock("}");
        } else {
            writeLine({"USE ", writtenName});
        }
    }
    const int result = krPF1to2dumpTransformNodeE(&state);
    if (hasText(name))
        if (UseListEntry* entry = krPFdumpSearchUseList(name))
            entry->written = 1;
    return result;
}

bool passesLightsOn(const KrObj* object) {
    return object != nullptr && object->head.vrmlVersion == krGEversionVRML10 &&
           (object->head.vrmlType == krGEGroup || object->head.vrmlType == krGETransformSeparator);
}

namespace {

bool leavesLights(KrObj* object) {
    return passesLightsOn(object) && !passesLightsOn(object->parent) && holdsPassedLight(object);
}

} // namespace

int writeWithLeavingLights(KrObj* object, int (*write)(KrObj*)) {
    if (!leavesLights(object))
        return write(object);
    KrRotateTrans toPlace;
    krRTIdentity(toPlace);
    if (int result = writePassedLights(object, toPlace); result != 0)
        return result;
    return write(object);
}

int writeKeepingChoiceNumbers(KrObj* object, int (*write)(KrObj*)) {
    if (!standsForChoice(object))
        return write(object);
    // Lights leaving a group and a spinning group's timer and interpolator
    // stay with it in one Group, so the choice or level it is, the index of
    // every later one and the part the lights light stay as they were.
    if (leavesLights(object) ||
        (object->head.vrmlType == krGESpinGroup && writesSpinningGroup(object))) {
        openBlock("Group {");
        openBlock("children [");
        if (int result = write(object); result != 0)
            return result;
        closeBlock("]");
        closeBlock("}");
        return 0;
    }
    // A choice or level that writes nothing keeps its place as an empty Group.
    const unsigned long long before = writtenTextLength();
    if (int result = write(object); result != 0)
        return result;
    if (writtenTextLength() == before)
        krPF1to2dump("%s", "Group {}");
    return 0;
}

void writeDefPlaceholders(const KrObj* object) {
    // A USE copy carries the names of the nodes it copies: a placeholder for
    // one of them would take the name away from the real node.
    if (object == nullptr || object->head.carriedWord == kUseMark)
        return;
    if (krPFdumpIsDefNameKrObj(object) == 1) {
        krPF1to2dumpGroupingNode(defNameOf(object), "Group", 1);
        placeholderNames().insert(defNameOf(object));
    }
    for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
        writeDefPlaceholders(cell->obj);
}

void forgetDefPlaceholder(const char* defName) {
    if (!placeholderNames().empty() && hasText(defName))
        placeholderNames().erase(defName);
}

void forgetDefPlaceholders() {
    placeholderNames().clear();
}
