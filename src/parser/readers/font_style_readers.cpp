/*
 * Readers for the FontStyle and ShapeHints nodes, each with create, delete, set-field,
 * search-field and traverse slots that are gathered into a VpNodeReader row at the end. Creation
 * fills defaults for the version the parser is reading; the set slot converts a field's value and
 * keeps it in the record's data, taking over the strings handed to it in VRML 2.0. Traversal
 * pushes the record as the property element in force. krPFsetKrFontStyle later copies the
 * FontStyle in force into a KrFontStyle, duplicating its strings so the target owns its own.
 */
#include "readers/font_style_readers.h"

#include <cassert>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "lexer.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "parser_messages.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"

namespace {

// Returned when an allocation fails, so a caller can tell it from the -1 of a refused value.
constexpr int kNoMemory = -5;

// --- FontStyle ---------------------------------------------------------------------------

constexpr VpFieldInfo kFontStyleFieldsVrml2[] = {
    {kField, krGEsfString, krGEfieldFamily, "family"},
    {kField, krGEsfBool, krGEfieldHorizontal, "horizontal"},
    {kField, krGEmfString, krGEfieldJustify, "justify"},
    {kField, krGEsfString, krGEfieldLanguage, "language"},
    {kField, krGEsfBool, krGEfieldLeftToRight, "leftToRight"},
    {kField, krGEsfFloat, krGEfieldSize, "size"},
    {kField, krGEsfFloat, krGEfieldSpacing, "spacing"},
    {kField, krGEsfString, krGEfieldStyle, "style"},
    {kField, krGEsfBool, krGEfieldTopToBottom, "topToBottom"},
    {0, 0, 0, ""},
};

// VRML 1.0 has only size, family as a keyword and style as a bit mask; the other VRML 2.0 fields
// are unknown there.
constexpr VpFieldInfo kFontStyleFieldsVrml1[] = {
    {kFieldVrml10, krGEsfFloat, krGEfieldSize, "size"},
    {kFieldVrml10, krGEsfEnum, krGEfieldFamily, "family"},
    {kFieldVrml10, krGEsfBitMask, krGEfieldStyle, "style"},
    {0, 0, 0, ""},
};

constexpr int32_t kPlainStyle = 1;

// Resets the style and fills the given version's defaults: VRML 1.0 gets size 10; VRML 2.0 gets
// size 1, spacing 1, the three direction flags set and a justify list holding one entry. Gives
// false for any other version, or when that entry cannot be made.
bool fillFontStyleDefaults(VpFontStyle& style, int version) {
    style = {};
    style.family = 0;
    style.style = kPlainStyle;
    switch (version) {
    case krGEversionVRML10:
        style.size = 10.0;
        return true;
    case krGEversionMovingWorlds: {
        style.horizontal = style.leftToRight = style.topToBottom = 1;
        style.size = 1.0;
        style.spacing = 1.0;
        char* begin = krStrdup("BEGIN");
        if (begin == nullptr || krGFaddMFString(&style.justify, begin) != 0) {
            // The copy that could not join the list is freed here.
            krFree(begin);
            krPFwarning("initFontStyle", "cannot allocate memory.");
            return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// The text handed over for a VRML 2.0 string field is ours to free; a
// VRML 1.0 keyword stays the reader's.
int setFamily(VpFontStyle& style, const VpNodeList* record, void* value) {
    int code = 0;
    // The result is checked only after the free, so a VRML 2.0 string is released whether or not
    // it names a known family.
    const int result = krPFstr2FamilyType(static_cast<const char*>(value), &code);
    if (record->version == krGEversionMovingWorlds)
        krFree(value);
    if (result != 0)
        return -1;
    style.family = code;
    return 0;
}

int setStyle(VpFontStyle& style, const VpNodeList* record, void* value) {
    switch (record->version) {
    case krGEversionMovingWorlds: {
        std::uint32_t mask = 0;
        krPFstr2StyleType(static_cast<const char*>(value), &mask);
        // The field owned the string, so it is freed once it has been converted.
        krFree(value);
        style.style = static_cast<int32_t>(mask);
        return 0;
    }
    case krGEversionVRML10:
        // VRML 1.0 delivers an already parsed bit mask, not a string.
        style.style = static_cast<int32_t>(*static_cast<const KrSFBitMask*>(value));
        return 0;
    default:
        return -1;
    }
}

// Replaces the target's language with a copy of the given one, or with null. The old one is
// released first, so a failed allocation leaves the target with none.
int copyLanguage(KrFontStyle& target, const char* language) {
    krFree(target.language);
    target.language = nullptr;
    if (language == nullptr)
        return 0;
    target.language = krStrdup(language);
    if (target.language == nullptr) {
        krPFwarning("krPFsetKrFontStyle", "cannot allocate memory for language.");
        return kNoMemory;
    }
    return 0;
}

// Builds the whole copy before touching the target, so a failed allocation leaves the target's old
// list in place; a null entry is copied as an empty string.
int copyJustify(KrMFString& target, const KrMFString& source) {
    KrMFString copy{};
    for (int32_t i = 0; i < source.count; ++i) {
        char* text = krStrdup(source.array[i] != nullptr ? source.array[i] : "");
        if (text == nullptr || krGFaddMFString(&copy, text) != 0) {
            krFree(text);
            krGFclearMFString(&copy);
            return kNoMemory;
        }
    }
    krGFclearMFString(&target);
    target = copy;
    return 0;
}

// --- ShapeHints ----------------------------------------------------------------------------

constexpr VpFieldInfo kShapeHintsFields[] = {
    {kFieldVrml10, krGEsfEnum, krGEfieldVertexOrdering, "vertexOrdering"},
    {kFieldVrml10, krGEsfEnum, krGEfieldShapeType, "shapeType"},
    {kFieldVrml10, krGEsfEnum, krGEfieldFaceType, "faceType"},
    {kFieldVrml10, krGEsfFloat, krGEfieldCreaseAngle, "creaseAngle"},
    {0, 0, 0, ""},
};

// Converts a keyword with the given function; an unknown keyword gives -1 and leaves the target as
// it was.
int setKeyword(int32_t& target, int (*convert)(const char*, int*), void* value) {
    int code = 0;
    if (convert(static_cast<const char*>(value), &code) != 0)
        return -1;
    target = code;
    return 0;
}

} // namespace

// --- FontStyle slots ---------------------------------------------------------------------

void* krPFnewFontStyle() {
    VpFontStyle defaults{};
    // A version other than the two known ones gives no record.
    if (!fillFontStyleDefaults(defaults, krPFgetVersionInVpNodeList(nullptr)))
        return nullptr;
    void* record = newRecord("krPFnewFontStyle", "VpFontStyle", defaults);
    // If no record is made, the justify list the defaults built is released here.
    if (record == nullptr)
        krGFclearMFString(&defaults.justify);
    return record;
}

void krPFdelFontStyle(void* data) {
    // The justify list and language owned by the record are released before the record itself.
    if (auto* style = static_cast<VpFontStyle*>(data); style != nullptr) {
        krGFclearMFString(&style->justify);
        krFree(style->language);
    }
    deleteRecord<VpFontStyle>(data);
}

int krPFsetFontStyle(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* style = recordDataOf<VpFontStyle>(record);
    if (style == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldFamily:
        return setFamily(*style, record, value);
    case krGEfieldStyle:
        return setStyle(*style, record, value);
    case krGEfieldJustify: {
        auto* read = static_cast<KrMFString*>(value);
        // The old list is released only when it is not the storage just read, so storing the
        // field's own list again frees nothing that is kept.
        if (style->justify.array != read->array)
            krGFclearMFString(&style->justify);
        style->justify = *read;
        return 0;
    }
    case krGEfieldLanguage:
        // Freed only when it is not the same pointer, for the same reason.
        if (style->language != value)
            krFree(style->language);
        style->language = static_cast<char*>(value);
        return 0;
    case krGEfieldHorizontal:
        style->horizontal = *static_cast<const int32_t*>(value);
        return 0;
    case krGEfieldLeftToRight:
        style->leftToRight = *static_cast<const int32_t*>(value);
        return 0;
    case krGEfieldTopToBottom:
        style->topToBottom = *static_cast<const int32_t*>(value);
        return 0;
    case krGEfieldSize:
        style->size = *static_cast<const double*>(value);
        return 0;
    case krGEfieldSpacing:
        style->spacing = *static_cast<const double*>(value);
        return 0;
    case krGEfieldIS:
        // IS links go to the record's link list, not to a field.
        return krPFaddMFIS(&style->isList, field);
    default:
        return -1;
    }
}

int krPFsrhFontStyle(VpFieldList* field) {
    // The search uses the version the parser is reading now, so a name is looked up only in that
    // version's table.
    switch (krPFgetVRMLVersionType()) {
    case krGEversionMovingWorlds:
        return krPFsearchFieldInfo(kFontStyleFieldsVrml2, field);
    case krGEversionVRML10:
        return krPFsearchFieldInfo(kFontStyleFieldsVrml1, field);
    default:
        return -1;
    }
}

int krPFtrvFontStyle(VpNodeList* record) {
    assert(record != nullptr);
    switch (record->version) {
    case krGEversionMovingWorlds:
        // A VRML 2.0 FontStyle below some parent other than the default one is pushed only when
        // krPFjudgeTravNode gives 1 for a Text node's fontStyle. Otherwise its subtree is skipped,
        // and 0 lets traversal go on.
        if (record->parent != krPFdefaultParent() &&
            krPFjudgeTravNode(record, "Text", "fontStyle") != 1) {
            skipRecordSubtree(record);
            return 0;
        }
        return pushPropertyRecord(krPEelementFontStyle, record);
    case krGEversionVRML10:
        return pushPropertyRecord(krPEelementFontStyle, record);
    default:
        return -1;
    }
}

const VpFieldInfo* krPFgetFieldInfoFontStyle() {
    // This is the VRML 2.0 table whatever version is being read.
    return kFontStyleFieldsVrml2;
}

int krPFsetKrFontStyle(KrFontStyle* target, int version) {
    assert(target != nullptr);
    const auto* style = nodeDataInForce<VpFontStyle>(krPEelementFontStyle);
    // With no FontStyle in force, the target is left as it was and 0 is returned, before the
    // version is checked.
    if (style == nullptr)
        return 0;
    if (version != krGEversionMovingWorlds && version != krGEversionVRML10)
        return -1;
    // Only VRML 2.0 copies language, justify, the direction flags and spacing; size, family and
    // style are copied for both versions. A failed copy returns kNoMemory and leaves the fields
    // after it untouched.
    if (version == krGEversionMovingWorlds) {
        if (const int result = copyLanguage(*target, style->language); result != 0)
            return result;
        if (const int result = copyJustify(target->justify, style->justify); result != 0)
            return result;
        target->horizontal = style->horizontal;
        target->leftToRight = style->leftToRight;
        target->topToBottom = style->topToBottom;
        target->spacing = style->spacing;
    }
    target->size = style->size;
    target->family = style->family;
    target->style = style->style;
    return 0;
}

// --- ShapeHints slots ----------------------------------------------------------------------

void* krPFnewShapeHints() {
    auto* hints = allocRecord<VpShapeHints>("krPFnewShapeHints", "VpShapeHints");
    if (hints != nullptr)
        *hints = VpShapeHints{0, 0, 1, 0.5};
    return hints;
}

void krPFdelShapeHints(void* data) {
    // The record owns no heap parts, so freeing its block is enough.
    krFree(data);
}

int krPFsetShapeHints(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* hints = recordDataOf<VpShapeHints>(record);
    if (hints == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldCreaseAngle:
        hints->creaseAngle = *static_cast<const double*>(value);
        return 0;
    case krGEfieldFaceType:
        return setKeyword(hints->faceType, krPFstr2FaceType, value);
    case krGEfieldShapeType:
        return setKeyword(hints->shapeType, krPFstr2ShapeType, value);
    case krGEfieldVertexOrdering:
        return setKeyword(hints->vertexOrdering, krPFstr2VertexOrderingType, value);
    default:
        return -1;
    }
}

int krPFsrhShapeHints(VpFieldList* field) {
    return krPFsearchFieldInfo(kShapeHintsFields, field);
}

int krPFtrvShapeHints(VpNodeList* record) {
    assert(record != nullptr);
    // ShapeHints has no placement check; it is always pushed as the element in force.
    return pushPropertyRecord(krPEelementShapeHints, record);
}

const VpFieldInfo* krPFgetFieldInfoShapeHints() {
    return kShapeHintsFields;
}

// --- Dispatch rows -------------------------------------------------------------------------

const VpNodeReader krPFFontStyleReader = {
    krPFnewFontStyle, krPFdelFontStyle, krPFsetFontStyle, krPFsrhFontStyle,         krPFtrvFontStyle,
    nullptr,          nullptr,          nullptr,          krPFgetFieldInfoFontStyle};

// Like the FontStyle row, this one leaves the three slots after traverse empty.
const VpNodeReader krPFShapeHintsReader = {krPFnewShapeHints,
                                           krPFdelShapeHints,
                                           krPFsetShapeHints,
                                           krPFsrhShapeHints,
                                           krPFtrvShapeHints,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           krPFgetFieldInfoShapeHints};
