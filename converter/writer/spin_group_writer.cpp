#include "spin_group_writer.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/node_types.h"
#include "field_printing.h"
#include "output.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/object.h"
#include "writer.h"

namespace {

constexpr int kKeyCount = 33;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kEighthPi = 0.39269908169872414;

// One spin group being written; the innermost is the back of the stack.
struct SpinEntry {
    int number;
    int nextNameNumber;
    int local;
    KrSFRotation spin;
    int translationMoved;
};

// The ROUTE lines of one spin group, in the order the groups were written.
struct RouteRecord {
    int number;
    std::vector<std::string> lines;
};

// The spin groups of one conversion.
struct SpinGroups {
    // Every spin group, nested ones included, draws its number from this one
    // counter: a number per group keeps DEF names and ROUTE lines apart.
    int counter = 1;
    // A deque: the entry a writer holds stays put while nested groups push
    // theirs.
    std::deque<SpinEntry> stack;
    std::vector<RouteRecord> routes;
};

SpinGroups& spinGroups() {
    static SpinGroups state;
    return state;
}

std::string nodeName(const char* kind, int number, int second) {
    char text[64];
    std::snprintf(text, sizeof text, "__%s_%03d%03d__", kind, number, second);
    return text;
}

bool isSpinPrimitive(int type) {
    return type == krGECube || type == krGECone || type == krGECylinder || type == krGESphere;
}

// The only child with an object, or null when there are none or several.
KrObj* onlyChild(const KrObj* object) {
    KrObj* only = nullptr;
    for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next) {
        if (cell->obj == nullptr)
            continue;
        if (only != nullptr)
            return nullptr;
        only = cell->obj;
    }
    return only;
}

// A spin group holding a single primitive, alone or inside Separators.
KrObj* singlePrimitive(const KrObj* object) {
    for (KrObj* child = onlyChild(object); child != nullptr; child = onlyChild(child)) {
        if (isSpinPrimitive(child->head.vrmlType))
            return child;
        if (child->head.vrmlType != krGESeparator)
            return nullptr;
    }
    return nullptr;
}

void writeKeys() {
    KrMFFloat keys{0, nullptr};
    if (setKeysForOrientationInterpolator(&keys) != 0)
        return;
    krPF1to2dump("%s [", "key");
    krPF1to2dumpIncIndent();
    for (int k = 0; k < keys.count; ++k) {
        const double key = keys.array[k];
        const bool last = k == keys.count - 1;
        const bool even = k % 2 == 0;
        char text[48];
        std::snprintf(text, sizeof text, last ? "%g" : "%g,", key);
        if (even && !last)
            krPF1to2dump2(1, 0, "%-*s", key < 0 ? 8 : 7, text);
        else
            krPF1to2dump2(even ? 1 : 0, 1, "%s", text);
    }
    krPF1to2dumpDecIndent();
    krPF1to2dump("]");
    krFree(keys.array);
}

int writeInterpolator(const SpinEntry& entry, const std::string& name) {
    KrMFRotation values{0, nullptr};
    if (int result = setValuesForOrientationInterpolator(&entry.spin, &values); result != 0)
        return result;
    krPF1to2dumpGroupingNode(name.c_str(), "OrientationInterpolator", 0);
    krPF1to2dumpIncIndent();
    writeKeys();
    krPF1to2dumpMFRotation(&values, "keyValue");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    krFree(values.array);
    return 0;
}

// The seconds of one turn: an eighth of a turn a second at angle pi / 4.
double cycleInterval(const KrSFRotation& spin) {
    return kQuarterPi / std::fabs(spin.angle);
}

void writeTimeSensor(const SpinEntry& entry, const std::string& name) {
    krPF1to2dumpGroupingNode(name.c_str(), "TimeSensor", 0);
    krPF1to2dumpIncIndent();
    krPF1to2dump("loop          TRUE");
    krPF1to2dump("stopTime      -1");
    krPF1to2dump("cycleInterval %g", cycleInterval(entry.spin));
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
}

int writeChildren(KrObj* object) {
    krPF1to2dump("children [");
    krPF1to2dumpIncIndent();
    for (KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
        if (cell->obj != nullptr)
            if (int result = krPF1to2dumpKrObj(cell->obj); result != 0)
                return result;
    krPF1to2dumpDecIndent();
    krPF1to2dump("]");
    return 0;
}

// The Transform the interpolator turns, wrapped in the spin group's own
// placement. name is empty for a group that does not spin.
int writeSpinTransform(KrObj* object, const std::string& name, bool moveTranslation) {
    int state = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &state); result != 0)
        return result;
    if (object->firstChild == nullptr) {
        krPF1to2dumpGroupingNode(name.c_str(), "Transform", 1);
        return krPF1to2dumpTransformNodeE(&state);
    }
    krPF1to2dumpGroupingNode(name.c_str(), "Transform", 0);
    krPF1to2dumpIncIndent();
    bool moved = false;
    if (moveTranslation)
        if (const KrObj* primitive = singlePrimitive(object);
            primitive != nullptr &&
            !krPF1to2dumpIsTranslation(primitive->placement.get().translation) &&
            allFinite(primitive->placement.get().translation)) {
            const KrSFVec3f translation{primitive->placement.get().translation[0],
                                        primitive->placement.get().translation[1],
                                        primitive->placement.get().translation[2]};
            krPF1to2dumpSFVec3f(&translation, "translation");
            moved = true;
        }
    if (moved)
        krPF1to2dumpSetBoolTransSGList(1);
    const int result = writeChildren(object);
    if (moved)
        krPF1to2dumpSetBoolTransSGList(0);
    if (result != 0)
        return result;
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return krPF1to2dumpTransformNodeE(&state);
}

int writeSpinningGroup(KrObj* object, SpinEntry& entry) {
    // The file may hold DEF names of this form itself: the routes must reach
    // the converter's nodes, not those.
    const std::string interpolatorName = generatedDefName(nodeName("OI", entry.number, 1));
    const std::string sensorName = generatedDefName(nodeName("TS", entry.number, 1));
    const std::string transformName =
        generatedDefName(nodeName("TF", entry.number, entry.nextNameNumber++));
    if (int result = writeInterpolator(entry, interpolatorName); result != 0)
        return result;
    spinGroups().routes.push_back(RouteRecord{
        entry.number,
        {"ROUTE " + sensorName + ".fraction_changed TO " + interpolatorName + ".set_fraction",
         "ROUTE " + interpolatorName + ".value_changed    TO " + transformName + ".set_rotation"}});
    if (int result = writeSpinTransform(object, transformName, entry.local != 0); result != 0)
        return result;
    writeTimeSensor(entry, sensorName);
    return 0;
}

} // namespace

bool writesSpinningGroup(KrObj* object) {
    const auto* extension =
        static_cast<const KrSpinGroup*>(krGetObjExtension(object, krSpinGroupNode));
    // A spin of 0 turns nothing and would give an endless cycle; a turn so
    // slow that its time is no finite number is no turn to see.
    return extension != nullptr && extension->rotation.angle != 0 &&
           std::isfinite(extension->rotation.angle) &&
           std::isfinite(cycleInterval(extension->rotation));
}

int krPF1to2dumpSpinGroup(KrObj* object) {
    const auto* extension =
        static_cast<const KrSpinGroup*>(krGetObjExtension(object, krSpinGroupNode));
    if (extension == nullptr)
        return -1;
    // A group that does not spin keeps its children in a plain Transform.
    if (!writesSpinningGroup(object)) {
        if (extension->rotation.angle != 0 && std::isfinite(extension->rotation.angle))
            krPFdumpWarning("'SpinGroup' turns too slowly for a finite cycleInterval: it is "
                            "written standing still.");
        return writeSpinTransform(object, "", false);
    }
    SpinGroups& groups = spinGroups();
    try {
        groups.stack.push_back(
            SpinEntry{groups.counter++, 1, extension->local, extension->rotation, 0});
        const int result = writeSpinningGroup(object, groups.stack.back());
        groups.stack.pop_back();
        return result;
    } catch (const std::bad_alloc&) {
        krPFdumpError("dumpNewSGList: cannot allocate memory.");
        return -5;
    }
}

void krPF1to2dumpInitSpinGroup() {
    spinGroups() = SpinGroups{};
}

void krPF1to2dumpRouteSpinGroup() {
    const std::vector<RouteRecord>& routes = spinGroups().routes;
    if (routes.empty())
        return;
    krPF1to2dump("%s", "");
    for (const RouteRecord& record : routes)
        for (const std::string& line : record.lines)
            krPF1to2dump("%s", line.c_str());
}

void krPF1to2dumpFinishSpinGroup() {
    SpinGroups& groups = spinGroups();
    groups.stack.clear();
    groups.routes.clear();
}

int krPF1to2dumpGetBoolTransSGList() {
    const std::deque<SpinEntry>& stack = spinGroups().stack;
    return stack.empty() ? 0 : stack.back().translationMoved;
}

void krPF1to2dumpSetBoolTransSGList(int flag) {
    std::deque<SpinEntry>& stack = spinGroups().stack;
    if (!stack.empty())
        stack.back().translationMoved = flag;
}

int krPF1to2dumpTransformSpinGroupS(const KrObj*, int* state) {
    *state = 0;
    return 0;
}

int krPF1to2dumpTransformSpinGroupE(int* state) {
    *state = 0;
    return 0;
}

int setKeysForOrientationInterpolator(KrMFFloat* keys) {
    auto* array = static_cast<KrSFFloat*>(krMalloc(sizeof(KrSFFloat) * kKeyCount));
    if (array == nullptr) {
        krPFdumpError("setKeysForOrientationInterpolator: cannot allocate memory.");
        return -5;
    }
    for (int k = 0; k < kKeyCount; ++k)
        array[k] = k / 32.0;
    *keys = KrMFFloat{kKeyCount, array};
    return 0;
}

int setValuesForOrientationInterpolator(const KrSFRotation* spin, KrMFRotation* values) {
    auto* array = static_cast<KrSFRotation*>(krMalloc(sizeof(KrSFRotation) * kKeyCount));
    if (array == nullptr) {
        krPFdumpError("setValuesForOrientationInterpolator: cannot allocate memory.");
        return -5;
    }
    const double sign = spin->angle < 0 ? -1 : 1;
    for (int k = 0; k < kKeyCount; ++k)
        array[k] = KrSFRotation{spin->x, spin->y, spin->z, k == 0 ? 0.0 : sign * k * kEighthPi};
    *values = KrMFRotation{kKeyCount, array};
    return 0;
}
