#include "dispatch.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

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
    int type;
    const VpNodeReader* reader;
};

// One line per reader, in type-code order.
constexpr BuiltInRow kReaderRows[] = {
    {0, &krPFUnNodeReader},
    {1, &krPFAmbientSoundReader},
    {2, &krPFAsciiTextReader},
    {3, &krPFAttributesReader},
    {4, &krPFCalendarTaskReader},
    {5, &krPFCubeReader},
    {6, &krPFEventHandlerReader},
    {7, &krPFInfoReader},
    {8, &krPFMaterialBindingReader},
    {9, &krPFMatrixTransformReader},
    {10, &krPFMovie2Reader},
    {11, &krPFNormalBindingReader},
    {12, &krPFOrthographicCameraReader},
    {13, &krPFPeriodicTaskReader},
    {14, &krPFPerspectiveCameraReader},
    {15, &krPFRotationReader},
    {16, &krPFScaleReader},
    {17, &krPFSeparatorReader},
    {18, &krPFShapeHintsReader},
    {19, &krPFSporadicTaskReader},
    {20, &krPFTexture2Reader},
    {21, &krPFTransformSeparatorReader},
    {22, &krPFTranslationReader},
    {23, &krPFTransparentTexture2Reader},
    {25, &krPFAppearanceReader},
    {26, &krPFAudioClipReader},
    {27, &krPFBackgroundReader},
    {28, &krPFBillboardReader},
    {29, &krPFBoxReader},
    {30, &krPFCollisionReader},
    {31, &krPFColorReader},
    {32, &krPFColorInterpolatorReader},
    {33, &krPFConeReader},
    {34, &krPFCoordinate3Reader},
    {35, &krPFCoordinate3InterpolatorReader},
    {36, &krPFCylinderReader},
    {37, &krPFCylinderSensorReader},
    {38, &krPFDirectionalLightReader},
    {40, &krPFElevationGridReader},
    {41, &krPFExtrusionReader},
    {42, &krPFFogReader},
    {43, &krPFFontStyleReader},
    {44, &krPFGroupReader},
    {45, &krPFImageTextureReader},
    {46, &krPFIndexedFaceSetReader},
    {47, &krPFIndexedLineSetReader},
    {48, &krPFLODReader},
    {49, &krPFMaterialReader},
    {50, &krPFMovieTextureReader},
    {51, &krPFNavigationInfoReader},
    {52, &krPFNormalReader},
    {53, &krPFNormalInterpolatorReader},
    {54, &krPFOrientationInterpolatorReader},
    {55, &krPFPixelTextureReader},
    {56, &krPFPlaneSensorReader},
    {57, &krPFPointLightReader},
    {58, &krPFPointSetReader},
    {59, &krPFPositionInterpolatorReader},
    {60, &krPFProximitySensorReader},
    {61, &krPFScalarInterpolatorReader},
    {62, &krPFScriptReader},
    {63, &krPFShapeReader},
    {64, &krPFSoundReader},
    {65, &krPFSphereReader},
    {66, &krPFSphereSensorReader},
    {67, &krPFSpotLightReader},
    {68, &krPFSwitchReader},
    {69, &krPFTextReader},
    {70, &krPFTexture2TransformReader},
    {71, &krPFTextureCoordinate2Reader},
    {72, &krPFTimeSensorReader},
    {73, &krPFTouchSensorReader},
    {74, &krPFTransformReader},
    {75, &krPFViewpointReader},
    {76, &krPFVisibilitySensorReader},
    {77, &krPFWorldInfoReader},
    {78, &krPFWWWAnchorReader},
    {79, &krPFWWWInlineReader},
    {80, &krPFPROTOReader},
    {81, &krPFEXTERNPROTOReader},
    {82, &krPFKavo_BindSharedNodeReader},
    {83, &krPFROUTEReader},
    {84, &krPFKavo_AppearanceReader},
    {85, &krPFSpinGroupReader},
};

constexpr std::array<const VpNodeReader*, krPEdispatchRows> makeBuiltInRows() {
    std::array<const VpNodeReader*, krPEdispatchRows> table{};
    for (const BuiltInRow& row : kReaderRows)
        table[row.type] = row.reader;
    return table;
}

constexpr std::array<const VpNodeReader*, krPEdispatchRows> kBuiltInRows = makeBuiltInRows();

std::array<const VpNodeReader*, krPEdispatchRows> rows = kBuiltInRows;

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
    for (const VpFieldInfo* row = table; row->type != 0; ++row)
        if (name == row->name)
            return row;
    return nullptr;
}

} // namespace

const VpNodeReader* krPFnodeReader(int type) {
    return inTable(type) ? rows[type] : nullptr;
}

const VpNodeReader* krPFreplaceNodeReader(int type, const VpNodeReader* reader) {
    if (!inTable(type))
        return nullptr;
    const VpNodeReader* previous = rows[type];
    rows[type] = reader != nullptr ? reader : kBuiltInRows[type];
    return previous;
}

int krPFsearchFieldInfo(const VpFieldInfo* table, VpFieldList* field) {
    assert(field != nullptr);
    if (table == nullptr || field == nullptr || field->name == nullptr)
        return -1;
    std::string_view name = field->name;
    const VpFieldInfo* row = findRow(table, name);
    if (row == nullptr && name.find('_') != std::string_view::npos) {
        if (name.starts_with("set_"))
            row = findRow(table, name.substr(4));
        else if (name.substr(name.find('_')).starts_with("_changed"))
            row = findRow(table, name.substr(0, name.find('_')));
    }
    if (row == nullptr)
        return -1;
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
    field->value = value;
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (row == nullptr || row->set == nullptr)
        return 0;
    return row->set(record, field, value);
}

int krPFsrhNode(VpNodeList* record, VpFieldList* field) {
    assert(record != nullptr && field != nullptr);
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (row == nullptr || row->search == nullptr) {
        reportUnsupported("krPFsrhNode", record->type);
        return -1;
    }
    return row->search(field);
}

int krPFnewKrLeaf(VpNodeList* record) {
    assert(record != nullptr && record->nodeData != nullptr);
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
    int result = krSetKrAuthInfoInKrObjExtension(record->obj, record->line, krPFgetKrUrlHash());
    if (result != 0)
        return result;
    return traverseRestSlot(record);
}

int krPFtrvRestMW(VpNodeList* record) {
    assert(record != nullptr);
    KrNode* head = record->obj != nullptr ? &record->obj->head : nullptr;
    krPFsetKrAuthInfoInKrNode(head, kAuthoringFromArguments, record->line, krPFgetKrUrlHash());
    int result = krSetKrAuthInfoInKrObjExtension(record->obj, record->line, krPFgetKrUrlHash());
    if (result == 0)
        result = traverseRestSlot(record);
    if (result == 0 && record->version == krGEversionMovingWorlds && record->obj != nullptr) {
        result = krPFaddMappingForProto(head, record);
        if (result != 0)
            krPFwarning("krPFtrvRestMW", "krPFaddMappingForProto( ) failed.");
    }
    return result;
}

const VpFieldInfo* krPFgetFieldInfo(int type, int) {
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
        auto* shape = reinterpret_cast<KrShape*>(leaf);
        if (solid == 1)
            shape->flags &= static_cast<uint8_t>(~KR_SHAPE_DBLSIDE);
        else
            shape->flags |= KR_SHAPE_DBLSIDE;
    }
}
