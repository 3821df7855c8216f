/*
 * Maps each VRML node type code to a reader row, a table of function slots, and forwards the
 * parser's per-node calls to the slot of the record's type. The built-in rows are laid out at
 * compile time from kReaderRows; the rows in force start as a copy, and a host can swap single
 * rows through krPFreplaceNodeReader. An out-of-range type, a null row or a null slot means the
 * type lacks that step: some callers warn and fail, some warn and succeed, and some do nothing.
 * Field names are matched against a row's field table, with set_ and _changed forms falling back
 * to the plain name.
 */
#include "dispatch.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/field_types.h"
#include "base/node_types.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "proto_instances.h"
#include "readers/reader_rows.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

// The built-in rows, indexed by KrVRMLType code. A node reader file exports
// its row (`const VpNodeReader krPF<Type>Reader`) and the row's entry here
// points to it; an entry left null is a type without a reader, which the
// statement reader skips with message 204. Codes 24 (KinJoint), 39 and 86
// stay empty for good.
struct BuiltInRow {
    KrVRMLType type;
    const VpNodeReader* reader;
};

// One line per reader, in type-code order.
constexpr BuiltInRow kReaderRows[] = {
    {krGEUnknownType, &krPFUnNodeReader},
    {krGEAmbientSound, &krPFAmbientSoundReader},
    {krGEAsciiText, &krPFAsciiTextReader},
    {krGEAttributes, &krPFAttributesReader},
    {krGECalendarTask, &krPFCalendarTaskReader},
    {krGECube, &krPFCubeReader},
    {krGEEventHandler, &krPFEventHandlerReader},
    {krGEInfo, &krPFInfoReader},
    {krGEMaterialBinding, &krPFMaterialBindingReader},
    {krGEMatrixTransform, &krPFMatrixTransformReader},
    {krGEMovie2, &krPFMovie2Reader},
    {krGENormalBinding, &krPFNormalBindingReader},
    {krGEOrthographicCamera, &krPFOrthographicCameraReader},
    {krGEPeriodicTask, &krPFPeriodicTaskReader},
    {krGEPerspectiveCamera, &krPFPerspectiveCameraReader},
    {krGERotation, &krPFRotationReader},
    {krGEScale, &krPFScaleReader},
    {krGESeparator, &krPFSeparatorReader},
    {krGEShapeHints, &krPFShapeHintsReader},
    {krGESporadicTask, &krPFSporadicTaskReader},
    {krGETexture2, &krPFTexture2Reader},
    {krGETransformSeparator, &krPFTransformSeparatorReader},
    {krGETranslation, &krPFTranslationReader},
    {krGETransparentTexture2, &krPFTransparentTexture2Reader},
    {krGEAppearance, &krPFAppearanceReader},
    {krGEAudioClip, &krPFAudioClipReader},
    {krGEBackground, &krPFBackgroundReader},
    {krGEBillboard, &krPFBillboardReader},
    {krGEBox, &krPFBoxReader},
    {krGECollision, &krPFCollisionReader},
    {krGEColor, &krPFColorReader},
    {krGEColorInterpolator, &krPFColorInterpolatorReader},
    {krGECone, &krPFConeReader},
    {krGECoordinate, &krPFCoordinate3Reader},
    {krGECoordinateInterpolator, &krPFCoordinate3InterpolatorReader},
    {krGECylinder, &krPFCylinderReader},
    {krGECylinderSensor, &krPFCylinderSensorReader},
    {krGEDirectionalLight, &krPFDirectionalLightReader},
    {krGEElevationGrid, &krPFElevationGridReader},
    {krGEExtrusion, &krPFExtrusionReader},
    {krGEFog, &krPFFogReader},
    {krGEFontStyle, &krPFFontStyleReader},
    {krGEGroup, &krPFGroupReader},
    {krGEImageTexture, &krPFImageTextureReader},
    {krGEIndexedFaceSet, &krPFIndexedFaceSetReader},
    {krGEIndexedLineSet, &krPFIndexedLineSetReader},
    {krGELOD, &krPFLODReader},
    {krGEMaterial, &krPFMaterialReader},
    {krGEMovieTexture, &krPFMovieTextureReader},
    {krGENavigationInfo, &krPFNavigationInfoReader},
    {krGENormal, &krPFNormalReader},
    {krGENormalInterpolator, &krPFNormalInterpolatorReader},
    {krGEOrientationInterpolator, &krPFOrientationInterpolatorReader},
    {krGEPixelTexture, &krPFPixelTextureReader},
    {krGEPlaneSensor, &krPFPlaneSensorReader},
    {krGEPointLight, &krPFPointLightReader},
    {krGEPointSet, &krPFPointSetReader},
    {krGEPositionInterpolator, &krPFPositionInterpolatorReader},
    {krGEProximitySensor, &krPFProximitySensorReader},
    {krGEScalarInterpolator, &krPFScalarInterpolatorReader},
    {krGEScript, &krPFScriptReader},
    {krGEShape, &krPFShapeReader},
    {krGESound, &krPFSoundReader},
    {krGESphere, &krPFSphereReader},
    {krGESphereSensor, &krPFSphereSensorReader},
    {krGESpotLight, &krPFSpotLightReader},
    {krGESwitch, &krPFSwitchReader},
    {krGEText, &krPFTextReader},
    {krGETextureTransform, &krPFTexture2TransformReader},
    {krGETextureCoordinate, &krPFTextureCoordinate2Reader},
    {krGETimeSensor, &krPFTimeSensorReader},
    {krGETouchSensor, &krPFTouchSensorReader},
    {krGETransform, &krPFTransformReader},
    {krGEViewpoint, &krPFViewpointReader},
    {krGEVisibilitySensor, &krPFVisibilitySensorReader},
    {krGEWorldInfo, &krPFWorldInfoReader},
    {krGEAnchor, &krPFWWWAnchorReader},
    {krGEInline, &krPFWWWInlineReader},
    {krGEPROTO, &krPFPROTOReader},
    {krGEEXTERNPROTO, &krPFEXTERNPROTOReader},
    {krGEKavo_BindSharedNode, &krPFKavo_BindSharedNodeReader},
    {krGERouteStatement, &krPFROUTEReader},
    {krGEKavo_Appearance, &krPFKavo_AppearanceReader},
    {krGESpinGroup, &krPFSpinGroupReader},
};

// Each listed row lands at the index of its type code and indexes no row names stay null; a type
// listed twice would keep its later line.
constexpr std::array<const VpNodeReader*, krPEdispatchRows> makeBuiltInRows() {
    std::array<const VpNodeReader*, krPEdispatchRows> table{};
    for (const BuiltInRow& row : kReaderRows)
        table[row.type] = row.reader;
    return table;
}

constexpr std::array<const VpNodeReader*, krPEdispatchRows> kBuiltInRows = makeBuiltInRows();

// The rows in force: the built-in ones, where a host has replaced none.
struct DispatchTable {
    std::array<const VpNodeReader*, krPEdispatchRows> rows = kBuiltInRows;
};

DispatchTable& dispatchTable() {
    // constinit gives the table its built-in rows before any dynamic initialisation; it is shared
    // by every caller, and replacements last for the life of the process.
    static constinit DispatchTable table;
    return table;
}

// Guards every index into the rows; negative codes and codes at or past krPEdispatchRows have no
// row.
bool inTable(int type) {
    return type >= 0 && type < krPEdispatchRows;
}

const char* typeName(int type) {
    const char* name = krVRMLType2Str(type);
    if (name != nullptr)
        return name;
    return type == 0 ? "PROTO instance" : "unknown";
}

void reportUnsupported(const char* functionName, int type) {
    krPFwarning(functionName, "'%s' is unsupported yet.", typeName(type));
}

// Index of the first row named `name`, or -1.
const VpFieldInfo* findRow(const VpFieldInfo* table, std::string_view name) {
    // The table ends at the first row whose type is 0, and that row is never matched; the result
    // is the row itself or null.
    for (const VpFieldInfo* row = table; row->type != 0; ++row)
        if (name == row->name)
            return row;
    return nullptr;
}

} // namespace

const VpNodeReader* krPFnodeReader(int type) {
    return inTable(type) ? dispatchTable().rows[type] : nullptr;
}

const VpNodeReader* krPFreplaceNodeReader(int type, const VpNodeReader* reader) {
    if (!inTable(type))
        return nullptr;
    const VpNodeReader*& row = dispatchTable().rows[type];
    // The previous row is returned, which may itself be null; a null reader restores the built-in
    // row, so replacing Box and later passing null puts &krPFBoxReader back. An out-of-range type
    // changes nothing and gives null.
    return std::exchange(row, reader != nullptr ? reader : kBuiltInRows[type]);
}

int krPFsearchFieldInfo(const VpFieldInfo* table, VpFieldList* field) {
    assert(field != nullptr);
    if (table == nullptr || field == nullptr || field->name == nullptr)
        return -1;
    std::string_view name = field->name;
    const VpFieldInfo* row = findRow(table, name);
    // Example: "set_translation" finds nothing, starts with "set_", and "translation" is looked
    // up; "translation_changed" has "_changed" from its first underscore and also looks up
    // "translation". "a_b_changed" has "_b_changed" there and gets no fallback.
    if (row == nullptr && name.find('_') != std::string_view::npos) {
        if (name.starts_with("set_"))
            row = findRow(table, name.substr(4));
        else if (name.substr(name.find('_')).starts_with("_changed"))
            row = findRow(table, name.substr(0, name.find('_')));
    }
    if (row == nullptr)
        return -1;
    // Only a match writes fieldId and type; on -1 the field is left unchanged.
    field->fieldId = row->id;
    field->type = row->type;
    return 0;
}

int krPFchkNode(int type) {
    const VpNodeReader* row = krPFnodeReader(type);
    return row != nullptr && row->create != nullptr ? 1 : 0;
}

int krPFnewNode(VpNodeList* record) {
    assert(record != nullptr);
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (row == nullptr || row->create == nullptr) {
        reportUnsupported("krPFnewNode", record->type);
        return -1;
    }
    // The create result becomes nodeData; null from create gives -5, while no row or slot gives -1
    // after a warning.
    record->nodeData = row->create();
    return record->nodeData != nullptr ? 0 : -5;
}

void krPFdelNode(VpNodeList* record) {
    if (record == nullptr)
        return;
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (row == nullptr || row->destroy == nullptr)
        return;
    row->destroy(record->nodeData);
    record->nodeData = nullptr;
}

int krPFsetNode(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    // The value is stored before dispatch even when the type has no set slot, and such a type
    // accepts every field with 0.
    field->value = value;
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (row == nullptr || row->set == nullptr)
        return 0;
    return row->set(record, field, value);
}

int krPFsrhNode(VpNodeList* record, VpFieldList* field) {
    assert(record != nullptr && field != nullptr);
    const VpNodeReader* row = krPFnodeReader(record->type);
    // Unlike set, a missing search slot is an error: a warning and -1.
    if (row == nullptr || row->search == nullptr) {
        reportUnsupported("krPFsrhNode", record->type);
        return -1;
    }
    return row->search(field);
}

int krPFnewKrLeaf(VpNodeList* record) {
    assert(record != nullptr && record->nodeData != nullptr);
    // leaves is cleared before dispatch, so a type without a newLeaf slot ends with no leaves;
    // that case warns but still gives 0.
    record->leaves = nullptr;
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (row == nullptr || row->newLeaf == nullptr) {
        reportUnsupported("krPFnewLeaf", record->type);
        return 0;
    }
    return row->newLeaf(record);
}

int krPFaddKrLeaf(VpNodeList* record) {
    assert(record != nullptr);
    if (record->obj == nullptr || record->leaves == nullptr) {
        krPFwarning("krPFaddKrLeaf", "KrObj or KrLeaf pointer is NULL.");
        return 0;
    }
    // The whole chain goes to the object, and clearing leaves afterwards keeps a second call from
    // adding it again. A missing object or chain only warns and still gives 0.
    krAddLeaf(record->obj, 0, record->leaves);
    record->leaves = nullptr;
    return 0;
}

void krPFsetRTInKrObj(VpNodeList* record) {
    assert(record != nullptr);
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (row != nullptr && row->setRT != nullptr)
        row->setRT(record);
}

namespace {

constexpr int kAuthoringFromArguments = 33;

int traverseRestSlot(VpNodeList* record) {
    const VpNodeReader* row = krPFnodeReader(record->type);
    return row != nullptr && row->traverseRest != nullptr ? row->traverseRest(record) : 0;
}

} // namespace

int krPFtrvRest10(VpNodeList* record) {
    assert(record != nullptr);
    // A failure here is returned and the row's traverseRest slot is not called.
    int result = krSetKrAuthInfoInKrObjExtension(record->obj, record->line, krPFgetKrUrlHash());
    if (result != 0)
        return result;
    return traverseRestSlot(record);
}

int krPFtrvRestMW(VpNodeList* record) {
    assert(record != nullptr);
    KrNode* head = record->obj != nullptr ? &record->obj->head : nullptr;
    // The node head's authoring info is set first and its outcome is not checked; a null obj
    // passes a null head.
    krPFsetKrAuthInfoInKrNode(head, kAuthoringFromArguments, record->line, krPFgetKrUrlHash());
    int result = krSetKrAuthInfoInKrObjExtension(record->obj, record->line, krPFgetKrUrlHash());
    if (result == 0)
        result = traverseRestSlot(record);
    // The PROTO mapping is added only after both earlier steps succeed, only for Moving Worlds
    // records and only when an object exists; its failure is warned about and returned.
    if (result == 0 && record->version == krGEversionMovingWorlds && record->obj != nullptr) {
        result = krPFaddMappingForProto(head, record);
        if (result != 0)
            krPFwarning("krPFtrvRestMW", "krPFaddMappingForProto( ) failed.");
    }
    return result;
}

const VpFieldInfo* krPFgetFieldInfo(int type, int) {
    // PerspectiveCamera fields are described by the Viewpoint table; the second argument is not
    // used.
    if (type == krGEPerspectiveCamera)
        type = krGEViewpoint;
    const VpNodeReader* row = krPFnodeReader(type);
    if (row == nullptr || row->getFieldInfo == nullptr) {
        reportUnsupported("krPFgetFieldInfo", type);
        return nullptr;
    }
    return row->getFieldInfo();
}

void krPFsetBackfaceInKrFace(int type, KrLeaf* firstLeaf, int solid) {
    if (type != krGEElevationGrid && type != krGEExtrusion && type != krGEIndexedFaceSet)
        return;
    for (KrLeaf* leaf = firstLeaf; leaf != nullptr; leaf = leaf->next) {
        // Every leaf in the chain is treated as a KrShape, so for these three types the chain must
        // hold only shapes.
        auto* shape = reinterpret_cast<KrShape*>(leaf);
        // solid 1 clears KR_SHAPE_DBLSIDE on each leaf; any other value, such as 0, sets it.
        if (solid == 1)
            shape->flags &= static_cast<uint8_t>(~KR_SHAPE_DBLSIDE);
        else
            shape->flags |= KR_SHAPE_DBLSIDE;
    }
}
