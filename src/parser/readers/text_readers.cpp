/*
 * Reads the fields of the VRML 1.0 AsciiText and VRML 2.0 Text nodes into records, then builds a
 * scene object with one text leaf from them at traversal. Each node has a VpFieldInfo table for
 * looking up field names and a FieldStore table that storeFieldByTable uses to write a field into
 * the record. AsciiText goes through the shared VRML 1.0 primitive traversal. Text is built only
 * as a Shape's geometry, inside its own font-style level, and its rest pass attaches the
 * Appearance. Both leaf builders go through makeTextLeaf and differ only in the leaf version and
 * the values they pass. The dispatch rows at the end connect these functions to the parser.
 */
#include "readers/text_readers.h"

#include <cassert>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/appearance_readers.h"
#include "readers/field_store.h"
#include "readers/font_style_readers.h"
#include "readers/primitive_readers.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

// Returned when an allocation fails, so callers can tell it apart from the -1 returned for a
// missing record or an unknown field.
constexpr int kNoMemory = -5;

// Rows are searched by krPFsearchFieldInfo and end at the all-zero row with an empty name.
// Justification has a row here but none in kAsciiTextStores, because its value is a keyword that
// krPFsetAsciiText converts itself.
constexpr VpFieldInfo kAsciiTextFields[] = {
    {kFieldVrml10, krGEmfString, krGEfieldString, "string"},
    {kFieldVrml10, krGEsfFloat, krGEfieldSpacing, "spacing"},
    {kFieldVrml10, krGEsfEnum, krGEfieldJustification, "justification"},
    {kFieldVrml10, krGEmfFloat, krGEfieldWidth, "width"},
    {0, 0, 0, ""},
};
// Each row ties a field id to the VpAsciiText member and the value kind that storeFieldByTable
// writes.
constexpr FieldStore kAsciiTextStores[] = {
    KR_FIELD_STORE(VpAsciiText, krGEfieldString, Texts, string),
    KR_FIELD_STORE(VpAsciiText, krGEfieldSpacing, Float, spacing),
    KR_FIELD_STORE(VpAsciiText, krGEfieldWidth, Floats, width),
};

constexpr VpFieldInfo kTextFields[] = {
    {kExposedField, krGEmfString, krGEfieldString, "string"},
    {kExposedField, krGEsfNode, krGEfieldFontStyle, "fontStyle"},
    {kExposedField, krGEmfFloat, krGEfieldLength, "length"},
    {kExposedField, krGEsfFloat, krGEfieldMaxExtent, "maxExtent"},
    {0, 0, 0, ""},
};
// Unlike AsciiText, Text has an IS row, so interface references are kept in isList.
constexpr FieldStore kTextStores[] = {
    KR_FIELD_STORE(VpText, krGEfieldString, Texts, string),
    KR_FIELD_STORE(VpText, krGEfieldFontStyle, NodeCell, fontStyle),
    KR_FIELD_STORE(VpText, krGEfieldLength, Floats, length),
    KR_FIELD_STORE(VpText, krGEfieldMaxExtent, Float, maxExtent),
    KR_FIELD_STORE(VpText, krGEfieldIS, Interface, isList),
};

// Valid only for leaves made by krNewAsciiTextLeaf, which is the only way makeTextLeaf gets its
// leaf.
KrAsciiText* asText(KrLeaf* leaf) {
    return reinterpret_cast<KrAsciiText*>(leaf);
}

// The leaf gets copies, so the record keeps its lists: a USE of the node
// builds its leaf again from the same record.
bool copyStrings(KrMFString& target, const KrMFString& source) {
    // An empty source returns true without copying, so the leaf keeps the empty list it was made
    // with.
    return source.count < 1 || krGFcopyMFString(&target, &source) == 0;
}

bool copyFloats(KrMFFloat& target, const KrMFFloat& source) {
    return source.count < 1 || krGFcopyMFFloat(&target, &source) == 0;
}

// What a text leaf is given besides its font style, texture and material.
struct TextValues {
    int32_t justification;
    // These two lists refer to the record's own lists. They must outlive the makeTextLeaf call,
    // which copies them into the leaf.
    const KrMFString& strings;
    double spacing;
    double extent;
    const KrMFFloat& widths;
};

// A new AsciiText leaf of the version, with the font style, texture and
// material in force and the values; it becomes the record's pending leaf.
int makeTextLeaf(VpNodeList* record, int leafVersion, const TextValues& values,
                 const char* functionName) {
    // The font style, then the shape parts, then the values are set in this order. Any failure
    // deletes the leaf, so record->leaves is set only when the leaf is complete.
    KrLeaf* leaf = krNewAsciiTextLeaf(leafVersion);
    if (leaf == nullptr) {
        krPFwarning(functionName, "cannot allocate memory for KrAsciiText.");
        return kNoMemory;
    }
    KrAsciiText* text = asText(leaf);
    // The font style is taken from the record's version, not from leafVersion.
    if (const int result = krPFsetKrFontStyle(&text->fontStyle, record->version); result != 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotSetFontStyle);
        krDeleteLeaf(leaf);
        return result;
    }
    if (const int result = fillShapeLeafParts(record->version, leaf); result != 0) {
        krDeleteLeaf(leaf);
        return result;
    }
    text->justification = values.justification;
    text->spacing = values.spacing;
    text->maxExtent = values.extent;
    // Justification, spacing and extent are scalars that are simply assigned. Only the two lists
    // can fail to copy.
    if (!copyStrings(text->string, values.strings) || !copyFloats(text->length, values.widths)) {
        krPFwarning(functionName, "cannot allocate memory for KrAsciiText.");
        krDeleteLeaf(leaf);
        return kNoMemory;
    }
    record->leaves = leaf;
    return 0;
}

// Everything of a Text's object that needs its own font-style level.
int buildInLevel(VpNodeList* record, VpText* text) {
    // The level keeps a font style pushed by this Text's fontStyle node from reaching anything
    // outside this text. The result of close is what the caller sees.
    ScopedLevel level;
    if (const int result = level.open(); result != 0)
        return result;
    // With no fontStyle node, the font style already in force from outside is used.
    if (text != nullptr && text->fontStyle.count > 0 && text->fontStyle.first != nullptr)
        if (const int result = krPFtrvStackingSFNodeMW(record, &text->fontStyle); result != 0)
            return result;
    // A failed leaf only warns. The appearance, transform and add steps still run on the object.
    if (krPFnewKrLeaf(record) != 0)
        krPFwarning("krPFtrvText", "krPFnewKrLeaf( ) failed.");
    applyKavoAppearanceInForce(record, "krPFtrvText");
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    return level.close();
}

} // namespace

// --- AsciiText ---------------------------------------------------------------------------

void* krPFnewAsciiText() {
    // The aggregate follows the member order: no strings, spacing 1.0, justification 0 (LEFT), no
    // widths.
    return newRecord<VpAsciiText>("krPFnewAsciiText", "VpAsciiText", {{}, 1.0, 0, {}});
}

void krPFdelAsciiText(void* data) {
    if (auto* text = static_cast<VpAsciiText*>(data); text != nullptr) {
        krGFclearMFString(&text->string);
        krGFclearMFFloat(&text->width);
    }
    deleteRecord<VpAsciiText>(data);
}

int krPFsetAsciiText(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* text = recordDataOf<VpAsciiText>(record);
    if (text == nullptr)
        return -1;
    // Justification is the only field not in the store table. An unknown keyword returns -1 and
    // leaves the old value in place.
    if (field->fieldId != krGEfieldJustification)
        return storeFieldByTable(kAsciiTextStores, record, field, value);
    int code = 0;
    if (krPFstr2JustificationType(static_cast<const char*>(value), &code) != 0)
        return -1;
    text->justification = code;
    return 0;
}

int krPFsrhAsciiText(VpFieldList* field) {
    return krPFsearchFieldInfo(kAsciiTextFields, field);
}

int krPFtrvAsciiText(VpNodeList* record) {
    assert(record != nullptr);
    return traverseVrml10Primitive("krPFtrvAsciiText", record);
}

int krPFnewLeafAsciiText(VpNodeList* record) {
    assert(record != nullptr);
    const auto* text = recordDataOf<VpAsciiText>(record);
    if (text == nullptr)
        return -1;
    // AsciiText has no maxExtent, so 0.0 is passed for the extent.
    return makeTextLeaf(record, krGEversionVRML10,
                        {text->justification, text->string, text->spacing, 0.0, text->width},
                        "krPFnewLeafAsciiText");
}

const VpFieldInfo* krPFgetFieldInfoAsciiText() {
    return kAsciiTextFields;
}

// --- Text ----------------------------------------------------------------------------------

void* krPFnewText() {
    // Value-initialising zeroes maxExtent and the lists. The font-style cell is then initialised
    // as an empty SFNode.
    VpText defaults{};
    krPFinitSFNode(&defaults.fontStyle);
    return newRecord("krPFnewText", "VpText", defaults);
}

void krPFdelText(void* data) {
    if (auto* text = static_cast<VpText*>(data); text != nullptr) {
        krGFclearMFString(&text->string);
        krPFclearSFNode(&text->fontStyle);
        krGFclearMFFloat(&text->length);
    }
    deleteRecord<VpText>(data);
}

int krPFsetText(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    return storeFieldByTable(kTextStores, record, field, value);
}

int krPFsrhText(VpFieldList* field) {
    return krPFsearchFieldInfo(kTextFields, field);
}

int krPFtrvText(VpNodeList* record) {
    assert(record != nullptr);
    const char* name = "krPFtrvText";
    // Anywhere other than a Shape's geometry, the node and its subtree are skipped and 0 is
    // returned, so traversal of the file continues.
    if (krPFjudgeTravNode(record, "Shape", "geometry") != 1) {
        skipRecordSubtree(record);
        return 0;
    }
    // If the level fails, both the pending leaf and the object are removed, so no half-built text
    // object stays in the scene.
    if (const int result = krPFnewKrObj(record); result != 0)
        return result;
    if (const int result = buildInLevel(record, recordDataOf<VpText>(record)); result != 0) {
        if (record->leaves != nullptr)
            krDeleteAllLeaf(record->leaves);
        record->leaves = nullptr;
        krPFdelKrObjForVpNodeList(name, record);
        return result;
    }
    if (const int result = krPFtrvRestMW(record); result != 0) {
        krPFdelKrObjForVpNodeList(name, record);
        return result;
    }
    // The fontStyle child was already traversed inside the level, so the subtree is skipped to
    // keep it from being traversed a second time.
    krPFsetBoundingCube(record);
    skipRecordSubtree(record);
    return 0;
}

int krPFnewLeafText(VpNodeList* record) {
    assert(record != nullptr);
    const auto* text = recordDataOf<VpText>(record);
    if (text == nullptr)
        return -1;
    // Text has no justification or spacing field, so 0 and 1.0 are fixed. Its length list fills
    // the leaf's widths.
    return makeTextLeaf(record, krGEversionMovingWorlds,
                        {0, text->string, 1.0, text->maxExtent, text->length}, "krPFnewLeafText");
}

int krPFtrvRestText(VpNodeList* record) {
    assert(record != nullptr);
    // A record whose traversal was skipped has no object, so there is nothing to attach.
    if (record->obj == nullptr)
        return 0;
    if (const int result = krPFattachAppearanceToShape(record->obj); result != 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAttachToShape, "Appearance");
        return result;
    }
    record->obj->obj_flags &= ~static_cast<uint32_t>(KR_OBJ_COLLISION);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoText() {
    return kTextFields;
}

// --- Dispatch rows -----------------------------------------------------------------------------

const VpNodeReader krPFAsciiTextReader = {
    krPFnewAsciiText, krPFdelAsciiText, krPFsetAsciiText,
    krPFsrhAsciiText, krPFtrvAsciiText, krPFnewLeafAsciiText,
    nullptr,          nullptr,          krPFgetFieldInfoAsciiText};

// Only Text has a rest-traversal entry, which runs krPFtrvRestText. Both readers have a leaf
// builder.
const VpNodeReader krPFTextReader = {krPFnewText, krPFdelText,     krPFsetText,
                                     krPFsrhText, krPFtrvText,     krPFnewLeafText,
                                     nullptr,     krPFtrvRestText, krPFgetFieldInfoText};
