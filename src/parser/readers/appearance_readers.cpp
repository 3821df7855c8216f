/*
 * Reads Appearance and Kavo_Appearance records and turns them into world state. Each type pairs a
 * field table, used by the search slot, with a store table that the set slot routes values through
 * by field ID. Traversal builds the material, texture and texture transform parts from their node
 * cells, then, for Appearance only, the world node, and puts the record in force on an element
 * slot. A shape later attaches what is in force through krPFattachAppearanceToShape, and an object
 * takes the Kavo settings through krPFsetKrKavoAppearance, which consumes the entry.
 */
#include "readers/appearance_readers.h"

#include <cassert>

#include "attribute_bridge.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/appearance.h"
#include "nodes/movie_texture.h"
#include "nodes/shape.h"
#include "nodes/texture.h"
#include "parser_messages.h"
#include "readers/field_store.h"
#include "readers/material_readers.h"
#include "readers/movie_texture_readers.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "readers/texture_readers.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

// The all-zero row closes the table; krGEfieldIS has no row here, yet IS links reach isList
// through the Interface store below.
constexpr VpFieldInfo kAppearanceFields[] = {
    {kExposedField, krGEsfNode, krGEfieldMaterial, "material"},
    {kExposedField, krGEsfNode, krGEfieldTexture, "texture"},
    {kExposedField, krGEsfNode, krGEfieldTextureTransform, "textureTransform"},
    {0, 0, 0, ""},
};
constexpr FieldStore kAppearanceStores[] = {
    KR_FIELD_STORE(VpAppearance, krGEfieldMaterial, NodeCell, material),
    KR_FIELD_STORE(VpAppearance, krGEfieldTexture, NodeCell, texture),
    KR_FIELD_STORE(VpAppearance, krGEfieldTextureTransform, NodeCell, textureTransform),
    KR_FIELD_STORE(VpAppearance, krGEfieldIS, Interface, isList),
};

// Kavo adds backface, a plain field stored as a 32-bit integer, and description, stored as owned
// text that is freed when the record is deleted.
constexpr VpFieldInfo kKavoAppearanceFields[] = {
    {kField, krGEsfBool, krGEfieldBackface, "backface"},
    {kExposedField, krGEsfString, krGEfieldDescription, "description"},
    {kExposedField, krGEsfNode, krGEfieldMaterial, "material"},
    {kExposedField, krGEsfNode, krGEfieldTexture, "texture"},
    {kExposedField, krGEsfNode, krGEfieldTextureTransform, "textureTransform"},
    {0, 0, 0, ""},
};
constexpr FieldStore kKavoAppearanceStores[] = {
    KR_FIELD_STORE(VpKavo_Appearance, krGEfieldBackface, Int32, backface),
    KR_FIELD_STORE(VpKavo_Appearance, krGEfieldDescription, Text, description),
    KR_FIELD_STORE(VpKavo_Appearance, krGEfieldMaterial, NodeCell, material),
    KR_FIELD_STORE(VpKavo_Appearance, krGEfieldTexture, NodeCell, texture),
    KR_FIELD_STORE(VpKavo_Appearance, krGEfieldTextureTransform, NodeCell, textureTransform),
    KR_FIELD_STORE(VpKavo_Appearance, krGEfieldIS, Interface, isList),
};

// A cell counts as empty when it holds no entry or its first entry is null, so a cell with a count
// but no node is skipped like an unset one.
bool isEmpty(const VpSFNode& cell) {
    return cell.count < 1 || cell.first == nullptr;
}

// Value-initializes the record, so isList, and for Kavo backface and description, start zeroed;
// only the three node cells get their own init.
template <typename Record> Record emptyAppearance() {
    Record record{};
    krPFinitSFNode(&record.material);
    krPFinitSFNode(&record.texture);
    krPFinitSFNode(&record.textureTransform);
    return record;
}

template <typename Record> void releaseParts(Record* record) {
    krPFclearSFNode(&record->material);
    krPFclearSFNode(&record->texture);
    krPFclearSFNode(&record->textureTransform);
}

// The material, texture and texture transform go on their element slots and
// become world nodes; the first failure is returned.
template <typename Record> int traverseParts(VpNodeList* record, Record& parts) {
    // The order is fixed as material, texture, texture transform; the first nonzero result stops
    // the loop, so later parts are not built.
    for (VpSFNode* cell : {&parts.material, &parts.texture, &parts.textureTransform}) {
        if (isEmpty(*cell))
            continue;
        if (const int result = krPFtrvStackingSFNodeMW(record, cell); result != 0)
            return result;
    }
    return 0;
}

// An Appearance without a material still lights its shape: it gets a
// Material of the VRML 2.0 defaults.
int giveDefaultMaterial(VpNodeList* record, VpAppearance& appearance) {
    if (!isEmpty(appearance.material))
        return 0;
    // The Material is created at version krGEversionMovingWorlds, whatever version the record
    // carries; its parent is then set to the record passed, which for a USE is the definition.
    if (const int result =
            krPFcreateSFNode(&appearance.material, krGEMaterial, krGEversionMovingWorlds);
        result != 0) {
        krPFwarning("trvAppearanceMW", "krPFcreateSFNode( ) failed.");
        return result;
    }
    appearance.material.first->parent = record;
    return 0;
}

// A USE of an Appearance builds its parts and its node again from the
// record it names, so every use has nodes of its own.
VpNodeList* definitionOf(VpNodeList* record) {
    // A USE whose defRecord is null falls back to itself, as does any record of another kind.
    if (record->kind == krPEnodeUSE && record->defRecord != nullptr)
        return record->defRecord;
    return record;
}

// --- Attaching to a shape -----------------------------------------------------------

struct AttachStep {
    int (*attach)(KrObj* shape);
    const char* failure;
};

int attachAppearanceNode(KrObj* shape, KrMwAppearance* appearance) {
    return krGFattachAppearanceToShape(shape, appearance);
}

// The object's node slots that nothing attached yet take the Appearance's
// own parts, through the attach calls so the parts know their owners.
int fillEmptySlots(KrObj* shape, const KrMwAppearance& appearance) {
    // Slots are filled in the order material, image texture, movie texture, texture transform; a
    // slot the object already has is kept, and the first failure stops the rest.
    if (shape->slots.get().pMaterial == nullptr && appearance.material != nullptr)
        if (const int result = krGFattachMaterialToShape(shape, appearance.material); result != 0)
            return result;
    if (shape->slots.get().pImageTexture == nullptr && appearance.imageTexture != nullptr)
        if (const int result = krGFattachImageTextureToShape(shape, appearance.imageTexture);
            result != 0)
            return result;
    if (shape->slots.get().pMovieTexture == nullptr && appearance.movieTexture != nullptr)
        if (const int result = krGFattachMovieTextureToShape(shape, appearance.movieTexture);
            result != 0)
            return result;
    if (shape->slots.get().pTextureTransform == nullptr && appearance.textureTransform != nullptr)
        return krGFattachTextureTransformToShape(shape, appearance.textureTransform);
    return 0;
}

// --- Kavo_Appearance ------------------------------------------------------------------

void setDoubleSided(KrLeaf* chain, bool on) {
    for (KrLeaf* leaf = chain; leaf != nullptr; leaf = leaf->next) {
        // Only leaves whose type lies between krAsciiTextLeaf and krExtrusionLeaf are treated as
        // KrShape; the others are passed over.
        if (leaf->leafType < krAsciiTextLeaf || leaf->leafType > krExtrusionLeaf)
            continue;
        uint8_t& flags = reinterpret_cast<KrShape*>(leaf)->flags;
        // Sets or clears only the double-sided bit, leaving the other flags as they were.
        flags = static_cast<uint8_t>(on ? flags | KR_SHAPE_DBLSIDE : flags & ~KR_SHAPE_DBLSIDE);
    }
}

} // namespace

// --- Appearance slots -----------------------------------------------------------------

void* krPFnewAppearance() {
    return newRecord("krPFnewAppearance", "VpAppearance", emptyAppearance<VpAppearance>());
}

void krPFdelAppearance(void* data) {
    // A null record skips the parts but is still handed to deleteRecord.
    if (auto* appearance = static_cast<VpAppearance*>(data); appearance != nullptr)
        releaseParts(appearance);
    deleteRecord<VpAppearance>(data);
}

int krPFsetAppearance(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    return storeFieldByTable(kAppearanceStores, record, field, value);
}

int krPFsrhAppearance(VpFieldList* field) {
    return krPFsearchFieldInfo(kAppearanceFields, field);
}

int krPFtrvAppearance(VpNodeList* record) {
    assert(record != nullptr);
    // A record of VRML 1.0 or of an unknown version fails here with -1 before anything is built.
    if (record->version != krGEversionMovingWorlds) {
        krPFerror("krPFtrvAppearance", "line %lu: 'Appearance' is a VRML 2.0 node; it cannot "
                  "stand in a VRML 1.0 file.", record->line);
        return -1;
    }
    // Any answer of krPFjudgeTravNode other than 1 skips the subtree and returns 0, so traversal
    // of the file goes on.
    if (krPFjudgeTravNode(record, "Shape", "appearance") != 1) {
        skipRecordSubtree(record);
        return 0;
    }
    // The parts are read and built from the definition; the world node and the element entry below
    // stay on the record traversed.
    VpNodeList* definition = definitionOf(record);
    auto* appearance = recordDataOf<VpAppearance>(definition);
    if (appearance == nullptr) {
        krPFwarning("trvAppearanceMW", "Appearance doesn't exists.");
        skipRecordSubtree(record);
        return 0;
    }
    // The default material is added before the parts are traversed so that it is built along with
    // them.
    if (const int result = giveDefaultMaterial(definition, *appearance); result != 0)
        return result;
    if (const int result = traverseParts(definition, *appearance); result != 0)
        return result;
    // The bridge makes the node of a USE record from the data of the record
    // it names, and leaves it on the USE record.
    if (const int result = krPFcreateKrMwNode(record); result != 0) {
        krPFwarning("trvAppearanceMW", "krPFcreateKrMwNode( ) failed.");
        return result;
    }
    // The record, not the definition, goes in force, since its mwNode is the one
    // krPFattachAppearanceToShape reads.
    return pushPropertyRecord(krPEelementAppearance, record);
}

int krPFtrvRestAppearance(VpNodeList*) {
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoAppearance() {
    return kAppearanceFields;
}

int krPFattachAppearanceToShape(KrObj* shape) {
    assert(shape != nullptr);
    const auto* entry =
        static_cast<const VpNodeList*>(krPFgetDataInVpElement(krPEelementAppearance));
    // With no Appearance in force, or one whose node was never made, the shape is left as it is
    // and 0 is returned.
    if (entry == nullptr || entry->mwNode == nullptr)
        return 0;
    auto* appearance = reinterpret_cast<KrMwAppearance*>(entry->mwNode);
    // The Appearance node goes on first, then each part through its krPF attach service, and last
    // the fill of slots still empty.
    if (const int result = attachAppearanceNode(shape, appearance); result != 0) {
        krPFwarning("krPFattachAppearanceToShape", "krGFattachAppearanceToShape( ) failed.");
        return result;
    }
    // The attach services warn under their own names as well; the shape's
    // caller learns which part failed from these.
    const AttachStep steps[] = {
        {krPFattachMaterialToShape, "krGFattachMaterialToShape( ) failed."},
        {krPFattachImageTextureToShape, "krGFattachImageTextureToShape( ) failed."},
        {krPFattachMovieTextureToShape, "krGFattachMovieTextureToShape( ) failed."},
        {krPFattachTextureTransformToShape, "krGFattachTextureTransformToShape( ) failed."},
    };
    for (const AttachStep& step : steps) {
        if (const int result = step.attach(shape); result != 0) {
            krPFwarning("krPFattachAppearanceToShape", "%s", step.failure);
            return result;
        }
    }
    // Reached only when every step returned 0.
    return fillEmptySlots(shape, *appearance);
}

// --- Kavo_Appearance slots ----------------------------------------------------------------

void* krPFnewKavo_Appearance() {
    return newRecord("krPFnewKavo_Appearance", "VpKavo_Appearance",
                     emptyAppearance<VpKavo_Appearance>());
}

void krPFdelKavo_Appearance(void* data) {
    if (auto* appearance = static_cast<VpKavo_Appearance*>(data); appearance != nullptr) {
        releaseParts(appearance);
        // description is freed here only; krPFsetKrKavoAppearance nulls it once the object's
        // comment has taken it, so it is not freed twice.
        krFree(appearance->description);
    }
    deleteRecord<VpKavo_Appearance>(data);
}

int krPFsetKavo_Appearance(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    return storeFieldByTable(kKavoAppearanceStores, record, field, value);
}

int krPFsrhKavo_Appearance(VpFieldList* field) {
    return krPFsearchFieldInfo(kKavoAppearanceFields, field);
}

int krPFtrvKavo_Appearance(VpNodeList* record) {
    assert(record != nullptr);
    // Unlike Appearance, there is no version check, default material or world node: a record
    // without data still goes in force, with its parts left unbuilt.
    auto* appearance = recordDataOf<VpKavo_Appearance>(record);
    if (appearance != nullptr)
        if (const int result = traverseParts(record, *appearance); result != 0)
            return result;
    return pushPropertyRecord(krPEelementKavoAppearance, record);
}

const VpFieldInfo* krPFgetFieldInfoKavo_Appearance() {
    return kKavoAppearanceFields;
}

int krPFsetKrKavoAppearance(VpNodeList* record) {
    auto* appearance = nodeDataInForce<VpKavo_Appearance>(krPEelementKavoAppearance);
    // With no Kavo_Appearance in force nothing changes and no entry is consumed.
    if (appearance == nullptr)
        return 0;
    if (KrObj* object = record->obj; object != nullptr) {
        if (appearance->description != nullptr) {
            // The object's fourth comment is freed and replaced by the description, which the
            // record then no longer holds.
            krFree(object->head.comment[3]);
            object->head.comment[3] = appearance->description;
            appearance->description = nullptr;
        }
        // Only backface equal to 1 turns the bit on; 0 or any other value, such as 2, clears it on
        // every shape leaf of the chain.
        setDoubleSided(object->firstLeaf, appearance->backface == 1);
    }
    // The leaves may still wait on the record to be added to the object.
    setDoubleSided(record->leaves, appearance->backface == 1);
    // Consumed even when the record has no object, after the waiting leaves were set.
    krPFconsumeVpElement(krPEelementKavoAppearance);
    return 0;
}

int krPFgetSolidKrKavoAppearance() {
    const auto* appearance = nodeDataInForce<VpKavo_Appearance>(krPEelementKavoAppearance);
    // No entry in force gives 1, as does any backface other than 1; only backface 1 gives 0.
    return appearance != nullptr && appearance->backface == 1 ? 0 : 1;
}

// --- Dispatch rows ----------------------------------------------------------------------

const VpNodeReader krPFAppearanceReader = {
    krPFnewAppearance, krPFdelAppearance,     krPFsetAppearance,
    krPFsrhAppearance, krPFtrvAppearance,     nullptr,
    nullptr,           krPFtrvRestAppearance, krPFgetFieldInfoAppearance};

// Same slot order as the Appearance row, but the eighth slot, which Appearance fills with its
// empty rest traversal, is null.
const VpNodeReader krPFKavo_AppearanceReader = {krPFnewKavo_Appearance,
                                                krPFdelKavo_Appearance,
                                                krPFsetKavo_Appearance,
                                                krPFsrhKavo_Appearance,
                                                krPFtrvKavo_Appearance,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                krPFgetFieldInfoKavo_Appearance};
