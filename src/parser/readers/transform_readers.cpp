/*
 * Reads the VRML 1.0 MatrixTransform, Rotation, Scale and Translation property nodes. Each node
 * keeps one field value in its record, and on traversal turns that value into a KrRotateTrans that
 * is composed into the WorldRT and LocalRT slots of the current element level. A USE node reuses
 * the values of its DEF record. Each traverse function also sets the record's next-after-subtree
 * link so traversal resumes after the node. The four VpNodeReader rows at the end bind these
 * functions for dispatch.
 */
#include "readers/transform_readers.h"

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "node_list.h"
#include "parser_messages.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "traversal.h"
#include "value_readers.h"

namespace {

// Stands in for an exact zero scale component, so the scale matrix is not singular.
constexpr double kSmallestScale = 0.000001;

// The four records hold one value each: the read value is copied over it
// when the field id is the node's own.
template <typename Record, typename Value>
int setOnlyField(VpNodeList* record, const VpFieldList* field, const void* value, int fieldId,
                 Value Record::*member) {
    // Any other field id gives -1 and leaves the record unchanged, so the caller can treat the
    // field as not belonging to this node.
    if (field->fieldId != fieldId)
        return -1;
    // The caller must pass `value` pointing at a Value of the member's type, since it is cast
    // without any check.
    static_cast<Record*>(record->nodeData)->*member = *static_cast<const Value*>(value);
    return 0;
}

// A USE of a transform node applies the values of the node it names again.
template <typename Record> const Record* valuesOf(const VpNodeList* record) {
    // A USE without a resolved DEF record falls back to its own nodeData, which may be null; every
    // caller checks for null before using the result.
    if (record->kind == krPEnodeUSE && record->defRecord != nullptr)
        record = record->defRecord;
    return static_cast<const Record*>(record->nodeData);
}

KrRotateTrans* levelTransform(int slot) {
    // Returns null when no element level holds this slot; composeIntoCurrentLevel skips that slot
    // in that case.
    return static_cast<KrRotateTrans*>(krPFgetDataInVpElement(slot));
}

// Row vectors: the first three values of rows 1 to 3 are the linear part, of
// row 4 the translation. A fourth column other than 0 0 0 1 (a projection)
// cannot be held by the transform and is dropped after a warning.
KrRotateTrans matrixToTransform(const KrSFMatrix& matrix) {
    KrRotateTrans transform;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            transform.m[row][column] = matrix.m[row][column];
    // Row 4 holds the translation. For example, a last row of 5 6 7 1 gives t = (5, 6, 7).
    transform.t = KrSFVec3f{matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
    // Only the fourth column is checked. A matrix with last row 5 6 7 2 still converts, but the 2
    // is dropped and a warning is given.
    if (matrix.m[0][3] != 0.0 || matrix.m[1][3] != 0.0 || matrix.m[2][3] != 0.0 ||
        matrix.m[3][3] != 1.0)
        krPFwarning("trvMatrixTransform10", "Invalid matrix values.");
    return transform;
}

constexpr VpFieldInfo kMatrixTransformFields[] = {
    {0, krGEsfMatrix, krGEfieldMatrix, "matrix"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kRotationFields[] = {
    {0, krGEsfRotation, krGEfieldRotation, "rotation"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kScaleFields[] = {
    {0, krGEsfVec3f, krGEfieldScaleFactor, "scaleFactor"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kTranslationFields[] = {
    {0, krGEsfVec3f, krGEfieldTranslation, "translation"},
    {0, 0, 0, ""},
};

} // namespace

int krPFjudgeScale(KrSFVec3f* scale) {
    int changed = 0;
    // Only components exactly equal to 0 are replaced, and -0.0 compares equal to 0.0. For
    // example, (2, 0, 0) becomes (2, 0.000001, 0.000001) and the function returns 1.
    for (double* component : {&scale->x, &scale->y, &scale->z}) {
        if (*component != 0.0)
            continue;
        *component = kSmallestScale;
        changed = 1;
    }
    return changed;
}

void composeIntoCurrentLevel(const KrRotateTrans& transform) {
    // WorldRT and LocalRT both receive the same transform, so the two stay consistent for the
    // objects that follow.
    for (int slot : {krPEelementWorldRT, krPEelementLocalRT})
        if (KrRotateTrans* current = levelTransform(slot); current != nullptr)
            krRTMult2(transform, *current);
}

void skipOwnSubtree(VpNodeList* record) {
    // A node with a recorded subtree resumes after that subtree's last record. Without one,
    // traversal resumes at the record's plain successor.
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

// --- MatrixTransform -----------------------------------------------------------------

void* krPFnewMatrixTransform() {
    VpMatrixTransform initial{};
    // Sets the diagonal to 1, so an unset matrix field is the identity and leaves placement
    // unchanged.
    for (int i = 0; i < 4; ++i)
        initial.matrix.m[i][i] = 1.0;
    return newRecord("krPFnewMatrixTransform", "VpMatrixTransform", initial);
}

void krPFdelMatrixTransform(void* data) {
    krFree(data);
}

int krPFsetMatrixTransform(VpNodeList* record, VpFieldList* field, void* value) {
    return setOnlyField(record, field, value, krGEfieldMatrix, &VpMatrixTransform::matrix);
}

int krPFsrhMatrixTransform(VpFieldList* field) {
    return krPFsearchFieldInfo(kMatrixTransformFields, field);
}

int krPFtrvMatrixTransform(VpNodeList* record) {
    // Any version other than VRML 1.0 returns -1 before nextAfterSubtree is set.
    if (record->version != krGEversionVRML10)
        return -1;
    // A record without data contributes no transform but is still skipped normally.
    if (const auto* data = valuesOf<VpMatrixTransform>(record); data != nullptr)
        composeIntoCurrentLevel(matrixToTransform(data->matrix));
    skipOwnSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoMatrixTransform() {
    return kMatrixTransformFields;
}

// --- Rotation ------------------------------------------------------------------------

void* krPFnewRotation() {
    // The record starts with this default rotation until krPFsetRotation overwrites it.
    return newRecord("krPFnewRotation", "VpRotation", VpRotation{{0, 0, 1, 0}});
}

void krPFdelRotation(void* data) {
    krFree(data);
}

int krPFsetRotation(VpNodeList* record, VpFieldList* field, void* value) {
    return setOnlyField(record, field, value, krGEfieldRotation, &VpRotation::rotation);
}

int krPFsrhRotation(VpFieldList* field) {
    return krPFsearchFieldInfo(kRotationFields, field);
}

int krPFtrvRotation(VpNodeList* record) {
    if (const auto* data = valuesOf<VpRotation>(record); data != nullptr) {
        KrRotateTrans rotation;
        // Converts the rotation field into a transform before it is composed.
        krPFsetKrRTForRotation(&data->rotation, &rotation);
        composeIntoCurrentLevel(rotation);
    }
    skipOwnSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoRotation() {
    return kRotationFields;
}

// --- Scale ---------------------------------------------------------------------------

void* krPFnewScale() {
    // Unit factors, so an unset Scale leaves sizes unchanged.
    return newRecord("krPFnewScale", "VpScale", VpScale{{1, 1, 1}});
}

void krPFdelScale(void* data) {
    krFree(data);
}

int krPFsetScale(VpNodeList* record, VpFieldList* field, void* value) {
    return setOnlyField(record, field, value, krGEfieldScaleFactor, &VpScale::scaleFactor);
}

int krPFsrhScale(VpFieldList* field) {
    return krPFsearchFieldInfo(kScaleFields, field);
}

// A Scale stays in force like a Translation or a Rotation: it scales every
// object after it at its level, not only the next one. A zero factor
// becomes the smallest scale, so the transform keeps an inverse.
int krPFtrvScale(VpNodeList* record) {
    if (const auto* data = valuesOf<VpScale>(record); data != nullptr) {
        // Works on a copy so the zero guard never changes the stored field. A USE of the same node
        // therefore sees the original values.
        KrSFVec3f factor = data->scaleFactor;
        krPFjudgeScale(&factor);
        KrRotateTrans scale;
        krPFsetKrRTMatForScale(&factor, &scale);
        composeIntoCurrentLevel(scale);
    }
    // Unlike the other three nodes, this ignores lastOfSubtree and always resumes at the next
    // record.
    record->nextAfterSubtree = record->next;
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoScale() {
    return kScaleFields;
}

// --- Translation -----------------------------------------------------------------------

void* krPFnewTranslation() {
    // A zero translation, so an unset Translation leaves positions unchanged.
    return newRecord("krPFnewTranslation", "VpTranslation", VpTranslation{{0, 0, 0}});
}

void krPFdelTranslation(void* data) {
    krFree(data);
}

int krPFsetTranslation(VpNodeList* record, VpFieldList* field, void* value) {
    return setOnlyField(record, field, value, krGEfieldTranslation, &VpTranslation::translation);
}

int krPFsrhTranslation(VpFieldList* field) {
    return krPFsearchFieldInfo(kTranslationFields, field);
}

int krPFtrvTranslation(VpNodeList* record) {
    if (const auto* data = valuesOf<VpTranslation>(record); data != nullptr) {
        KrRotateTrans translation;
        // Converts the translation vector into a transform before it is composed.
        krPFsetKrRTForTranslation(&data->translation, &translation);
        composeIntoCurrentLevel(translation);
    }
    skipOwnSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoTranslation() {
    return kTranslationFields;
}

// --- Dispatch rows -----------------------------------------------------------------------

const VpNodeReader krPFMatrixTransformReader = {krPFnewMatrixTransform,
                                                krPFdelMatrixTransform,
                                                krPFsetMatrixTransform,
                                                krPFsrhMatrixTransform,
                                                krPFtrvMatrixTransform,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                krPFgetFieldInfoMatrixTransform};
const VpNodeReader krPFRotationReader = {
    krPFnewRotation, krPFdelRotation, krPFsetRotation, krPFsrhRotation,         krPFtrvRotation,
    nullptr,         nullptr,         nullptr,         krPFgetFieldInfoRotation};
const VpNodeReader krPFScaleReader = {krPFnewScale, krPFdelScale, krPFsetScale,
                                      krPFsrhScale, krPFtrvScale, nullptr,
                                      nullptr,      nullptr,      krPFgetFieldInfoScale};
const VpNodeReader krPFTranslationReader = {krPFnewTranslation,
                                            krPFdelTranslation,
                                            krPFsetTranslation,
                                            krPFsrhTranslation,
                                            krPFtrvTranslation,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            krPFgetFieldInfoTranslation};
