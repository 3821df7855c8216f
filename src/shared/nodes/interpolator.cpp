/*
 * Implements the six interpolator node types on one record. A table maps each type to the data
 * types of its keyValue list and its output. A fraction sent to set_fraction is placed between two
 * neighbouring keys, and the type's computation mixes the two matching values. The result is
 * stored in pLastValue and routed out as value_changed. Keys are copied into the node. values and
 * pLastValue are owned fields created and freed with the data types the table gives, so a node
 * must be initialised with a type the table holds.
 */
#include "nodes/interpolator.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "nodes/routes.h"
#include "scene/names.h"
#include "scene/world.h"

#include <cmath>

namespace {

// REQUIRE passes the condition's text and line, so the report names the check that failed.
void require(bool holds, const char* condition, int line) {
    if (!holds)
        krAssertionFailed(condition, "interpolator", line);
}
#define REQUIRE(condition) require((condition), #condition, __LINE__)

struct InterpolatorTypes {
    int vrmlType;
    int valuesType;
    int outputType;
};

// Coordinate and Normal output a whole mfVec3f list per fraction, one block of points. The other
// four output a single value.
constexpr InterpolatorTypes kTypes[] = {
    {krGEColorInterpolator, krGEmfColor, krGEsfColor},
    {krGECoordinateInterpolator, krGEmfVec3f, krGEmfVec3f},
    {krGENormalInterpolator, krGEmfVec3f, krGEmfVec3f},
    {krGEOrientationInterpolator, krGEmfRotation, krGEsfRotation},
    {krGEPositionInterpolator, krGEmfVec3f, krGEsfVec3f},
    {krGEScalarInterpolator, krGEmfFloat, krGEsfFloat},
};

// Linear search of the table, giving null for any type not in it.
const InterpolatorTypes* typesOf(int vrmlType) {
    for (const InterpolatorTypes& types : kTypes)
        if (types.vrmlType == vrmlType)
            return &types;
    return nullptr;
}

// Relies on head being the first member of KrMwInterpolator, so the node's address is also the
// record's address.
KrMwInterpolator* interpolatorOf(KrNode* node) {
    return reinterpret_cast<KrMwInterpolator*>(node);
}

// The interval of the keys that holds the fraction: the value pair
// (first, second) and the ratio between them. A single key has one value,
// given whatever the fraction; an interval of two equal keys gives its first
// value. False for no keys, keys out of order and a fraction that is no number.
struct KeyInterval {
    int first = 0;
    int second = 0;
    float ratio = 0.0f;
};

// Example: keys {0, 0.5, 1}. A fraction of 0.75 matches i=1 with span 0.5, giving {1, 2, 0.5}. A
// fraction of -1 gives {0, 1, 0}, the first value. A fraction of 2 gives {1, 2, 1}, the last
// value.
bool findKeyInterval(const KrMFFloat& keys, double fraction, KeyInterval& found) {
    const int n = keys.count;
    // Every comparison with NaN is false, so it is refused here rather than tested against the
    // keys.
    if (n <= 0 || keys.array == nullptr || std::isnan(fraction))
        return false;
    if (n == 1) {
        found = {0, 0, 0.0f};
        return true;
    }
    const double* k = keys.array;
    if (fraction < k[0]) {
        found = {0, 1, 0.0f};
        return true;
    }
    if (fraction > k[n - 1]) {
        found = {n - 2, n - 1, 1.0f};
        return true;
    }
    // The first matching interval wins. A fraction equal to an inner key therefore matches the
    // interval that ends at it, with ratio 1: keys {0, 0.5, 1} and fraction 0.5 give {0, 1, 1}.
    for (int i = 0; i + 1 < n; ++i) {
        if (k[i] <= fraction && fraction <= k[i + 1]) {
            const double span = k[i + 1] - k[i];
            // Equal neighbouring keys give a span of 0. A ratio of 0 then picks the first value
            // instead of dividing by zero.
            const double ratio = span > 0.0 ? (fraction - k[i]) / span : 0.0;
            found = {i, i + 1, static_cast<float>(ratio)};
            return true;
        }
    }
    return false;
}

// Linear blend: ratio 0 gives a and ratio 1 gives b. For example, mix(2, 6, 0.25) = 3.
double mix(double a, double b, double ratio) {
    return a * (1.0 - ratio) + b * ratio;
}

// Each computation checks that the values hold the interval's pair, writes
// the last value and returns 0, or warns and returns -1.
template <typename List>
bool holdsPair(const char* name, const List& values, const KeyInterval& at) {
    // Both indices must lie below the value count. findKeyInterval never gives negative indices.
    if (values.array != nullptr && at.second < values.count && at.first < values.count)
        return true;
    krWarning("%s : invalid index for values.", name);
    return false;
}

int computeColor(KrMwInterpolator* node, const KeyInterval& at) {
    const KrMFColor& values = node->values->mfColor;
    if (!holdsPair("newColorIntpOutValueEvent", values, at))
        return -1;
    const KrSFColor& a = values.array[at.first];
    const KrSFColor& b = values.array[at.second];
    // Each colour channel is mixed separately with the same ratio.
    node->pLastValue->sfColor = {mix(a.r, b.r, at.ratio), mix(a.g, b.g, at.ratio),
                                 mix(a.b, b.b, at.ratio)};
    return 0;
}

int computePosition(KrMwInterpolator* node, const KeyInterval& at) {
    const KrMFVec3f& values = node->values->mfVec3f;
    // Only the second index is tested. findKeyInterval always gives first <= second, so this
    // covers the first index too.
    if (values.array == nullptr || at.second >= values.count) {
        krWarning("newPositionIntpOutValueEvent : invalid index for values.");
        return -1;
    }
    const KrSFVec3f& a = values.array[at.first];
    const KrSFVec3f& b = values.array[at.second];
    node->pLastValue->sfVec3f = {mix(a.x, b.x, at.ratio), mix(a.y, b.y, at.ratio),
                                 mix(a.z, b.z, at.ratio)};
    return 0;
}

int computeScalar(KrMwInterpolator* node, const KeyInterval& at) {
    const KrMFFloat& values = node->values->mfFloat;
    if (!holdsPair("newScalarIntpOutValueEvent", values, at))
        return -1;
    node->pLastValue->sfFloat = mix(values.array[at.first], values.array[at.second], at.ratio);
    return 0;
}

// Coordinate and Normal: the values are one block of points per key.
int computePoints(const char* name, KrMwInterpolator* node, const KeyInterval& at) {
    const KrMFVec3f& values = node->values->mfVec3f;
    const int keyCount = node->keys.count;
    if (keyCount <= 0 || values.count <= 0 || values.array == nullptr) {
        krWarning("%s : keys or values contains no data.", name);
        return -1;
    }
    if (keyCount > values.count) {
        krWarning("%s : keys contains more entries than values.", name);
        return -1;
    }
    // Integer division drops any remainder. With 3 keys and 7 points, perKey is 2 and the seventh
    // point is never read. The check below passes for the last key: (2+1)*2 = 6 <= 7.
    const int perKey = values.count / keyCount;
    if ((at.second + 1) * perKey > values.count) {
        krWarning("%s : invalid index for values.", name);
        return -1;
    }
    KrMFVec3f& out = node->pLastValue->mfVec3f;
    // The last value's list is emptied and sized again on each call, so its old contents are
    // replaced.
    krGFclearMFVec3f(&out);
    if (krGFinitMFVec3f(&out, perKey) != 0)
        return -1;
    for (int j = 0; j < perKey; ++j) {
        const KrSFVec3f& a = values.array[at.first * perKey + j];
        const KrSFVec3f& b = values.array[at.second * perKey + j];
        out.array[j] = {mix(a.x, b.x, at.ratio), mix(a.y, b.y, at.ratio), mix(a.z, b.z, at.ratio)};
    }
    return 0;
}

constexpr double kTwoPi = 6.283185307179586;
// Vectors shorter than this are not normalised.
constexpr double kShortest = 1e-8;

// Maps an angle into one turn. For example, 7 becomes 7 - 2π ≈ 0.717, and -1 becomes -1 + 2π ≈
// 5.283.
double wrapAngle(double x) {
    if (x >= 0.0)
        return x - std::trunc(x / kTwoPi) * kTwoPi;
    return x + (std::trunc(-x / kTwoPi) + 1.0) * kTwoPi;
}

// A near-zero vector is left as it is rather than divided by a tiny length.
void normalizeVector(double& x, double& y, double& z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length < kShortest)
        return;
    x /= length;
    y /= length;
    z /= length;
}

int computeOrientation(KrMwInterpolator* node, const KeyInterval& at) {
    const KrMFRotation& values = node->values->mfRotation;
    if (!holdsPair("newOrientationIntpOutValueEvent", values, at))
        return -1;
    KrSFRotation a = values.array[at.first];
    KrSFRotation b = values.array[at.second];
    normalizeVector(a.x, a.y, a.z);
    normalizeVector(b.x, b.y, b.z);
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
    // A negative dot product flips b to (-axis, -angle). This is the same rotation, but it makes
    // the two axes blend through the nearer side.
    if (dot < -dot)
        b = {-b.x, -b.y, -b.z, -b.angle};
    const double r = at.ratio;
    // The axis is mixed linearly here and normalised below. The angle is handled on its own.
    KrSFRotation result{mix(a.x, b.x, r), mix(a.y, b.y, r), mix(a.z, b.z, r), 0.0};
    const double from = wrapAngle(a.angle);
    const double to = wrapAngle(b.angle);
    // end is the target angle reached the shorter way round. Example: from 0.5 and to 6.0. The
    // forward gap is 5.5, and going backward (0.5 + 2π - 6.0) is ≈ 0.783. So end = 6.0 - 2π ≈
    // -0.283, and the mix passes down through 0.
    double end = to;
    if (from < to)
        end = to - from < from + kTwoPi - to ? to : to - kTwoPi;
    else
        end = to + kTwoPi - from < from - to ? to + kTwoPi : to;
    // end can lie outside one turn, so the mixed angle is wrapped again.
    result.angle = wrapAngle(mix(from, end, r));
    const double length =
        std::sqrt(result.x * result.x + result.y * result.y + result.z * result.z);
    // When the blended axis is shorter than kShortest, rotation a is kept whole, angle included,
    // instead of normalising a near-zero axis.
    if (length < kShortest)
        result = a;
    else
        normalizeVector(result.x, result.y, result.z);
    node->pLastValue->sfRotation = result;
    return 0;
}

int computeValue(KrMwInterpolator* node, const KeyInterval& at) {
    // Coordinate and Normal share computePoints. They differ only in the name their warnings
    // carry.
    switch (node->head.vrmlType) {
    case krGEColorInterpolator:
        return computeColor(node, at);
    case krGECoordinateInterpolator:
        return computePoints("newCoordinateIntpOutValueEvent", node, at);
    case krGENormalInterpolator:
        return computePoints("newNormalIntpOutValueEvent", node, at);
    case krGEOrientationInterpolator:
        return computeOrientation(node, at);
    case krGEPositionInterpolator:
        return computePosition(node, at);
    case krGEScalarInterpolator:
        return computeScalar(node, at);
    default:
        krWarning("sendOutValueEvent : invalid interpolator type.");
        return -1;
    }
}

// The pointer is nulled after freeing, so a later clear or copy does not free it again.
void deleteValue(int type, KrVRMLField*& value) {
    if (value != nullptr)
        krGFdeleteKrVRMLField(type, value);
    value = nullptr;
}

} // namespace

// Returns 0 for a type not in the table.
int getValuesType(int vrmlType) {
    if (const InterpolatorTypes* types = typesOf(vrmlType))
        return types->valuesType;
    krWarning("getValuesType : invalid type given.");
    return 0;
}

int getOutValueType(int vrmlType) {
    if (const InterpolatorTypes* types = typesOf(vrmlType))
        return types->outputType;
    krWarning("getOutValueType : invalid type given.");
    return 0;
}

// If init fails, delete clears and frees the record before null is returned.
KrMwInterpolator* krGFnewKrMwInterpolator(int vrmlType) {
    auto* interpolator = static_cast<KrMwInterpolator*>(krMalloc(sizeof(KrMwInterpolator)));
    if (interpolator == nullptr) {
        krWarning("%s : can not allocate memory.", "krGFnewKrMwInterpolator");
        return nullptr;
    }
    if (krGFinitKrMwInterpolator(interpolator, vrmlType) != 0) {
        krGFdeleteKrMwInterpolator(interpolator);
        return nullptr;
    }
    return interpolator;
}

// Keys start empty and values null. pLastValue is created at once with the output type, so
// value_changed has an object from the start.
int krGFinitKrMwInterpolator(KrMwInterpolator* interpolator, int vrmlType) {
    REQUIRE(NULL != interpolator && NULL != typesOf(vrmlType));
    if (krGFinitKrNode(&interpolator->head, vrmlType, nullptr) != 0)
        return -1;
    interpolator->keys = KrMFFloat{};
    interpolator->values = nullptr;
    interpolator->pLastValue = krGFnewKrVRMLField(getOutValueType(vrmlType));
    if (interpolator->pLastValue == nullptr) {
        krWarning("%s : fail to initialize pLastValue.", "krGFinitKrMwInterpolator");
        return -1;
    }
    return 0;
}

// keys, values and the last value are freed with the table's data types, and then the head is
// cleared.
int krGFclearKrMwInterpolator(KrMwInterpolator* interpolator) {
    REQUIRE(NULL != interpolator);
    krGFclearMFFloat(&interpolator->keys);
    const InterpolatorTypes* types = typesOf(interpolator->head.vrmlType);
    if (types != nullptr) {
        deleteValue(types->valuesType, interpolator->values);
        deleteValue(types->outputType, interpolator->pLastValue);
    }
    // Any non-zero result from clearing the head becomes -1.
    return krGFclearKrNode(&interpolator->head) == 0 ? 0 : -1;
}

int krGFdeleteKrMwInterpolator(KrMwInterpolator* interpolator) {
    // A null record is accepted and counts as success.
    if (interpolator == nullptr)
        return 0;
    int result = krGFclearKrMwInterpolator(interpolator);
    // The memory is freed even when clearing failed, and clear's result is still returned.
    krFree(interpolator);
    return result;
}

// The copy is made with src's type and then filled. If filling fails, it is deleted and null is
// returned.
KrMwInterpolator* krGFnewCopyKrMwInterpolator(const KrMwInterpolator* src) {
    REQUIRE(NULL != src);
    KrMwInterpolator* copy = krGFnewKrMwInterpolator(src->head.vrmlType);
    if (copy == nullptr)
        return nullptr;
    if (krGFcopyKrMwInterpolator(copy, src) != 0) {
        krGFdeleteKrMwInterpolator(copy);
        return nullptr;
    }
    return copy;
}

int krGFcopyKrMwInterpolator(KrMwInterpolator* dst, const KrMwInterpolator* src) {
    REQUIRE(NULL != dst && NULL != src);
    if (krGFcopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    const InterpolatorTypes* types = typesOf(src->head.vrmlType);
    if (types == nullptr)
        return -1;
    // Keys are copied only when src has some, so an empty src leaves dst's keys as they were.
    if (src->keys.count > 0)
        krGFcopyMFFloat(&dst->keys, &src->keys);
    // dst's old values are freed before the new copy is made.
    deleteValue(types->valuesType, dst->values);
    if (src->values != nullptr)
        dst->values = krGFnewCopyKrVRMLField(types->valuesType, src->values);
    else
        krWarning("krGFnewCopyKrVRMLField: null args.");
    // The new last value is made before the old one is freed. If the copy fails, dst keeps its old
    // last value.
    KrVRMLField* last = krGFnewCopyKrVRMLField(types->outputType, src->pLastValue);
    if (last != nullptr) {
        deleteValue(types->outputType, dst->pLastValue);
        dst->pLastValue = last;
    }
    return 0;
}

int krGFshallowCopyKrMwInterpolator(KrMwInterpolator* dst, const KrMwInterpolator* src) {
    REQUIRE(NULL != dst && NULL != src);
    if (krGFshallowCopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    // dst then shares the keys array, values and pLastValue with src. Nothing is allocated or
    // freed here.
    dst->keys = src->keys;
    dst->values = src->values;
    dst->pLastValue = src->pLastValue;
    return 0;
}

int krGFsetInterpolatorKeys(KrMwInterpolator* interpolator, const KrMFFloat* keys) {
    REQUIRE(NULL != interpolator && NULL != keys);
    return krGFcopyMFFloat(&interpolator->keys, keys);
}

// The data type must equal the node type's values type. Existing values are overwritten in place;
// otherwise a new field is created.
int krGFsetInterpolatorValues(KrMwInterpolator* interpolator, int dataType, const void* value) {
    REQUIRE(NULL != interpolator && NULL != value);
    if (dataType != getValuesType(interpolator->head.vrmlType)) {
        krWarning("krGFsetInterpolatorValues : given type does not match.");
        return -1;
    }
    if (interpolator->values != nullptr)
        return krGFcopyKrVRMLField(dataType, interpolator->values, value);
    interpolator->values = krGFnewCopyKrVRMLField(dataType, value);
    return interpolator->values != nullptr ? 0 : -1;
}

int sendOutValueEvent(KrMwInterpolator* interpolator, double fraction) {
    REQUIRE(NULL != interpolator);
    // Checked before the interval search, so an empty node warns without locating anything.
    if (interpolator->keys.count <= 0 || interpolator->values == nullptr) {
        krWarning("sendOutValueEvent : keys or values contains no data.");
        return -1;
    }
    KeyInterval at;
    if (!findKeyInterval(interpolator->keys, fraction, at)) {
        krWarning("sendOutValueEvent : invalid fraction given.");
        return -1;
    }
    if (computeValue(interpolator, at) != 0)
        return -1;
    // The event is local, and it is cleared whatever setting its value or routing returns.
    KrMwEvent event;
    krGFinitKrMwEvent(&event);
    event.fieldKind = krGEfieldValue;
    int result = krGFsetEventValue(&event, getOutValueType(interpolator->head.vrmlType),
                                   interpolator->pLastValue);
    // The event is routed only when its value was set.
    if (result == 0)
        result = krGFrouteEvent(&interpolator->head, &event);
    krGFclearKrMwEvent(&event);
    return result;
}

int krGFsetInterpolatorFieldOrEventInOut(KrNode* node, int fieldKind, int dataType, void* value) {
    REQUIRE(NULL != node);
    KrMwInterpolator* interpolator = interpolatorOf(node);
    // Testing typesOf first gives -1 for an unknown type, which no data type matches, without
    // getValuesType's warning.
    const int valuesType = typesOf(node->vrmlType) != nullptr ? getValuesType(node->vrmlType) : -1;
    // A null value, or any other kind or type combination, falls through to the warning and -1.
    if (value != nullptr) {
        // set_fraction arrives by its base name from a ROUTE and by its own
        // name from an IS mapping; both are the same eventIn.
        if ((fieldKind == krGEfieldFraction || fieldKind == krGEfieldSet_fraction) &&
            dataType == krGEsfFloat)
            return sendOutValueEvent(interpolator, *static_cast<KrSFFloat*>(value));
        if (fieldKind == krGEfieldKey && dataType == krGEmfFloat)
            return krGFsetInterpolatorKeys(interpolator, static_cast<KrMFFloat*>(value));
        // keyValue is copied only into values that already exist. With null values the call fails.
        if (fieldKind == krGEfieldKeyValue && dataType == valuesType) {
            if (interpolator->values == nullptr) {
                krWarning("krGFcopyKrVRMLField: null args.");
                return -1;
            }
            return krGFcopyKrVRMLField(dataType, interpolator->values, value);
        }
    }
    krWarning("krGFsetInterpolatorFieldOrEventInOut : invalid args.");
    return -1;
}

int krGFgetInterpolatorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    REQUIRE(NULL != node && NULL != pDataType && NULL != ppValue);
    KrMwInterpolator* interpolator = interpolatorOf(node);
    // The pointers returned point into the node itself, not copies. values is null until it has
    // been set.
    switch (fieldKind) {
    case krGEfieldKey:
        *pDataType = krGEmfFloat;
        *ppValue = &interpolator->keys;
        return 0;
    case krGEfieldKeyValue:
        *pDataType = getValuesType(node->vrmlType);
        *ppValue = interpolator->values;
        return 0;
    case krGEfieldValue_changed:
        REQUIRE(NULL != interpolator->pLastValue);
        *pDataType = getOutValueType(node->vrmlType);
        *ppValue = interpolator->pLastValue;
        return 0;
    default:
        krWarning("%s : invalid field kind '%s'", "krGFgetInterpolatorField",
                  krGFVRMLFieldKind2Str(fieldKind));
        return -1;
    }
}

// The node gets its world, joins the world's interpolator list, and has its name registered. A
// registration result of 0 or -1 both count as success; any other result gives -1.
int krGFaddInterpolator(KrWorld* world, KrMwInterpolator* interpolator) {
    REQUIRE(NULL != world && NULL != interpolator);
    interpolator->head.world = world;
    krAppendToWorldList(world, &KrWorld::interpolatorNodes, interpolator);
    const int registered = krGFregisterNodeName(&interpolator->head);
    return registered == 0 || registered == -1 ? 0 : -1;
}

// The node must be in a world. head.world is cleared only when the list removal reports success,
// so a node not found keeps its world and gets -1.
int krGFremoveInterpolator(KrMwInterpolator* interpolator) {
    REQUIRE(NULL != interpolator && NULL != interpolator->head.world);
    KrWorld* world = interpolator->head.world;
    if (krRemoveFromWorldList(world, &KrWorld::interpolatorNodes, interpolator) == 0)
        return -1;
    interpolator->head.world = nullptr;
    return 0;
}
