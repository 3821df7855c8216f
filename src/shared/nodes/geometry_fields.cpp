// Field access of the geometry nodes and Text. Only the dimensions of the
// simple solids and the strings of a Text change after loading; the indexed
// and grid geometries change through their Coordinate and Color nodes.

#include "nodes/geometry_fields.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/mf_values.h"
#include "host/hooks.h"
#include "nodes/node_head.h"
#include "nodes/shape.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"

#include <cstddef>
#include <initializer_list>

namespace {

// Known and refused: the value is not stored and there is more to say than
// "invalid". Positive, so a caller can tell it from a failure.
constexpr int kFieldNotSupported = 14;

// The node is used as the object whose leaf chain begins at firstLeaf; every leaf lookup below
// goes through this cast.
KrObj* objectOf(KrNode* node) {
    return reinterpret_cast<KrObj*>(node);
}

// Both rules are NotImplemented, so the table refuses setting and getting alike, and no data type
// or offset is needed.
constexpr NodeField notImplemented(int kind) {
    return {.kind = kind, .set = FieldRule::NotImplemented, .get = FieldRule::NotImplemented};
}

// Only the IndexedFaceSet and PointSet tables pass this refusal text; the other two leave
// setNotImplemented value-initialized.
constexpr const char* kNoBlankRefusal = "%s :changing '%s' is not implemented yet.";

// --- Indexed and grid geometry: every field refused ----------------------------------------

const NodeField kIndexedFaceSetFields[] = {
    notImplemented(krGEfieldCcw),           notImplemented(krGEfieldColor),
    notImplemented(krGEfieldColorIndex),    notImplemented(krGEfieldColorPerVertex),
    notImplemented(krGEfieldConvex),        notImplemented(krGEfieldCoord),
    notImplemented(krGEfieldCoordIndex),    notImplemented(krGEfieldCreaseAngle),
    notImplemented(krGEfieldNormal),        notImplemented(krGEfieldNormalIndex),
    notImplemented(krGEfieldNormalPerVertex), notImplemented(krGEfieldSolid),
    notImplemented(krGEfieldTexCoord),      notImplemented(krGEfieldTexCoordIndex),
};
// Designated initializers must follow the declaration order. So the positional tables below fill
// setterName, getterName and fields in that order, and leave setNotImplemented empty.
const NodeFieldTable kIndexedFaceSetTable = {
    .setterName = "krGFsetIndexedFaceSetField",
    .getterName = "krGFgetIndexedFaceSetField",
    .fields = kIndexedFaceSetFields,
    .setNotImplemented = kNoBlankRefusal,
};

const NodeField kIndexedLineSetFields[] = {
    notImplemented(krGEfieldColor),          notImplemented(krGEfieldColorIndex),
    notImplemented(krGEfieldColorPerVertex), notImplemented(krGEfieldCoord),
    notImplemented(krGEfieldCoordIndex),
};
const NodeFieldTable kIndexedLineSetTable = {"krGFsetIndexedLineSetField",
                                             "krGFgetIndexedLineSetField", kIndexedLineSetFields};

const NodeField kPointSetFields[] = {notImplemented(krGEfieldColor),
                                     notImplemented(krGEfieldCoord)};
const NodeFieldTable kPointSetTable = {
    .setterName = "krGFsetPointSetField",
    .getterName = "krGFgetPointSetField",
    .fields = kPointSetFields,
    .setNotImplemented = kNoBlankRefusal,
};

const NodeField kElevationGridFields[] = {
    notImplemented(krGEfieldCcw),         notImplemented(krGEfieldColor),
    notImplemented(krGEfieldColorPerVertex), notImplemented(krGEfieldCreaseAngle),
    notImplemented(krGEfieldHeight),      notImplemented(krGEfieldNormal),
    notImplemented(krGEfieldNormalPerVertex), notImplemented(krGEfieldSolid),
    notImplemented(krGEfieldTexCoord),    notImplemented(krGEfieldXDimension),
    notImplemented(krGEfieldXSpacing),    notImplemented(krGEfieldZDimension),
    notImplemented(krGEfieldZSpacing),
};
const NodeFieldTable kElevationGridTable = {"krGFsetElevationGridField",
                                            "krGFgetElevationGridField", kElevationGridFields};

// --- Text -----------------------------------------------------------------------------------

void* textLeafOf(KrNode* node) {
    // Only the first leaf is checked: a missing leaf or one of another type gives null. This
    // serves both as the presence test and as the field's `where`.
    KrLeaf* leaf = objectOf(node)->firstLeaf;
    return leaf != nullptr && leaf->leafType == krAsciiTextLeaf ? leaf : nullptr;
}

// The viewer's part goes before the strings change; it is not rebuilt here.
int setTextStrings(KrNode* node, void* value) {
    auto* text = static_cast<KrAsciiText*>(textLeafOf(node));
    // The viewer's part is destroyed first, so it is gone even if the copy below fails.
    krRenderDestroyPartInViewer(objectOf(node));
    KrMFString copy{};
    // The copy is made before the old strings are cleared, so a failed copy leaves the leaf's
    // strings untouched and returns the copy's code.
    if (int copied = krGFcopyMFString(&copy, static_cast<const KrMFString*>(value)); copied != 0)
        return copied;
    krGFclearMFString(&text->string);
    // The leaf takes over the copy's storage; `text` is non-null because krGFsetTextField checks
    // for the leaf first.
    text->string = copy;
    return 0;
}

// Only the strings can change, through setTextStrings on the leaf that textLeafOf finds; the other
// three Text fields are refused.
const NodeField kTextFields[] = {
    {.kind = krGEfieldString, .dataType = krGEmfString, .offset = offsetof(KrAsciiText, string),
     .where = textLeafOf, .setValue = setTextStrings},
    notImplemented(krGEfieldFontStyle),
    notImplemented(krGEfieldLength),
    notImplemented(krGEfieldMaxExtent),
};
const NodeFieldTable kTextTable = {"krGFsetTextField", "krGFgetTextField", kTextFields};

// --- Sphere and Box ---------------------------------------------------------------------------

void* sphereLeafOf(KrNode* node) {
    // The same first-leaf test as textLeafOf, for the sphere leaf that holds the radius.
    KrLeaf* leaf = objectOf(node)->firstLeaf;
    return leaf != nullptr && leaf->leafType == krSphereLeaf ? leaf : nullptr;
}

// No setValue hook: this entry gives only the data type, the offset of radius in the leaf, and the
// leaf finder.
const NodeField kSphereFields[] = {
    {.kind = krGEfieldRadius, .dataType = krGEsfFloat, .offset = offsetof(KrSphere, radius),
     .where = sphereLeafOf},
};
const NodeFieldTable kSphereTable = {"krGFsetSphereField", "krGFgetSphereField", kSphereFields};

// The eight corners that the box's faces index, as the object's first face
// leaf shares them.
KrMFVec3f* boxCorners(KrNode* node) {
    // Null unless the first leaf is a face leaf whose face set has at least eight vertices;
    // setBoxSize and boxSize both rely on that check having passed.
    KrLeaf* leaf = objectOf(node)->firstLeaf;
    if (leaf == nullptr || leaf->leafType != krFaceLeaf)
        return nullptr;
    KrExtIndexedFaceSet* faceSet = reinterpret_cast<KrFace*>(leaf)->faceSet;
    if (faceSet == nullptr || faceSet->vertices.count < 8)
        return nullptr;
    return &faceSet->vertices;
}

int setBoxSize(KrNode* node, void* value) {
    const auto& size = *static_cast<const KrSFVec3f*>(value);
    // The corners lie at plus or minus half the size: a size of (2, 4, 6) gives x = 1, y = 2, z =
    // 3.
    const double x = size.x / 2.0, y = size.y / 2.0, z = size.z / 2.0;
    const KrSFVec3f corners[8] = {{-x, y, z},  {-x, -y, z},  {x, -y, z},  {x, y, z},
                                  {x, y, -z},  {x, -y, -z},  {-x, -y, -z}, {-x, y, -z}};
    // Only the first eight vertices are rewritten in place; the faces index them, so the faces
    // follow.
    KrSFVec3f* points = boxCorners(node)->array;
    for (int i = 0; i < 8; ++i)
        points[i] = corners[i];
    return 0;
}

// The box keeps no size of its own: the getter hands out twice corner 3,
// valid until the next call whichever box it reads, so one answer serves the
// process.
KrSFVec3f boxSizeAnswer{};
void* boxSize(KrNode* node) {
    // Corner 3 is (+x, +y, +z), so doubling it gives the size back: (1, 2, 3) reads as (2, 4, 6).
    const KrSFVec3f& half = boxCorners(node)->array[3];
    boxSizeAnswer = {half.x * 2.0, half.y * 2.0, half.z * 2.0};
    return &boxSizeAnswer;
}

const NodeField kBoxFields[] = {
    {.kind = krGEfieldSize, .dataType = krGEsfVec3f, .where = boxSize, .setValue = setBoxSize},
};
const NodeFieldTable kBoxTable = {"krGFsetBoxField", "krGFgetBoxField", kBoxFields};

// Outputs are cleared even when the leaf is present, so a getter always starts from no type and a
// null value. It returns true, after a warning, only when the leaf is missing.
bool refuseWithout(bool present, const char* operation, int* pDataType = nullptr,
                   void** ppValue = nullptr) {
    if (pDataType != nullptr)
        *pDataType = krGEnoFieldType;
    if (ppValue != nullptr)
        *ppValue = nullptr;
    if (present)
        return false;
    krWarning("%s : the node has no leaf of its kind.", operation);
    return true;
}

// --- Cone and Cylinder ---------------------------------------------------------------------------
//
// A setting is handed to every leaf of the chain by its part; the walk stops
// at the first result that is neither 0 nor 14.

enum class Part { ConeSide, ConeBottom, CylinderSide, CylinderBottom, CylinderTop };

bool isCone(Part part) {
    return part == Part::ConeSide || part == Part::ConeBottom;
}

// The shared refusal's result is passed on unchanged.
int refuseKind(const char* operation, int fieldKind) {
    return refuseSettingFieldKind(operation, fieldKind);
}

// On a mismatch it warns and returns true, and the caller answers -1.
bool wrongType(const char* operation, int fieldKind, int dataType, int expected) {
    if (dataType == expected)
        return false;
    krWarning("%s : wrong data type for '%s'.", operation, krGFVRMLFieldKind2Str(fieldKind));
    return true;
}

int setPartField(KrLeaf* leaf, Part part, const char* operation, int fieldKind, int dataType,
                 void* value) {
    switch (fieldKind) {
    case krGEfieldBottomRadius:
    case krGEfieldRadius:
    case krGEfieldHeight: {
        // Height is known for every part; bottomRadius only for cone parts and radius only for
        // cylinder parts. For example, a cone part with radius gives (false == true), which is
        // refused.
        bool known = fieldKind == krGEfieldHeight ||
                     (fieldKind == krGEfieldBottomRadius) == isCone(part);
        if (!known)
            return refuseKind(operation, fieldKind);
        if (wrongType(operation, fieldKind, dataType, krGEsfFloat))
            return -1;
        // An SF float value is read as a double.
        double number = *static_cast<const double*>(value);
        if (part == Part::ConeSide) {
            auto* side = reinterpret_cast<KrConeSide*>(leaf);
            (fieldKind == krGEfieldHeight ? side->height : side->bottomRadius) = number;
        } else if (part == Part::CylinderSide) {
            auto* side = reinterpret_cast<KrCylinderSide*>(leaf);
            // The cylinder side has one radius setting for both ends: a radius of 2 sets topRadius
            // and bottomRadius to 2, and each cap's radius to 2 as well.
            if (fieldKind == krGEfieldHeight)
                side->height = number;
            else
                side->topRadius = side->bottomRadius = number;
        } else {
            // Caps are circles: a cone's bottom takes bottomRadius as its radius, and a cylinder's
            // caps take radius.
            auto* circle = reinterpret_cast<KrCircle*>(leaf);
            (fieldKind == krGEfieldHeight ? circle->height : circle->radius) = number;
        }
        return 0;
    }
    case krGEfieldBottom:
    case krGEfieldSide:
    case krGEfieldTop: {
        // A cone has no top. The flags are type-checked but not stored: the answer is 14 with a
        // warning.
        if (fieldKind == krGEfieldTop && isCone(part))
            return refuseKind(operation, fieldKind);
        if (wrongType(operation, fieldKind, dataType, krGEsfBool))
            return -1;
        krWarning("%s: %s field is unsuppoterd yet.", operation, krGFVRMLFieldKind2Str(fieldKind));
        return kFieldNotSupported;
    }
    default:
        return refuseKind(operation, fieldKind);
    }
}

// Maps a leaf type to its part and the operation name used in that part's warnings.
struct PartOfLeaf {
    int leafType;
    Part part;
    const char* operation;
};

int setSolidField(KrNode* node, const char* setterName, const PartOfLeaf* parts, int partCount,
                  int fieldKind, int dataType, void* value) {
    KrLeaf* first = objectOf(node)->firstLeaf;
    // An object without leaves is refused with -1.
    if (refuseWithout(first != nullptr, setterName))
        return -1;
    int result = 0;
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
        const PartOfLeaf* match = nullptr;
        for (int i = 0; i < partCount && match == nullptr; ++i)
            if (parts[i].leafType == leaf->leafType)
                match = &parts[i];
        // An unknown leaf type stops the whole setting with -1; leaves earlier in the chain keep
        // their new values.
        if (match == nullptr) {
            krWarning("%s : invalid leaf type. 'No=%d'", setterName, leaf->leafType);
            return -1;
        }
        result = setPartField(leaf, match->part, match->operation, fieldKind, dataType, value);
        // 14 does not stop the walk, and the last leaf's result is returned. Setting a cone's
        // height to 3 writes both the side and the bottom, then returns 0.
        if (result != 0 && result != kFieldNotSupported)
            return result;
    }
    return result;
}

const PartOfLeaf kConeParts[] = {
    {krConeSideLeaf, Part::ConeSide, "setConeSideLeafField"},
    {krConeBottomLeaf, Part::ConeBottom, "setConeBottomLeafField"},
};
const PartOfLeaf kCylinderParts[] = {
    {krCylinderSideLeaf, Part::CylinderSide, "setCylinderSideLeafField"},
    {krCylinderBottomLeaf, Part::CylinderBottom, "setCylinderBottomLeafField"},
    {krCylinderTopLeaf, Part::CylinderTop, "setCylinderTopLeafField"},
};

// The solids' fields are known but not read back.
int getSolidField(const char* getterName, std::initializer_list<int> known, int fieldKind,
                  int* pDataType, void** ppValue) {
    *pDataType = krGEnoFieldType;
    *ppValue = nullptr;
    // A known kind gets a warning and 14 with the outputs cleared; any other kind goes to the
    // shared refusal.
    for (int kind : known)
        if (kind == fieldKind) {
            krWarning("%s : getting '%s' is not implemented yet.", getterName,
                      krGFVRMLFieldKind2Str(fieldKind));
            return kFieldNotSupported;
        }
    return refuseGettingFieldKind(getterName, fieldKind);
}

} // namespace

// These eight forwarders only pick their table; every field of these four geometries is refused
// either way.
int krGFsetIndexedFaceSetField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kIndexedFaceSetTable, node, fieldKind, dataType, value);
}
int krGFgetIndexedFaceSetField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kIndexedFaceSetTable, node, fieldKind, pDataType, ppValue);
}
int krGFsetIndexedLineSetField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kIndexedLineSetTable, node, fieldKind, dataType, value);
}
int krGFgetIndexedLineSetField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kIndexedLineSetTable, node, fieldKind, pDataType, ppValue);
}
int krGFsetPointSetField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kPointSetTable, node, fieldKind, dataType, value);
}
int krGFgetPointSetField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kPointSetTable, node, fieldKind, pDataType, ppValue);
}
int krGFsetElevationGridField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kElevationGridTable, node, fieldKind, dataType, value);
}
int krGFgetElevationGridField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kElevationGridTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetTextField(KrNode* node, int fieldKind, int dataType, void* value) {
    // The leaf is checked before dispatch, because setTextStrings and the table's `where` both
    // expect it to exist.
    if (refuseWithout(textLeafOf(node) != nullptr, kTextTable.setterName))
        return -1;
    return setFieldFromTable(kTextTable, node, fieldKind, dataType, value);
}
int krGFgetTextField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    // On a missing leaf refuseWithout clears the outputs, so the caller never reads stale ones.
    if (refuseWithout(textLeafOf(node) != nullptr, kTextTable.getterName, pDataType, ppValue))
        return -1;
    return getFieldFromTable(kTextTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetSphereField(KrNode* node, int fieldKind, int dataType, void* value) {
    if (refuseWithout(sphereLeafOf(node) != nullptr, kSphereTable.setterName))
        return -1;
    return setFieldFromTable(kSphereTable, node, fieldKind, dataType, value);
}
int krGFgetSphereField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    if (refuseWithout(sphereLeafOf(node) != nullptr, kSphereTable.getterName, pDataType, ppValue))
        return -1;
    return getFieldFromTable(kSphereTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetBoxField(KrNode* node, int fieldKind, int dataType, void* value) {
    // Checked here so that setBoxSize and boxSize can use the corners without testing for null.
    if (refuseWithout(boxCorners(node) != nullptr, kBoxTable.setterName))
        return -1;
    return setFieldFromTable(kBoxTable, node, fieldKind, dataType, value);
}
int krGFgetBoxField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    if (refuseWithout(boxCorners(node) != nullptr, kBoxTable.getterName, pDataType, ppValue))
        return -1;
    return getFieldFromTable(kBoxTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetConeField(KrNode* node, int fieldKind, int dataType, void* value) {
    // The count 2 must match the number of entries in kConeParts.
    return setSolidField(node, "krGFsetConeField", kConeParts, 2, fieldKind, dataType, value);
}
// The node is unused: the answer depends only on the field kind. The cone's known kinds leave out
// top, which goes to the shared refusal.
int krGFgetConeField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    (void)node;
    return getSolidField("krGFgetConeField",
                         {krGEfieldBottom, krGEfieldBottomRadius, krGEfieldHeight, krGEfieldSide},
                         fieldKind, pDataType, ppValue);
}
int krGFsetCylinderField(KrNode* node, int fieldKind, int dataType, void* value) {
    // The count 3 must match the number of entries in kCylinderParts.
    return setSolidField(node, "krGFsetCylinderField", kCylinderParts, 3, fieldKind, dataType,
                         value);
}
int krGFgetCylinderField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    (void)node;
    return getSolidField("krGFgetCylinderField",
                         {krGEfieldBottom, krGEfieldHeight, krGEfieldRadius, krGEfieldSide,
                          krGEfieldTop},
                         fieldKind, pDataType, ppValue);
}
