/*
 * Translates between node type codes and their names, and between file header words and version
 * codes. Each code is also its row's index in the name table, which a compile-time check enforces,
 * so a code's name is one array read. Names go the other way through a hash map built once from
 * that table and the VRML 1.0 alias rows. The geometry and VRML 1.0 shape tests are linear
 * searches over short code lists, and the version functions scan a four-row table in either
 * direction.
 */
#include "base/node_types.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/diagnostics.h"

namespace {

// Broken caller contracts stop the process in every build type, not only
// where assert() is compiled in.
void requireArguments(bool satisfied, const char* condition) {
    // Only the condition text identifies the broken contract: no file or line is passed.
    if (!satisfied)
        krAssertionFailed(condition, nullptr, 0);
}

struct NodeTypeName {
    KrVRMLType code;
    const char* name;
};

// Indexed by code; a null name is a code that names no node.
constexpr NodeTypeName kNodeTypeNames[] = {
    {krGEUnknownType, nullptr},
    {krGEAmbientSound, "AmbientSound"},
    {krGEAsciiText, "AsciiText"},
    {krGEAttributes, "Attributes"},
    {krGECalendarTask, "CalendarTask"},
    {krGECube, "Cube"},
    {krGEEventHandler, "EventHandler"},
    {krGEInfo, "Info"},
    {krGEMaterialBinding, "MaterialBinding"},
    {krGEMatrixTransform, "MatrixTransform"},
    {krGEMovie2, "Movie2"},
    {krGENormalBinding, "NormalBinding"},
    {krGEOrthographicCamera, "OrthographicCamera"},
    {krGEPeriodicTask, "PeriodicTask"},
    {krGEPerspectiveCamera, "PerspectiveCamera"},
    {krGERotation, "Rotation"},
    {krGEScale, "Scale"},
    {krGESeparator, "Separator"},
    {krGEShapeHints, "ShapeHints"},
    {krGESporadicTask, "SporadicTask"},
    {krGETexture2, "Texture2"},
    {krGETransformSeparator, "TransformSeparator"},
    {krGETranslation, "Translation"},
    {krGETransparentTexture2, "TransparentTexture2"},
    {krGEKinJoint, "KinJoint"},
    {krGEAppearance, "Appearance"},
    {krGEAudioClip, "AudioClip"},
    {krGEBackground, "Background"},
    {krGEBillboard, "Billboard"},
    {krGEBox, "Box"},
    {krGECollision, "Collision"},
    {krGEColor, "Color"},
    {krGEColorInterpolator, "ColorInterpolator"},
    {krGECone, "Cone"},
    {krGECoordinate, "Coordinate"},
    {krGECoordinateInterpolator, "CoordinateInterpolator"},
    {krGECylinder, "Cylinder"},
    {krGECylinderSensor, "CylinderSensor"},
    {krGEDirectionalLight, "DirectionalLight"},
    {static_cast<KrVRMLType>(39), nullptr},
    {krGEElevationGrid, "ElevationGrid"},
    {krGEExtrusion, "Extrusion"},
    {krGEFog, "Fog"},
    {krGEFontStyle, "FontStyle"},
    {krGEGroup, "Group"},
    {krGEImageTexture, "ImageTexture"},
    {krGEIndexedFaceSet, "IndexedFaceSet"},
    {krGEIndexedLineSet, "IndexedLineSet"},
    {krGELOD, "LOD"},
    {krGEMaterial, "Material"},
    {krGEMovieTexture, "MovieTexture"},
    {krGENavigationInfo, "NavigationInfo"},
    {krGENormal, "Normal"},
    {krGENormalInterpolator, "NormalInterpolator"},
    {krGEOrientationInterpolator, "OrientationInterpolator"},
    {krGEPixelTexture, "PixelTexture"},
    {krGEPlaneSensor, "PlaneSensor"},
    {krGEPointLight, "PointLight"},
    {krGEPointSet, "PointSet"},
    {krGEPositionInterpolator, "PositionInterpolator"},
    {krGEProximitySensor, "ProximitySensor"},
    {krGEScalarInterpolator, "ScalarInterpolator"},
    {krGEScript, "Script"},
    {krGEShape, "Shape"},
    {krGESound, "Sound"},
    {krGESphere, "Sphere"},
    {krGESphereSensor, "SphereSensor"},
    {krGESpotLight, "SpotLight"},
    {krGESwitch, "Switch"},
    {krGEText, "Text"},
    {krGETextureTransform, "TextureTransform"},
    {krGETextureCoordinate, "TextureCoordinate"},
    {krGETimeSensor, "TimeSensor"},
    {krGETouchSensor, "TouchSensor"},
    {krGETransform, "Transform"},
    {krGEViewpoint, "Viewpoint"},
    {krGEVisibilitySensor, "VisibilitySensor"},
    {krGEWorldInfo, "WorldInfo"},
    {krGEAnchor, "Anchor"},
    {krGEInline, "Inline"},
    {krGEPROTO, "PROTO"},
    {krGEEXTERNPROTO, "EXTERNPROTO"},
    {krGEKavo_BindSharedNode, "Kavo_BindSharedNode"},
    {krGERouteStatement, nullptr},
    {krGEKavo_Appearance, "Kavo_Appearance"},
    {krGESpinGroup, "SpinGroup"},
};

// VRML 1.0 names read as a differently named VRML 2.0 code; never given back.
constexpr NodeTypeName kNodeTypeAliases[] = {
    {krGECoordinate, "Coordinate3"},
    {krGETextureTransform, "Texture2Transform"},
    {krGETextureCoordinate, "TextureCoordinate2"},
    {krGEAnchor, "WWWAnchor"},
    {krGEInline, "WWWInline"},
};

// constexpr so that the static_assert below can run it while compiling. It stops at the first row
// out of place, so a row inserted or dropped before Cube would put Cube at row 6 and fail the
// build.
constexpr bool isIndexedByCode() {
    for (int i = 0; i < static_cast<int>(std::size(kNodeTypeNames)); ++i)
        if (kNodeTypeNames[i].code != i)
            return false;
    return true;
}
// Rows for 0 through 85 make 86 entries. Together with the order check, this lets krVRMLType2Str
// index by code after a bounds test, with no search.
static_assert(std::size(kNodeTypeNames) == krGEVRMLTypeCount + 1 && isIndexedByCode());

// Cone, Cylinder, IndexedFaceSet, IndexedLineSet, PointSet and Sphere appear here and in the VRML
// 1.0 list below because a VRML 1.0 node whose name VRML 2.0 also has takes the VRML 2.0 code.
constexpr KrVRMLType kGeometryTypes[] = {
    krGEBox,       krGECone,           krGECylinder,       krGEElevationGrid,
    krGEExtrusion, krGEIndexedFaceSet, krGEIndexedLineSet, krGEPointSet,
    krGESphere,    krGEText,
};

constexpr KrVRMLType kVrml10ShapeTypes[] = {
    krGEAsciiText,      krGECube,           krGECone,     krGECylinder,
    krGEIndexedFaceSet, krGEIndexedLineSet, krGEPointSet, krGESphere,
};

// Built on the first call only, as a function-local static. The keys view the tables' string
// literals, which live as long as the program, so no text is copied. Rows with a null name (0, 39,
// 83) are skipped, so no name resolves to them. emplace never overwrites, so a repeated name would
// keep its first code; no alias repeats a table name.
const std::unordered_map<std::string_view, KrVRMLType>& nodeTypesByName() {
    static const auto byName = [] {
        std::unordered_map<std::string_view, KrVRMLType> map;
        for (const NodeTypeName& row : kNodeTypeNames)
            if (row.name)
                map.emplace(row.name, row.code);
        for (const NodeTypeName& row : kNodeTypeAliases)
            map.emplace(row.name, row.code);
        return map;
    }();
    return byName;
}

struct VersionName {
    KrVRMLVersionType code;
    const char* version;
    const char* encoding;
    const char* name;
};

constexpr VersionName kVersionNames[] = {
    {krGEversionMovingWorlds, "2.0", "utf8", "Moving Worlds"},
    {krGEversionVRML10, "1.0", "ascii", "VRML 1.0"},
    {krGEversionVRML11, "1.1", "ascii", "VRML 1.1"},
    {krGEversionVRML20, "2.0", "ascii", "VRML 2.0"},
};

} // namespace

// The text becomes a string_view of its own length, and the hash lookup matches it exactly and
// case-sensitively: "WWWInline" gives 79 through the alias, while "cube" gives 0.
KrVRMLType krStr2VRMLType(const char* name) {
    requireArguments(name != nullptr, "str != NULL");
    const auto& byName = nodeTypesByName();
    auto found = byName.find(name);
    return found == byName.end() ? krGEUnknownType : found->second;
}

// The bound admits the 86 rows 0 to 85. For example, 5 gives "Cube", 39 and 83 reach their null
// rows, and 86 or -1 return before any read.
const char* krVRMLType2Str(int code) {
    if (code < 0 || code > krGEVRMLTypeCount)
        return nullptr;
    return kNodeTypeNames[code].name;
}

// A linear scan of the five alias rows: 34 gives "Coordinate3", and 5 (Cube) gives null.
const char* krVRMLType2AliasStr(int code) {
    for (const NodeTypeName& row : kNodeTypeAliases)
        if (row.code == code)
            return row.name;
    return nullptr;
}

// 29 (Box) gives 1, and 5 (Cube) gives 0.
int krGFisGeometory(int code) {
    const auto* end = std::end(kGeometryTypes);
    return std::find(std::begin(kGeometryTypes), end, code) != end ? 1 : 0;
}

bool isVrml10ShapeType(int code) {
    return std::find(std::begin(kVrml10ShapeTypes), std::end(kVrml10ShapeTypes), code) !=
           std::end(kVrml10ShapeTypes);
}

// Both words must match within one row, and strcmp is exact, so ("2.0", "utf8") gives 1 but
// ("2.0", "UTF8") gives 0.
KrVRMLVersionType krGFstr2VRMLVersionType(const char* no, const char* str) {
    requireArguments(no != nullptr && str != nullptr, "no != NULL && str != NULL");
    for (const VersionName& row : kVersionNames)
        if (std::strcmp(no, row.version) == 0 && std::strcmp(str, row.encoding) == 0)
            return row.code;
    return krGEversionUnknown;
}

// A search by code, so the order of the rows does not matter here. The fallback is a string
// literal, so the result is never null and must not be freed.
const char* krGFVRMLVersionType2Str(int code) {
    for (const VersionName& row : kVersionNames)
        if (row.code == code)
            return row.name;
    return "VRML ?.?";
}
