/*
 * Converts a VRML 1.0 world into a VRML 2.0 file. krPF1to2dumpVRML checks that the first top
 * object is VRML 1.0, opens the output, writes the format line and the world settings, then passes
 * each VRML 1.0 top object to krPF1to2dumpKrObj. That function picks a writer from a table by node
 * type, or writes a USE. Node writers share the helpers here: headers with DEF names, warnings for
 * nodes left out, and Transform wrappers whose opening and closing are paired through an int
 * state, 1 while a Transform is open. krPF1to2dumpFinish writes the spin group ROUTEs only when
 * everything succeeded, and always clears the shared writer state.
 */
#include "writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/node_types.h"
#include "face_set_writer.h"
#include "field_printing.h"
#include "grouping_writers.h"
#include "host/url_cache.h"
#include "light_camera_writers.h"
#include "line_set_writer.h"
#include "output.h"
#include "primitive_writers.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/world.h"
#include "sound_writer.h"
#include "spin_group_writer.h"
#include "world_info.h"
#include "writer_notices.h"

namespace {

void writeNodeHeader(std::string_view prefix, const char* defName, const char* nodeName,
                     int empty) {
    // When empty is 1 the node is written as "{}" and needs no closing line. Any other value
    // leaves the brace open.
    const std::string_view brace = empty == 1 ? "{}" : "{";
    const std::string_view node = nodeName != nullptr ? nodeName : "(null)";
    if (defName != nullptr && defName[0] != '\0') {
        // The DEF name is dropped from the pending placeholders once the node is written under it.
        forgetDefPlaceholder(defName);
        writeLine({prefix, "DEF ", writableDefName(defName), " ", node, " ", brace});
    } else {
        writeLine({prefix, node, " ", brace});
    }
}

// A zero axis turns nothing, whatever the angle.
bool turns(const double rotation[4]) {
    // The angle is tested alone on a fixed z axis, so a zero angle counts as no turn whatever the
    // axis is.
    const double angleAlone[4] = {0, 0, 1, rotation[3]};
    return !krPF1to2dumpIsRotation(angleAlone) &&
           (rotation[0] != 0 || rotation[1] != 0 || rotation[2] != 0);
}

// Where the reader met a node: the line (0 when not known) and the file.
struct SourcePlace {
    unsigned long line = 0;
    const char* file = nullptr;
};

SourcePlace sourcePlaceOf(const KrObj* object) {
    for (const KrObjExtension* cell = object->extensions; cell != nullptr; cell = cell->next) {
        if (cell->id != krAuthInfoId || cell->data == nullptr)
            continue;
        const auto* info = static_cast<const KrAuthInfo*>(cell->data);
        return {static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(info->source)),
                krGetLocalFileWithoutLoading(info->urlHash)};
    }
    return {};
}

} // namespace

bool allFinite(std::span<const double> values) {
    // True for an empty span, since std::all_of holds trivially there.
    return std::all_of(values.begin(), values.end(), isWritableFloat);
}

int leaveOutNonFinite(const KrObj* object, const char* value) {
    // For example, a value of "transform" gives the reason "its transform is not a finite number".
    return leaveOutNode(object, (std::string("its ") + value + " is not a finite number").c_str());
}

int leaveOutNode(const KrObj* object, const char* reason) {
    // comment[1] holds the DEF name, and UnnamedCopy clears it the same way.
    const char* defName = object->head.comment[1];
    std::string node = std::string("'") + krVRMLType2Str(object->head.vrmlType) + "'";
    if (defName != nullptr && defName[0] != '\0')
        node += std::string(" (DEF ") + defName + ")";
    // Named as the reader's own reports name a node: by its line and file.
    if (const SourcePlace place = sourcePlaceOf(object); place.line > 0 && place.file != nullptr)
        krPFdumpWarning("line %lu: %s is left out: %s.\nVRML file: %s", place.line, node.c_str(),
                        reason, place.file);
    else
        krPFdumpWarning("%s is left out: %s.", node.c_str(), reason);
    // The node itself is not written, but its DEF placeholders are. The return of 0 lets writing
    // go on.
    writeDefPlaceholders(object);
    return 0;
}

void writeLine(std::initializer_list<std::string_view> pieces) {
    // All pieces go onto one output line, between the begin and end calls.
    OutputText& line = beginOutputLine();
    for (std::string_view piece : pieces)
        line += piece;
    endOutputLine();
}

int krPF1to2dumpIsLeaf(const KrObj* object) {
    return object != nullptr && object->firstLeaf != nullptr ? 1 : 0;
}

// Keeps one object in hand. Each call returns the held object and fetches the one after it, so
// *lookAhead becomes null exactly when the returned object is the last. Start with *lookAhead
// null.
KrObj* krPF1to2dumpTraverseKrObj(KrChildList** cursor, KrObj** lookAhead) {
    KrObj* next = *lookAhead != nullptr ? *lookAhead : krTraverseKrObj(cursor);
    *lookAhead = next != nullptr ? krTraverseKrObj(cursor) : nullptr;
    return next;
}

void krPF1to2dumpGeometryNode(const char* defName, const char* nodeName, int empty) {
    writeNodeHeader("geometry ", defName, nodeName, empty);
}

void krPF1to2dumpGroupingNode(const char* defName, const char* nodeName, int empty) {
    writeNodeHeader("", defName, nodeName, empty);
}

int krPF1to2dumpGetTRS(const KrObj* object, double translation[3], double rotation[4],
                       double scale[3]) {
    // The outputs start at the identity (no move, zero angle about z, unit scale), so parts that
    // are not set still hold defined values.
    const double noTranslation[3] = {0, 0, 0}, noRotation[4] = {0, 0, 1, 0}, noScale[3] = {1, 1, 1};
    std::copy_n(noTranslation, 3, translation);
    std::copy_n(noRotation, 4, rotation);
    std::copy_n(noScale, 3, scale);
    // Bit 1 marks a translation, 2 a rotation and 4 a scale, each set only when that part differs
    // from its default.
    int bits = 0;
    if (!krPF1to2dumpIsTranslation(object->placement.get().translation)) {
        std::copy_n(object->placement.get().translation, 3, translation);
        bits |= 1;
    }
    if (!krPF1to2dumpIsRotation(object->placement.get().rotation)) {
        std::copy_n(object->placement.get().rotation, 4, rotation);
        bits |= 2;
    }
    if (!krPF1to2dumpIsScale(object->placement.get().scale)) {
        std::copy_n(object->placement.get().scale, 3, scale);
        bits |= 4;
    }
    return bits;
}

// Only the fields named in bits count toward the width. Bits 4 alone give 5, the length of
// "scale".
int krPF1to2dumpGetFieldLengthTRS(int bits) {
    int width = 0;
    if (bits & 1)
        width = std::max(width, static_cast<int>(std::strlen("translation")));
    if (bits & 2)
        width = std::max(width, static_cast<int>(std::strlen("rotation")));
    if (bits & 4)
        width = std::max(width, static_cast<int>(std::strlen("scale")));
    return width;
}

int krPF1to2dumpTransformNodeS(const KrObj* object, int* state) {
    double translation[3], rotation[4], scale[3];
    krPF1to2dumpGetTRS(object, translation, rotation, scale);
    return openTransformWrapper(translation, rotation, scale, state,
                                object->placement.get().scaleOrientation);
}

void writeTransformFields(int bits, const double translation[3], const double rotation[4],
                          const double scale[3], const double scaleOrientation[4]) {
    // The orientation matters only to a scale that differs along its axes.
    const bool orientation = (bits & 4) != 0 && scaleOrientation != nullptr &&
                             (scale[0] != scale[1] || scale[1] != scale[2]) &&
                             turns(scaleOrientation);
    const int width = orientation ? static_cast<int>(std::strlen("scaleOrientation"))
                                  : krPF1to2dumpGetFieldLengthTRS(bits);
    if (bits & 1) {
        const KrSFVec3f value{translation[0], translation[1], translation[2]};
        krPF1to2dumpSFVec3f(&value, krPF1to2dumpGetFieldName("translation", width));
    }
    if (bits & 2)
        krPF1to2dump("%s %g %g %g  %g", krPF1to2dumpGetFieldName("rotation", width), rotation[0],
                     rotation[1], rotation[2], rotation[3]);
    if (bits & 4) {
        const KrSFVec3f value{scale[0], scale[1], scale[2]};
        krPF1to2dumpSFVec3f(&value, krPF1to2dumpGetFieldName("scale", width));
    }
    if (orientation)
        krPF1to2dump("%s %g %g %g  %g", krPF1to2dumpGetFieldName("scaleOrientation", width),
                     scaleOrientation[0], scaleOrientation[1], scaleOrientation[2],
                     scaleOrientation[3]);
}

int openTransformWrapper(const double translation[3], const double rotation[4],
                         const double scale[3], int* state, const double scaleOrientation[4]) {
    int bits = 0;
    // A spinning node's translation stands on the Transform that spins.
    if (!krPF1to2dumpIsTranslation(translation) && krPF1to2dumpGetBoolTransSGList() == 0)
        bits |= 1;
    if (!krPF1to2dumpIsRotation(rotation))
        bits |= 2;
    if (!krPF1to2dumpIsScale(scale))
        bits |= 4;
    // With nothing to set, no Transform is opened and *state stays as it was.
    if (bits == 0)
        return 0;
    *state = 1;
    krPF1to2dumpGroupingNode(nullptr, "Transform", 0);
    krPF1to2dumpIncIndent();
    writeTransformFields(bits, translation, rotation, scale, scaleOrientation);
    krPF1to2dump("children [");
    krPF1to2dumpIncIndent();
    return 0;
}

int krPF1to2dumpTransformNodeE(int* state) {
    // A state other than 1 closes nothing, so calling this after a wrapper that never opened does
    // no harm. The reset to 0 means a second call writes nothing.
    if (*state != 1)
        return 0;
    *state = 0;
    krPF1to2dumpDecIndent();
    writeOutputLine("]");
    krPF1to2dumpDecIndent();
    writeOutputLine("}");
    return 0;
}

namespace {

using NodeWriter = int (*)(KrObj*);

// One row per VRML 1.0 type that has a writer; a row without a function is a
// type whose writer is not in the converter yet, and is skipped like any
// type without a row.
struct NodeWriterRow {
    KrVRMLType vrmlType;
    NodeWriter write;
};
// clang-format off
constexpr NodeWriterRow kNodeWriters[] = {
    {krGEAmbientSound, &krPF1to2dumpAmbientSound},
    {krGEAsciiText, &krPF1to2dumpAsciiText},
    {krGECube, &krPF1to2dumpCube},
    {krGEOrthographicCamera, &krPF1to2dumpOrthographicCamera},
    {krGEPerspectiveCamera, &krPF1to2dumpPerspectiveCamera},
    {krGESeparator, &krPF1to2dumpSeparator},
    {krGETransformSeparator, &krPF1to2dumpSeparator},
    {krGECone, &krPF1to2dumpCone},
    {krGECylinder, &krPF1to2dumpCylinder},
    {krGEDirectionalLight, &krPF1to2dumpDirectionalLight},
    {krGEGroup, &krPF1to2dumpGroup},
    {krGEIndexedFaceSet, &krPF1to2dumpIndexedFaceSet},
    {krGEIndexedLineSet, &krPF1to2dumpIndexedLineSet},
    {krGELOD, &krPF1to2dumpLOD},
    {krGEPointLight, &krPF1to2dumpPointLight},
    {krGESphere, &krPF1to2dumpSphere},
    {krGESpotLight, &krPF1to2dumpSpotLight},
    {krGESwitch, &krPF1to2dumpSwitch},
    {krGEAnchor, &krPF1to2dumpWWWAnchor},
    {krGEInline, &krPF1to2dumpWWWInline},
    {krGESpinGroup, &krPF1to2dumpSpinGroup},
};
// clang-format on
constexpr NodeWriter kUseWriter = &krPF1to2dumpUSE;

// Takes the first row that matches the type. It returns null when the type has no row or the row
// has no function.
NodeWriter writerOf(int vrmlType) {
    for (const NodeWriterRow& row : kNodeWriters)
        if (row.vrmlType == vrmlType)
            return row.write;
    return nullptr;
}

// A USE written as a copy of its definition must not name its nodes again:
// a later USE of a name means the definition, not the copy. The names stay
// off the copy's objects while it is written. A USE inside the copy keeps
// its name, which is what it refers to.
class UnnamedCopy {
  public:
    // Walks the copy's subtree with an explicit stack and takes each name off it. The copy itself
    // is unnamed even though it is a USE, but any other USE inside is neither unnamed nor entered.
    explicit UnnamedCopy(KrObj* copy) {
        std::vector<KrObj*> pending{copy};
        while (!pending.empty()) {
            KrObj* object = pending.back();
            pending.pop_back();
            if (object != copy && object->head.carriedWord == kUseMark)
                continue;
            if (object->head.comment[1] != nullptr)
                names_.emplace_back(object, std::exchange(object->head.comment[1], nullptr));
            for (KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
                pending.push_back(cell->obj);
        }
    }
    // Puts every name back on its object once the copy has been written.
    ~UnnamedCopy() {
        for (auto& [object, name] : names_)
            object->head.comment[1] = name;
    }
    // Copying is deleted, since a second owner would restore the names twice.
    UnnamedCopy(const UnnamedCopy&) = delete;
    UnnamedCopy& operator=(const UnnamedCopy&) = delete;

  private:
    std::vector<std::pair<KrObj*, char*>> names_;
};

bool isVrml1Object(const KrWorld* world, const KrObj* object) {
    // The world's person object is never written as part of the scene.
    return object != nullptr && object->head.vrmlVersion == krGEversionVRML10 &&
           object != world->person;
}

int writeTopObjects(KrWorld* world) {
    krTopObjList* cursor = world->topObjects;
    // Objects other than VRML 1.0 ones are skipped. The first writer that fails stops the loop,
    // and its result is returned.
    while (KrObj* object = krTraverseTopObj(&cursor)) {
        if (!isVrml1Object(world, object))
            continue;
        if (int result = krPF1to2dumpKrObj(object); result != 0)
            return result;
    }
    return 0;
}

} // namespace

namespace {

int writeObject(KrObj* object) {
    // A USE is written as a copy when writerUseUnderOtherState says so, or always for a
    // DirectionalLight.
    const bool use = object->head.carriedWord == kUseMark;
    // "USE name" of a DirectionalLight would stand in a Transform of its own
    // and light nothing there: the light is written again, turned for the
    // place of the USE, as its definition is.
    const bool copy =
        use && (writerUseUnderOtherState(object) || object->head.vrmlType == krGEDirectionalLight);
    NodeWriter write = use && !copy ? kUseWriter : writerOf(object->head.vrmlType);
    if (write == nullptr) {
        krPFdumpWarning("'%s' is unsupported yet.", krVRMLType2Str(object->head.vrmlType));
        // An unsupported node is reported, and only its DEF placeholders are written. The return
        // of 0 lets conversion go on.
        writeDefPlaceholders(object);
        return 0;
    }
    // The transforms of a VRML 1.0 group add up in the objects they move.
    if (!allFinite(object->placement.get().translation) ||
        !allFinite(object->placement.get().rotation) || !allFinite(object->placement.get().scale))
        return leaveOutNonFinite(object, "transform");
    // The UnnamedCopy lives until the function returns, so the names stay off for the whole write
    // and come back afterward.
    std::optional<UnnamedCopy> unnamed;
    if (copy)
        unnamed.emplace(object);
    return writeWithLeavingLights(object, write);
}

} // namespace

int krPF1to2dumpKrObj(KrObj* object) {
    // A null object or one of type 0 writes nothing and counts as success.
    if (object == nullptr || object->head.vrmlType == 0)
        return 0;
    return writeKeepingChoiceNumbers(object, writeObject);
}

int krPF1to2dumpInit(const char* path) {
    krPF1to2dumpFileInit();
    krPF1to2dumpInitSpinGroup();
    return krPF1to2dumpFopen(path, "wb");
}

void krPF1to2dumpFinish(int result) {
    // ROUTE lines are written only after a full success. Any failure abandons the output instead.
    if (result == 0)
        krPF1to2dumpRouteSpinGroup();
    else
        krPF1to2dumpAbandonOutput();
    // The spin group, placeholder, extent and USE list state is cleared on both paths, so the next
    // conversion starts empty.
    krPF1to2dumpFinishSpinGroup();
    forgetDefPlaceholders();
    forgetWorldExtent();
    krPFdumpDeleteUseList();
    krPF1to2dumpFileFinish();
}

int krPF1to2dumpVRML(KrWorld* world, const char* path) {
    krTopObjList* cursor = world != nullptr ? world->topObjects : nullptr;
    KrObj* first = krTraverseTopObj(&cursor);
    // Only the first top object is checked. A missing world or a first object that is not VRML 1.0
    // fails before any file is opened.
    if (first == nullptr || !isVrml1Object(world, first)) {
        krPFdumpError("This is not VRML1.0 file.");
        return -1;
    }
    int result = krPF1to2dumpInit(path);
    if (result == 0) {
        krPF1to2dumpFileFormat();
        krPF1to2dumpInfo(world);
        result = writeTopObjects(world);
    }
    krPF1to2dumpFinish(result);
    // A write that succeeded can still fail here if the output itself failed.
    if (result == 0 && krPF1to2dumpOutputFailed())
        result = -1;
    return result;
}
