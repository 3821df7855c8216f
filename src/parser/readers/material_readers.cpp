/*
 * Reader slots for the Material, MaterialBinding and NormalBinding nodes, plus the services the
 * shape readers use to turn the element stack into leaf material values. The new slot builds a
 * record that holds the defaults for the file version. While that record is the one being read,
 * its IS list is linked to it. The set slot then takes over each list as it is read, and in
 * MovingWorlds it derives the ambient colour from ambientIntensity. The trv slot pushes the record
 * onto its element slot; a VRML 2.0 Material is pushed only inside an Appearance, after its node
 * is created. Afterwards, krPFsetKrMaterial, krPFattachMaterialToShape and the binding getters
 * read the top entry of those slots, resolving a USE entry to its DEF record.
 */
#include "readers/material_readers.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "attribute_bridge.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/appearance.h"
#include "nodes/shape_material.h"
#include "parser_messages.h"
#include "readers/field_store.h"
#include "readers/reader_rows.h"
#include "route_statements.h"
#include "scene/object.h"

namespace {

// The result for a failed allocation; fillShapeMaterial also returns it for a list that counts
// values it lacks, and krPFsetKrMaterial returns it for an unknown version.
constexpr int kNoMemory = -5;

// --- Material record ------------------------------------------------------------------

// The field ids a Material holds as lists, and where each list lives.
struct MaterialList {
    int fieldId;
    // Exactly one of the two pointers is set per row; releaseMaterial and krPFsetMaterial choose
    // the list kind by whether floats is null.
    KrMFFloat VpMaterial::*floats;
    KrMFColor VpMaterial::*colors;
};

// Every list a VpMaterial owns appears here once, so walking the table clears all eight in
// releaseMaterial.
constexpr MaterialList kMaterialLists[] = {
    {krGEfieldAmbientIntensity, &VpMaterial::ambientIntensity, nullptr},
    {krGEfieldDiffuseColor, nullptr, &VpMaterial::diffuseColor},
    {krGEfieldEmissiveColor, nullptr, &VpMaterial::emissiveColor},
    {krGEfieldShininess, &VpMaterial::shininess, nullptr},
    {krGEfieldSpecularColor, nullptr, &VpMaterial::specularColor},
    {krGEfieldTransparency, &VpMaterial::transparency, nullptr},
    {krGEfieldAmbientColor, nullptr, &VpMaterial::ambientColor},
    {krGEfieldSpecularpower, &VpMaterial::specularpower, nullptr},
};

// Null for a field id with no list, such as IS, which krPFsetMaterial handles before this search.
const MaterialList* findMaterialList(int fieldId) {
    for (const MaterialList& row : kMaterialLists)
        if (row.fieldId == fieldId)
            return &row;
    return nullptr;
}

// The defaults of one file version, in the record's field order.
struct MaterialDefaults {
    double ambientIntensity;
    KrSFColor diffuseColor;
    KrSFColor emissiveColor;
    double shininess;
    KrSFColor specularColor;
    double transparency;
    KrSFColor ambientColor;
    double specularpower;
};

// The two versions differ only in ambientIntensity, 0.0 for VRML 1.x and 0.2 for VRML 2.0.
constexpr MaterialDefaults kVrml1Defaults = {0.0, {0.8, 0.8, 0.8}, {0, 0, 0}, 0.2, {0, 0, 0},
                                             0.0, {0.2, 0.2, 0.2}, 0.0};
constexpr MaterialDefaults kVrml2Defaults = {0.2, {0.8, 0.8, 0.8}, {0, 0, 0}, 0.2, {0, 0, 0},
                                             0.0, {0.2, 0.2, 0.2}, 0.0};

// Any version not listed gives null, so newMaterialRecord fails without a warning and
// krPFsetKrMaterial returns kNoMemory.
const MaterialDefaults* defaultsOf(int version) {
    switch (version) {
    case krGEversionMovingWorlds:
    case krGEversionVRML20:
        return &kVrml2Defaults;
    case krGEversionVRML10:
    case krGEversionVRML11:
        return &kVrml1Defaults;
    default:
        return nullptr;
    }
}

// The defaults as a record whose lists point into the table.
VpMaterial viewOf(const MaterialDefaults& defaults) {
    // Each list views the constant table through entryView and nothing is allocated, so this
    // record must never reach releaseMaterial.
    VpMaterial view{};
    view.ambientIntensity = entryView(defaults.ambientIntensity);
    view.diffuseColor = entryView(defaults.diffuseColor);
    view.emissiveColor = entryView(defaults.emissiveColor);
    view.shininess = entryView(defaults.shininess);
    view.specularColor = entryView(defaults.specularColor);
    view.transparency = entryView(defaults.transparency);
    view.ambientColor = entryView(defaults.ambientColor);
    view.specularpower = entryView(defaults.specularpower);
    return view;
}

// Replaces the list with a one-entry list; the result is kNoMemory when krGFinitMFFloat fails.
int setOneValue(KrMFFloat& list, double value) {
    if (krGFinitMFFloat(&list, 1) != 0)
        return kNoMemory;
    list.array[0] = value;
    return 0;
}

int setOneValue(KrMFColor& list, KrSFColor value) {
    if (krGFinitMFColor(&list, 1) != 0)
        return kNoMemory;
    list.array[0] = value;
    return 0;
}

int fillDefaults(VpMaterial& material, const MaterialDefaults& defaults) {
    // All eight setters run even after a failure, and the first non-zero result is returned; lists
    // already filled stay in the record for the caller to release.
    const int results[] = {
        setOneValue(material.ambientIntensity, defaults.ambientIntensity),
        setOneValue(material.diffuseColor, defaults.diffuseColor),
        setOneValue(material.emissiveColor, defaults.emissiveColor),
        setOneValue(material.shininess, defaults.shininess),
        setOneValue(material.specularColor, defaults.specularColor),
        setOneValue(material.transparency, defaults.transparency),
        setOneValue(material.ambientColor, defaults.ambientColor),
        setOneValue(material.specularpower, defaults.specularpower),
    };
    for (int result : results)
        if (result != 0)
            return result;
    return 0;
}

// A null record is ignored; otherwise each listed array, the IS list and then the record are
// freed.
void releaseMaterial(VpMaterial* material) {
    if (material == nullptr)
        return;
    for (const MaterialList& row : kMaterialLists) {
        if (row.floats != nullptr)
            krGFclearMFFloat(&(material->*row.floats));
        else
            krGFclearMFColor(&(material->*row.colors));
    }
    krPFclearMFIS(&material->isList);
    krFree(material);
}

// A zeroed record with the defaults of the version; null after the warning
// when memory runs out, null without warning for an unknown version.
VpMaterial* newMaterialRecord(int version) {
    auto* material = static_cast<VpMaterial*>(krMalloc(sizeof(VpMaterial)));
    if (material == nullptr) {
        krPFwarning("krPFnewMaterial", "cannot allocate memory for %s.", "VpMaterial");
        return nullptr;
    }
    // Zeroing leaves every list empty until fillDefaults sets it.
    std::memset(material, 0, sizeof(VpMaterial));
    // Initialised before the defaults so releaseMaterial can clear it on any failure path.
    krPFinitMFIS(&material->isList);
    const MaterialDefaults* defaults = defaultsOf(version);
    if (defaults == nullptr || fillDefaults(*material, *defaults) != 0) {
        releaseMaterial(material);
        return nullptr;
    }
    return material;
}

// The record whose new slot runs is the current one and has no data yet; a
// record made elsewhere (a default node value) has no IS list to link.
VpNodeList* recordBeingRead(int type) {
    // Only a record of this type that has no data yet is the one whose new slot is running.
    VpNodeList* current = krPFgetCurrVpNodeList();
    if (current == nullptr || current->type != type || current->nodeData != nullptr)
        return nullptr;
    return current;
}

// The record adopts the read list's array and frees its own earlier array, such as the one-entry
// default, unless both are the same pointer. For example, a default one-entry diffuseColor is
// freed and replaced by a three-colour list that was just read.
template <typename List> void takeOver(List& list, void* value) {
    auto* read = static_cast<List*>(value);
    if (list.array != read->array)
        krFree(list.array);
    list = *read;
}

// In VRML 2.0 the ambient colour follows ambientIntensity: a grey of that
// intensity. An empty ambientIntensity leaves the colour as it is.
int deriveAmbientColor(VpMaterial& material) {
    // Only the first entry counts: an ambientIntensity of [0.5 0.9] gives an ambientColor of {0.5,
    // 0.5, 0.5}.
    if (material.ambientIntensity.count < 1)
        return 0;
    double intensity = material.ambientIntensity.array[0];
    KrMFColor grey{};
    // The new list is allocated before the old one is cleared, so a failed allocation keeps the
    // previous colour.
    if (setOneValue(grey, KrSFColor{intensity, intensity, intensity}) != 0)
        return kNoMemory;
    krGFclearMFColor(&material.ambientColor);
    material.ambientColor = grey;
    return 0;
}

// Field tables: single values for the IS check against a PROTO interface,
// lists for reading (a single value needs no brackets).
constexpr VpFieldInfo kMaterialFieldsVrml2[] = {
    {1, krGEsfFloat, krGEfieldAmbientIntensity, "ambientIntensity"},
    {1, krGEsfColor, krGEfieldDiffuseColor, "diffuseColor"},
    {1, krGEsfColor, krGEfieldEmissiveColor, "emissiveColor"},
    {1, krGEsfFloat, krGEfieldShininess, "shininess"},
    {1, krGEsfColor, krGEfieldSpecularColor, "specularColor"},
    {1, krGEsfFloat, krGEfieldTransparency, "transparency"},
    {0, 0, 0, ""},
};

// Unlike the VRML 2.0 table, this one also lists ambientColor and specularpower; krPFsrhMaterial
// picks which table is searched.
constexpr VpFieldInfo kMaterialFieldsReading[] = {
    {0, krGEmfFloat, krGEfieldAmbientIntensity, "ambientIntensity"},
    {0, krGEmfColor, krGEfieldDiffuseColor, "diffuseColor"},
    {0, krGEmfColor, krGEfieldEmissiveColor, "emissiveColor"},
    {0, krGEmfFloat, krGEfieldShininess, "shininess"},
    {0, krGEmfColor, krGEfieldSpecularColor, "specularColor"},
    {0, krGEmfFloat, krGEfieldTransparency, "transparency"},
    {0, krGEmfColor, krGEfieldAmbientColor, "ambientColor"},
    {0, krGEmfFloat, krGEfieldSpecularpower, "specularpower"},
    {0, 0, 0, ""},
};

// The only field of both binding nodes; its text value becomes a code in setBinding.
constexpr VpFieldInfo kBindingFields[] = {
    {0, krGEsfEnum, krGEfieldValue, "value"},
    {0, 0, 0, ""},
};

// Traversal resumes after the record's subtree, which lets it skip the record's children; with no
// subtree it resumes at the record's next.
void setNextAfterSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

// A VRML 2.0 Material is built only as the material of an Appearance (or as a
// default node value); elsewhere it is skipped with message 210.
bool placedInAppearance(const VpNodeList* record) {
    // A record whose parent is the default parent is a default node value and counts as placed.
    const VpNodeList* parent = record->parent;
    if (parent == krPFdefaultParent())
        return true;
    if (parent != nullptr &&
        (parent->type == krGEAppearance || parent->type == krGEKavo_Appearance))
        return true;
    // Without an Appearance parent, krPFjudgeTravNode decides, and only a result of 1 counts as
    // placed.
    return krPFjudgeTravNode(record, "Appearance", "material") == 1;
}

int pushProperty(int slot, VpNodeList* record) {
    // On success traversal continues with the next record; on failure nextAfterSubtree is left
    // untouched.
    int result = krPFaddVpElement(slot, record);
    if (result == 0)
        record->nextAfterSubtree = record->next;
    return result;
}

// The record an element entry stands for: a USE entry stands for its DEF
// record.
const VpNodeList* definitionOf(const VpNodeList* entry) {
    // A USE entry without a DEF record stands for itself.
    if (entry != nullptr && entry->kind == krPEnodeUSE && entry->defRecord != nullptr)
        return entry->defRecord;
    return entry;
}

// --- Shape material --------------------------------------------------------------------

// 2 for a USE entry, 1 for a DEF record some USE names, else 0.
int32_t givenAs(const VpNodeList* entry) {
    // A DEF record counts as named only when lastUse shows that some USE refers to it.
    if (entry == nullptr)
        return 0;
    if (entry->kind == krPEnodeUSE)
        return 2;
    return entry->kind == krPEnodeDEF && entry->lastUse != nullptr ? 1 : 0;
}

// The values a leaf takes from a Material: its lists and name are only
// read, and the leaves of equal values share one record of them (see
// shape_material.h). An empty list stays empty: "diffuseColor [ ]" is no
// reason to fail the shape for want of memory; a list that counts values it
// does not hold is.
template <typename List> bool viewList(List& target, const List& source) {
    // The target is cleared first, so an empty source leaves an empty view, and a failure leaves
    // the target empty instead of holding stale values.
    target = {};
    if (source.count < 1)
        return true;
    // For example, a count of 3 with a null array returns false, and fillShapeMaterial turns that
    // into kNoMemory.
    if (source.array == nullptr)
        return false;
    // The view shares the source's array pointer; the record keeps ownership.
    target = source;
    return true;
}

bool viewLists(KrMaterial& target, const VpMaterial& source) {
    // The && chain stops at the first failing list, so the lists after it are left empty.
    return viewList(target.diffuseColor, source.diffuseColor) &&
           viewList(target.specularColor, source.specularColor) &&
           viewList(target.emissiveColor, source.emissiveColor) &&
           viewList(target.ambientColor, source.ambientColor) &&
           viewList(target.shininess, source.shininess) &&
           viewList(target.transparency, source.transparency) &&
           viewList(target.specularPower, source.specularpower);
}

int32_t largestCount(const KrMaterial& material) {
    // For example, four diffuse colours with one-entry lists elsewhere give an entryCount of 4;
    // ambientIntensity is not counted because it is a single value.
    return std::max({material.ambientColor.count, material.diffuseColor.count,
                     material.specularColor.count, material.emissiveColor.count,
                     material.shininess.count, material.transparency.count,
                     material.specularPower.count});
}

int fillShapeMaterial(KrLeafMaterial& target, const VpMaterial& source, const VpNodeList* named,
                      int32_t state) {
    KrMaterial values{};
    // Only the first entry is used; an empty or arrayless list leaves the value-initialised 0.
    if (source.ambientIntensity.count > 0 && source.ambientIntensity.array != nullptr)
        values.ambientIntensity = source.ambientIntensity.array[0];
    if (!viewLists(values, source))
        return kNoMemory;
    values.entryCount = largestCount(values);
    values.givenAs = state;
    if (named != nullptr)
        values.defName = named->defName;
    // Any non-zero result from shareLeafMaterialValues is reported as kNoMemory.
    return shareLeafMaterialValues(target, values) == 0 ? 0 : kNoMemory;
}

// --- Binding records -------------------------------------------------------------------

template <typename Binding> void* newBinding(const char* functionName, const char* recordName) {
    auto* binding = static_cast<Binding*>(krMalloc(sizeof(Binding)));
    if (binding == nullptr) {
        krPFwarning(functionName, "cannot allocate memory for %s.", recordName);
        return nullptr;
    }
    // 0 is the binding code a new record holds until its value field is read.
    binding->value = 0;
    return binding;
}

// The value is binding text that krPFstr2BindingType converts to a code. A record without data,
// any other field, or unknown text gives -1 and leaves the binding as it was.
template <typename Binding> int setBinding(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* binding = static_cast<Binding*>(record->nodeData);
    if (binding == nullptr || field->fieldId != krGEfieldValue)
        return -1;
    int code = 0;
    if (krPFstr2BindingType(static_cast<const char*>(value), &code) != 0)
        return -1;
    binding->value = code;
    return 0;
}

// Reads the top entry of the slot through any USE; no entry, or one without data, gives 0.
template <typename Binding> int32_t bindingInForce(int slot) {
    const auto* entry = definitionOf(static_cast<const VpNodeList*>(krPFgetDataInVpElement(slot)));
    if (entry == nullptr || entry->nodeData == nullptr)
        return 0;
    return static_cast<const Binding*>(entry->nodeData)->value;
}

int traverseBinding(VpNodeList* record, int slot) {
    assert(record != nullptr);
    return pushProperty(slot, record);
}

} // namespace

// --- Material slots ----------------------------------------------------------------------

void* krPFnewMaterial() {
    // The record's IS list is cleared before allocating, so a failed allocation leaves no link. On
    // success the record points at the material's IS list, so IS fields read for it land there.
    VpNodeList* reading = recordBeingRead(krGEMaterial);
    if (reading != nullptr)
        reading->isList = nullptr;
    VpMaterial* material = newMaterialRecord(krPFgetVersionInVpNodeList(reading));
    if (material != nullptr && reading != nullptr)
        reading->isList = &material->isList;
    return material;
}

void krPFdelMaterial(void* data) {
    releaseMaterial(static_cast<VpMaterial*>(data));
}

int krPFsetMaterial(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    // -1 when the new slot gave the record no data.
    auto* material = static_cast<VpMaterial*>(record->nodeData);
    if (material == nullptr)
        return -1;
    if (field->fieldId == krGEfieldIS)
        return krPFaddMFIS(&material->isList, field);
    const MaterialList* row = findMaterialList(field->fieldId);
    if (row == nullptr)
        return -1;
    // The list's type decides how the value is read; anything else would be
    // taken for a list it is not.
    if (row->floats != nullptr) {
        // The field type must match the row's list kind, because value is read as that list type.
        if (field->type != krGEmfFloat)
            return -1;
        KrMFFloat& list = material->*row->floats;
        takeOver(list, value);
        // specularpower is an exponent of the browser's own, not a fraction.
        if (row->fieldId != krGEfieldSpecularpower && list.array != nullptr && list.count > 0)
            clampUnitValues(record, field, {list.array, static_cast<std::size_t>(list.count)});
    } else {
        if (field->type != krGEmfColor)
            return -1;
        KrMFColor& list = material->*row->colors;
        takeOver(list, value);
        if (list.array != nullptr && list.count > 0)
            clampUnitColors(record, field, {list.array, static_cast<std::size_t>(list.count)});
    }
    // The ambient colour is rederived only for the MovingWorlds version, and only after
    // ambientIntensity is read.
    if (field->fieldId == krGEfieldAmbientIntensity && record->version == krGEversionMovingWorlds)
        return deriveAmbientColor(*material);
    return 0;
}

int krPFsrhMaterial(VpFieldList* field) {
    // While route checking is active, the single-value table is searched to test IS against a
    // PROTO interface; otherwise the list table is used to read the fields.
    const VpFieldInfo* table =
        krPFgetRouteBool() != 0 ? kMaterialFieldsVrml2 : kMaterialFieldsReading;
    return krPFsearchFieldInfo(table, field);
}

int krPFtrvMaterial(VpNodeList* record) {
    assert(record != nullptr);
    // In MovingWorlds, a Material outside an Appearance is skipped together with its subtree and
    // still returns 0. A placed one has its node created before it is pushed, and VRML10 pushes
    // directly. Any other version gives -1.
    switch (record->version) {
    case krGEversionMovingWorlds:
        if (!placedInAppearance(record)) {
            setNextAfterSubtree(record);
            return 0;
        }
        if (int result = krPFcreateKrMwNode(record); result != 0) {
            krPFwarning("krPFtrvMaterial", "krPFcreateKrMwNode( ) failed.");
            return result;
        }
        return pushProperty(krPEelementMaterial, record);
    case krGEversionVRML10:
        return pushProperty(krPEelementMaterial, record);
    default:
        return -1;
    }
}

const VpFieldInfo* krPFgetFieldInfoMaterial() {
    // Always the single-value VRML 2.0 table, whatever the file version.
    return kMaterialFieldsVrml2;
}

// --- Binding slots -------------------------------------------------------------------------

void* krPFnewMaterialBinding() {
    return newBinding<VpMaterialBinding>("krPFnewMaterialBinding", "VpMaterialBinding");
}

void krPFdelMaterialBinding(void* data) {
    krFree(data);
}

int krPFsetMaterialBinding(VpNodeList* record, VpFieldList* field, void* value) {
    return setBinding<VpMaterialBinding>(record, field, value);
}

int krPFsrhMaterialBinding(VpFieldList* field) {
    return krPFsearchFieldInfo(kBindingFields, field);
}

int krPFtrvMaterialBinding(VpNodeList* record) {
    return traverseBinding(record, krPEelementMaterialBinding);
}

const VpFieldInfo* krPFgetFieldInfoMaterialBinding() {
    return kBindingFields;
}

void* krPFnewNormalBinding() {
    return newBinding<VpNormalBinding>("krPFnewNormalBinding", "VpNormalBinding");
}

void krPFdelNormalBinding(void* data) {
    krFree(data);
}

int krPFsetNormalBinding(VpNodeList* record, VpFieldList* field, void* value) {
    return setBinding<VpNormalBinding>(record, field, value);
}

int krPFsrhNormalBinding(VpFieldList* field) {
    return krPFsearchFieldInfo(kBindingFields, field);
}

int krPFtrvNormalBinding(VpNodeList* record) {
    return traverseBinding(record, krPEelementNormalBinding);
}

const VpFieldInfo* krPFgetFieldInfoNormalBinding() {
    return kBindingFields;
}

// --- Services for the shape readers ---------------------------------------------------

int krPFsetKrMaterial(KrLeafMaterial* material) {
    assert(material != nullptr);
    const auto* entry = static_cast<const VpNodeList*>(krPFgetDataInVpElement(krPEelementMaterial));
    const VpNodeList* used = definitionOf(entry);
    // The source is null when no Material is on the stack or its record has no data.
    const auto* source = used != nullptr ? static_cast<const VpMaterial*>(used->nodeData) : nullptr;
    // Without a Material every leaf takes the defaults, read in place.
    VpMaterial defaults{};
    if (source == nullptr) {
        // The version comes from krPFgetVersionInVpNodeList called with null; an unknown version
        // fails the leaf with kNoMemory.
        const MaterialDefaults* values = defaultsOf(krPFgetVersionInVpNodeList(nullptr));
        if (values == nullptr)
            return kNoMemory;
        defaults = viewOf(*values);
        source = &defaults;
    }
    // givenAs is taken from the entry itself, not from the DEF record, so a USE entry reports 2.
    int result = fillShapeMaterial(*material, *source, used, givenAs(entry));
    if (result != 0)
        releaseLeafMaterial(*material);
    return result;
}

int krPFattachMaterialToShape(KrObj* shape) {
    assert(shape != nullptr);
    auto* entry = static_cast<VpNodeList*>(krPFgetDataInVpElement(krPEelementMaterial));
    // Having no Material, or a Material without a node, is no error, and nothing is attached.
    if (entry == nullptr || entry->mwNode == nullptr)
        return 0;
    int type = shape->head.vrmlType;
    // For these three shape types, the record's values are first passed through
    // krPFsetKrMwNodeVp2Kr before attaching.
    if (type == krGEIndexedFaceSet || type == krGEIndexedLineSet || type == krGEPointSet) {
        if (int result = krPFsetKrMwNodeVp2Kr(entry->mwNode, entry); result != 0) {
            krPFwarning("krPFattachMaterialToShape", "krPFsetKrMwNodeVp2Kr( ) failed.");
            return result;
        }
    }
    auto* node = reinterpret_cast<KrMwMaterial*>(entry->mwNode);
    if (int result = krGFattachMaterialToShape(shape, node); result != 0) {
        krPFwarning("krPFattachMaterialToShape", "krGFattachMaterialToShape( ) failed.");
        return result;
    }
    return 0;
}

void krPFsetKrMaterialBinding(int32_t* binding) {
    // 0 is written when no binding is on the stack.
    assert(binding != nullptr && "pBT != NULL");
    *binding = bindingInForce<VpMaterialBinding>(krPEelementMaterialBinding);
}

void krPFsetKrNormalBinding(int32_t* binding) {
    assert(binding != nullptr && "type != NULL");
    *binding = bindingInForce<VpNormalBinding>(krPEelementNormalBinding);
}

// --- Dispatch rows ---------------------------------------------------------------------------

const VpNodeReader krPFMaterialReader = {
    krPFnewMaterial, krPFdelMaterial, krPFsetMaterial, krPFsrhMaterial,         krPFtrvMaterial,
    nullptr,         nullptr,         nullptr,         krPFgetFieldInfoMaterial};

// Slots in the same order as the Material row: new, delete, set, search, traverse, three empty
// slots, then the field table.
const VpNodeReader krPFMaterialBindingReader = {krPFnewMaterialBinding,
                                                krPFdelMaterialBinding,
                                                krPFsetMaterialBinding,
                                                krPFsrhMaterialBinding,
                                                krPFtrvMaterialBinding,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                krPFgetFieldInfoMaterialBinding};

const VpNodeReader krPFNormalBindingReader = {krPFnewNormalBinding,
                                              krPFdelNormalBinding,
                                              krPFsetNormalBinding,
                                              krPFsrhNormalBinding,
                                              krPFtrvNormalBinding,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              krPFgetFieldInfoNormalBinding};
