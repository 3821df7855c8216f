/*
 * Reads the four list nodes, Coordinate3, Normal, Color and TextureCoordinate2, through one set of
 * templates that a ListNodeKind row steers. newListRecord makes a record, with a one-element
 * default list under VRML 1.0, and links its IS list to the record being read. setListRecord takes
 * over a parsed list or adds an IS link. traverseListRecord makes a world node under VRML 2.0,
 * then puts the record on its element slot. Shape readers later consult that slot: the attach
 * services hand the VRML 2.0 node to a shape, and the texture helpers copy the TextureCoordinate2
 * points in force into a KrTexture.
 */
#include "readers/coordinate_readers.h"

#include <cassert>

#include "attribute_bridge.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "node_list.h"
#include "nodes/geometry_props.h"
#include "nodes/texture.h"
#include "parser_messages.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"

namespace {

// Result returned when a copy of texture coordinates cannot be allocated.
constexpr int kNoMemory = -5;

// What tells the four readers apart: their record, its one list, the element
// slot they fill, the world node they make and the texts of their warnings.
template <typename Record, typename List> struct ListNodeKind {
    // Node type the record being read must have for newListRecord to link its IS list.
    int type;
    // Element slot that traverseListRecord fills and that attachInForce and the texture helpers
    // read.
    int slot;
    // Member pointer to the record's one list, so the templates can reach point, vector or color
    // alike.
    List Record::*list;
    const char* newName;
    const char* recordName;
    // Function name and warning text printed when the VRML 1.0 default list cannot be allocated.
    const char* initName;
    const char* initWarning;
    // Function name used in the warning when the world node cannot be created.
    const char* trvName;
};

constexpr ListNodeKind<VpCoordinate3, KrMFVec3f> kCoordinate3 = {
    krGECoordinate,
    krPEelementCoordinate3,
    &VpCoordinate3::point,
    "krPFnewCoordinate3",
    "VpCoordinate3",
    "initCoordinate3",
    "cannot allocate memory for point.",
    "krPFtrvCoordinate3"};
constexpr ListNodeKind<VpNormal, KrMFVec3f> kNormal = {krGENormal,
                                                       krPEelementNormal,
                                                       &VpNormal::vector,
                                                       "krPFnewNormal",
                                                       "VpNormal",
                                                       "initNormal",
                                                       "cannot allocate memory for vector.",
                                                       "krPFtrvNormal"};
// Color's init name and warning are never printed, since krPFnewColor passes no default and only a
// default list can fail to allocate.
constexpr ListNodeKind<VpColor, KrMFColor> kColor = {
    krGEColor, krPEelementColor, &VpColor::color, "krPFnewColor", "VpColor", "initColor",
    "",        "krPFtrvColor"};
constexpr ListNodeKind<VpTextureCoordinate2, KrMFVec2f> kTextureCoordinate2 = {
    krGETextureCoordinate,
    krPEelementTextureCoordinate2,
    &VpTextureCoordinate2::point,
    "krPFnewTextureCoordinate2",
    "VpTextureCoordinate2",
    "initTextureCoordinate2",
    "cannot allocate memory for point.",
    "krPFtrvTextureCoordinate2"};

// The VRML 1.0 defaults: one point at the origin, one normal along +Z, one
// texture point at (0, 0). A Color starts empty in both versions.
bool fillVrml1Default(KrMFVec3f& list, KrSFVec3f value) {
    // Allocates a list of exactly one element and stores the default in it; false when allocation
    // fails, with nothing written.
    if (krGFinitMFVec3f(&list, 1) != 0)
        return false;
    list.array[0] = value;
    return true;
}
bool fillVrml1Default(KrMFVec2f& list, KrSFVec2f value) {
    if (krGFinitMFVec2f(&list, 1) != 0)
        return false;
    list.array[0] = value;
    return true;
}

bool fillVrml1Default(KrMFColor& list, KrSFColor value) {
    if (krGFinitMFColor(&list, 1) != 0)
        return false;
    list.array[0] = value;
    return true;
}

// Overloads chosen by list type, so the templates clear whichever list a record holds.
void clearList(KrMFVec3f& list) {
    krGFclearMFVec3f(&list);
}
void clearList(KrMFVec2f& list) {
    krGFclearMFVec2f(&list);
}
void clearList(KrMFColor& list) {
    krGFclearMFColor(&list);
}

// The record whose new slot runs is the current one and has no data yet; a
// record made elsewhere (a default node value) links no IS list.
VpNodeList* recordBeingRead(int type) {
    // Only a current record of the same type that has no data yet counts as the one being read;
    // otherwise null, and the new record links no IS list.
    VpNodeList* current = krPFgetCurrVpNodeList();
    if (current == nullptr || current->type != type || current->nodeData != nullptr)
        return nullptr;
    return current;
}

template <typename Record, typename List, typename Default>
void* newListRecord(const ListNodeKind<Record, List>& kind, const Default* vrml1Default) {
    VpNodeList* reading = recordBeingRead(kind.type);
    // When no record is being read, the version comes from a null record, and a kind with a
    // default then accepts only the two versions below.
    const int version = krPFgetVersionInVpNodeList(reading);
    const bool vrml2 = version == krGEversionMovingWorlds;
    const bool vrml1 = version == krGEversionVRML10;
    // A kind with a default refuses any version other than VRML 1.0 and MovingWorlds. Color, which
    // has no default, is made under any version and starts empty.
    if (vrml1Default != nullptr && !vrml1 && !vrml2)
        return nullptr;
    auto* record = allocRecord<Record>(kind.newName, kind.recordName);
    if (record == nullptr)
        return nullptr;
    *record = Record{};
    krPFinitMFIS(&record->isList);
    // Only VRML 1.0 gets the one-element default; for example, a Normal read under VRML 1.0 starts
    // with one vector (0, 0, 1), while under VRML 2.0 it starts empty.
    if (vrml1Default != nullptr && vrml1 && !fillVrml1Default(record->*kind.list, *vrml1Default)) {
        krPFwarning(kind.initName, "%s", kind.initWarning);
        krFree(record);
        return nullptr;
    }
    // Lets IS fields inside a PROTO body reach this record's isList.
    if (reading != nullptr)
        reading->isList = &record->isList;
    return record;
}

template <typename Record, typename List>
void deleteListRecord(const ListNodeKind<Record, List>& kind, void* data) {
    auto* record = static_cast<Record*>(data);
    if (record == nullptr)
        return;
    // Clears the list and the IS links before freeing the record; a null pointer is ignored.
    clearList(record->*kind.list);
    krPFclearMFIS(&record->isList);
    krFree(record);
}

template <typename Record, typename List>
int setListRecord(const ListNodeKind<Record, List>& kind, int fieldId, VpNodeList* record,
                  VpFieldList* field, void* value) {
    // All three pointers are required; the checks below only cover missing data and mismatched
    // fields.
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* data = static_cast<Record*>(record->nodeData);
    // A record without data cannot take a value and fails with -1.
    if (data == nullptr)
        return -1;
    // An IS field is added to the record's IS links instead of the list.
    if (field->fieldId == krGEfieldIS)
        return krPFaddMFIS(&data->isList, field);
    // The value reader read the list by the field's type: anything else would
    // be taken for a list it is not.
    if (field->fieldId != fieldId || field->type != List::dataType)
        return -1;
    List& list = data->*kind.list;
    auto* read = static_cast<List*>(value);
    // The old list is cleared only when it holds a different array; clearing a buffer that the
    // read list also uses would free the values about to be stored.
    if (list.array != read->array)
        clearList(list);
    // The struct assignment keeps the read list's array and count, and deleteListRecord later
    // clears that array with the record.
    list = *read;
    return 0;
}

template <typename Record, typename List>
int traverseListRecord(const ListNodeKind<Record, List>& kind, VpNodeList* record) {
    assert(record != nullptr);
    // Any version other than VRML 1.0 and MovingWorlds fails with -1 before anything is made.
    if (record->version != krGEversionMovingWorlds && record->version != krGEversionVRML10)
        return -1;
    if (record->version == krGEversionMovingWorlds) {
        // Under VRML 2.0 the world node is made first; if that fails, the record is not put on its
        // slot.
        if (int result = krPFcreateKrMwNode(record); result != 0) {
            krPFwarning(kind.trvName, "krPFcreateKrMwNode( ) failed.");
            return result;
        }
    }
    int result = krPFaddVpElement(kind.slot, record);
    // Only a successful add points nextAfterSubtree at the record that follows; a failed add
    // leaves it untouched.
    if (result == 0)
        record->nextAfterSubtree = record->next;
    return result;
}

// Each table holds one exposed field; its id matches the one the kind's set function passes to
// setListRecord.
constexpr VpFieldInfo kCoordinate3Fields[] = {
    {kExposedField, krGEmfVec3f, krGEfieldPoint, "point"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kNormalFields[] = {
    {kExposedField, krGEmfVec3f, krGEfieldVector, "vector"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kColorFields[] = {
    {kExposedField, krGEmfColor, krGEfieldColor, "color"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kTextureCoordinate2Fields[] = {
    {kExposedField, krGEmfVec2f, krGEfieldPoint, "point"},
    {0, 0, 0, ""},
};

// The world node an attach service hands to the shape, with the scene
// model's attach for its type.
template <typename Node>
int attachInForce(int slot, KrObj* shape, int (*attach)(KrObj*, Node*), const char* serviceName,
                  const char* failure) {
    assert(shape != nullptr);
    // Reads the record in force on the slot. When there is none, or it has no world node, as under
    // VRML 1.0, there is nothing to attach and 0 is returned.
    auto* entry = static_cast<VpNodeList*>(krPFgetDataInVpElement(slot));
    if (entry == nullptr || entry->mwNode == nullptr)
        return 0;
    // On a failed attach the world node is deleted from its entry, so the next shape finds no node
    // on this slot, and the scene model's result is returned.
    if (int result = attach(shape, reinterpret_cast<Node*>(entry->mwNode)); result != 0) {
        krPFwarning(serviceName, "%s", failure);
        krPFdeleteKrMwNode(&entry->mwNode, entry);
        return result;
    }
    return 0;
}

} // namespace

// --- Coordinate3 ---------------------------------------------------------------------------

void* krPFnewCoordinate3() {
    const KrSFVec3f origin{0, 0, 0};
    return newListRecord(kCoordinate3, &origin);
}
void krPFdelCoordinate3(void* data) {
    deleteListRecord(kCoordinate3, data);
}
int krPFsetCoordinate3(VpNodeList* record, VpFieldList* field, void* value) {
    return setListRecord(kCoordinate3, krGEfieldPoint, record, field, value);
}
int krPFsrhCoordinate3(VpFieldList* field) {
    return krPFsearchFieldInfo(kCoordinate3Fields, field);
}
int krPFtrvCoordinate3(VpNodeList* record) {
    return traverseListRecord(kCoordinate3, record);
}
const VpFieldInfo* krPFgetFieldInfoCoordinate3() {
    return kCoordinate3Fields;
}

// --- Normal ---------------------------------------------------------------------------------

void* krPFnewNormal() {
    const KrSFVec3f up{0, 0, 1};
    return newListRecord(kNormal, &up);
}
void krPFdelNormal(void* data) {
    deleteListRecord(kNormal, data);
}
int krPFsetNormal(VpNodeList* record, VpFieldList* field, void* value) {
    return setListRecord(kNormal, krGEfieldVector, record, field, value);
}
int krPFsrhNormal(VpFieldList* field) {
    return krPFsearchFieldInfo(kNormalFields, field);
}
int krPFtrvNormal(VpNodeList* record) {
    return traverseListRecord(kNormal, record);
}
const VpFieldInfo* krPFgetFieldInfoNormal() {
    return kNormalFields;
}

// --- Color ----------------------------------------------------------------------------------

void* krPFnewColor() {
    // The typed null makes the template deduce KrSFColor while giving Color no default list in
    // either version.
    return newListRecord(kColor, static_cast<const KrSFColor*>(nullptr));
}
void krPFdelColor(void* data) {
    deleteListRecord(kColor, data);
}
int krPFsetColor(VpNodeList* record, VpFieldList* field, void* value) {
    return setListRecord(kColor, krGEfieldColor, record, field, value);
}
int krPFsrhColor(VpFieldList* field) {
    return krPFsearchFieldInfo(kColorFields, field);
}
int krPFtrvColor(VpNodeList* record) {
    return traverseListRecord(kColor, record);
}
const VpFieldInfo* krPFgetFieldInfoColor() {
    return kColorFields;
}

// --- TextureCoordinate2 -----------------------------------------------------------------------

void* krPFnewTextureCoordinate2() {
    const KrSFVec2f origin{0, 0};
    return newListRecord(kTextureCoordinate2, &origin);
}
void krPFdelTextureCoordinate2(void* data) {
    deleteListRecord(kTextureCoordinate2, data);
}
int krPFsetTextureCoordinate2(VpNodeList* record, VpFieldList* field, void* value) {
    return setListRecord(kTextureCoordinate2, krGEfieldPoint, record, field, value);
}
int krPFsrhTextureCoordinate2(VpFieldList* field) {
    return krPFsearchFieldInfo(kTextureCoordinate2Fields, field);
}
int krPFtrvTextureCoordinate2(VpNodeList* record) {
    return traverseListRecord(kTextureCoordinate2, record);
}
const VpFieldInfo* krPFgetFieldInfoTextureCoordinate2() {
    return kTextureCoordinate2Fields;
}

// --- Attach services ----------------------------------------------------------------------

int krPFattachCoordinateToShape(KrObj* shape) {
    return attachInForce(krPEelementCoordinate3, shape, krGFattachCoordinateToShape,
                         "krPFattachCoordinateToShape", "krGFattachCoordinateToShape( ) failed.");
}

int krPFattachNormalToShape(KrObj* shape) {
    return attachInForce(krPEelementNormal, shape, krGFattachNormalToShape,
                         "krPFattachNormalToShape", "krGFattachNormalToShape( ) failed.");
}

int krPFattachColorToShape(KrObj* shape) {
    return attachInForce(krPEelementColor, shape, krGFattachColorToShape, "krPFattachColorToShape",
                         "krGFattachColorToShape( ) failed.");
}

int krPFattachTextureCoordinateToShape(KrObj* shape) {
    return attachInForce(krPEelementTextureCoordinate2, shape, krGFattachTextureCoordinateToShape,
                         "krPFattachTextureCoordinateToShape",
                         "krGFattachTextureCoordinateToShape( ) failed.");
}

// --- Texture coordinates of shape leaves ------------------------------------------------------

int krPFsetUVInKrTexture(KrTexture* texture) {
    assert(texture != nullptr);
    // Uses the TextureCoordinate2 in force only when it has at least one point; an empty one
    // counts as none.
    const auto* inForce = nodeDataInForce<VpTextureCoordinate2>(krPEelementTextureCoordinate2);
    if (inForce != nullptr && inForce->point.count > 0) {
        KrMFVec2f copy{};
        // The copy is made before the texture's list is cleared, so a failed copy returns -5 and
        // leaves the texture's coordinates as they were.
        if (krGFcopyMFVec2f(&copy, &inForce->point) != 0)
            return kNoMemory;
        krGFclearMFVec2f(&texture->texCoord);
        // The texture owns its own copy, separate from the record's list; for example, three
        // points in force become three copied points.
        texture->texCoord = copy;
        return 0;
    }
    // Without usable texture coordinates, the texture shares the default list of one point.
    krGFshareDefaultMFVec2f(&texture->texCoord, 1);
    return 0;
}

int krPFset4PointUVInKrTexture(KrTexture* texture) {
    assert(texture != nullptr);
    KrMFVec2f& list = texture->texCoord;
    // Only a list of exactly one point at (0, 0) is widened; for example, one point (0.5, 0) or
    // any list of two or more points is left as it is.
    if (list.count != 1 || list.array == nullptr || list.array[0].x != 0 || list.array[0].y != 0)
        return 0;
    // Replaces the single point with the shared default list of four points.
    krGFshareDefaultMFVec2f(&list, 4);
    return 0;
}

// --- Dispatch rows ----------------------------------------------------------------------------

const VpNodeReader krPFCoordinate3Reader = {krPFnewCoordinate3,
                                            krPFdelCoordinate3,
                                            krPFsetCoordinate3,
                                            krPFsrhCoordinate3,
                                            krPFtrvCoordinate3,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            krPFgetFieldInfoCoordinate3};
// Like the other list nodes, Normal leaves newLeaf, setRT and trvRest null, since it makes no leaf
// and is never placed or registered.
const VpNodeReader krPFNormalReader = {krPFnewNormal, krPFdelNormal, krPFsetNormal,
                                       krPFsrhNormal, krPFtrvNormal, nullptr,
                                       nullptr,       nullptr,       krPFgetFieldInfoNormal};
// Color's row follows the same pattern, with no leaf, placement or registration functions.
const VpNodeReader krPFColorReader = {krPFnewColor, krPFdelColor, krPFsetColor,
                                      krPFsrhColor, krPFtrvColor, nullptr,
                                      nullptr,      nullptr,      krPFgetFieldInfoColor};
// TextureCoordinate2 is read the same way; shapes get its points through the attach service and
// the texture helpers.
const VpNodeReader krPFTextureCoordinate2Reader = {krPFnewTextureCoordinate2,
                                                   krPFdelTextureCoordinate2,
                                                   krPFsetTextureCoordinate2,
                                                   krPFsrhTextureCoordinate2,
                                                   krPFtrvTextureCoordinate2,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   krPFgetFieldInfoTextureCoordinate2};
