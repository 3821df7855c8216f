/*
 * Maps field type names and field kind names to their enum codes and back. Two constant tables
 * indexed by code answer code-to-name questions by direct indexing, and static_asserts check at
 * compile time that each row sits at its code's index. Name-to-code lookups go through hash maps
 * built from the same tables on first use. krGFfieldName2VRMLFieldKind also strips a "set_" prefix
 * or a "_changed" suffix from an event name before the lookup, writing the base name into a
 * caller's buffer. A null name argument stops the process through krAssertionFailed.
 */
#include "base/field_types.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/diagnostics.h"
#include "base/node_types.h"

namespace {

// Broken caller contracts stop the process in every build type, not only
// where assert() is compiled in.
void requireArguments(bool satisfied, const char* condition) {
    // A null file makes the report carry only the condition text, with no file or line;
    // krAssertionFailed then aborts, so a failed check never returns.
    if (!satisfied)
        krAssertionFailed(condition, nullptr, 0);
}

// Pairs a code with its text; a null name marks a code that has no text, and indexByName skips
// such rows.
struct FieldTypeName {
    KrVRMLFieldType code;
    const char* name;
};

// Indexed by code.
constexpr FieldTypeName kFieldTypeNames[] = {
    {krGEnoFieldType, nullptr},     {krGEsfBool, "SFBool"},     {krGEmfBool, "MFBool"},
    {krGEsfColor, "SFColor"},       {krGEmfColor, "MFColor"},   {krGEsfFloat, "SFFloat"},
    {krGEmfFloat, "MFFloat"},       {krGEsfInt32, "SFInt32"},   {krGEmfInt32, "MFInt32"},
    {krGEsfNode, "SFNode"},         {krGEmfNode, "MFNode"},     {krGEsfRotation, "SFRotation"},
    {krGEmfRotation, "MFRotation"}, {krGEsfString, "SFString"}, {krGEmfString, "MFString"},
    {krGEsfTime, "SFTime"},         {krGEmfTime, "MFTime"},     {krGEsfVec2f, "SFVec2f"},
    {krGEmfVec2f, "MFVec2f"},       {krGEsfVec3f, "SFVec3f"},   {krGEmfVec3f, "MFVec3f"},
    {krGEsfImage, "SFImage"},       {krGEsfEnum, "SFEnum"},     {krGEsfMatrix, "SFMatrix"},
    {krGEsfBitMask, "SFBitMask"},
};

// Older names still read, never given back.
constexpr FieldTypeName kFieldTypeAliases[] = {
    {krGEsfInt32, "SFLong"},
    {krGEmfInt32, "MFLong"},
};

// The same shape as FieldTypeName, used for the field kinds.
struct FieldKindName {
    KrVRMLFieldKind code;
    const char* name;
};

// Indexed by code. "undefined" and "userDefined" are here to be read; they
// are never given back.
constexpr FieldKindName kFieldKindNames[] = {
    {krGEfieldUndefined, "undefined"},
    {krGEfieldUserDefined, "userDefined"},
    {krGEfieldAddChildren, "addChildren"},
    {krGEfieldAmbientIntensity, "ambientIntensity"},
    {krGEfieldAppearance, "appearance"},
    {krGEfieldAttenuation, "attenuation"},
    {krGEfieldAutoOffset, "autoOffset"},
    {krGEfieldAvatarSize, "avatarSize"},
    {krGEfieldAxisOfRotation, "axisOfRotation"},
    {krGEfieldBackUrl, "backUrl"},
    {krGEfieldBboxCenter, "bboxCenter"},
    {krGEfieldBboxSize, "bboxSize"},
    {krGEfieldBeamWidth, "beamWidth"},
    {krGEfieldBeginCap, "beginCap"},
    {krGEfieldBind, "bind"},
    {krGEfieldBindTime, "bindTime"},
    {krGEfieldBottom, "bottom"},
    {krGEfieldBottomRadius, "bottomRadius"},
    {krGEfieldBottomUrl, "bottomUrl"},
    {krGEfieldCcw, "ccw"},
    {krGEfieldCenter, "center"},
    {krGEfieldChildren, "children"},
    {krGEfieldChoice, "choice"},
    {krGEfieldCollide, "collide"},
    {krGEfieldCollideTime, "collideTime"},
    {krGEfieldColor, "color"},
    {krGEfieldColorIndex, "colorIndex"},
    {krGEfieldColorPerVertex, "colorPerVertex"},
    {krGEfieldConvex, "convex"},
    {krGEfieldCoord, "coord"},
    {krGEfieldCoordIndex, "coordIndex"},
    {krGEfieldCreaseAngle, "creaseAngle"},
    {krGEfieldCrossSection, "crossSection"},
    {krGEfieldCutOffAngle, "cutOffAngle"},
    {krGEfieldCycleInterval, "cycleInterval"},
    {krGEfieldCycleTime, "cycleTime"},
    {krGEfieldDescription, "description"},
    {krGEfieldDiffuseColor, "diffuseColor"},
    {krGEfieldDirectOutput, "directOutput"},
    {krGEfieldDirection, "direction"},
    {krGEfieldDiskAngle, "diskAngle"},
    {krGEfieldDuration, "duration"},
    {krGEfieldEmissiveColor, "emissiveColor"},
    {krGEfieldEnabled, "enabled"},
    {krGEfieldEndCap, "endCap"},
    {krGEfieldEnterTime, "enterTime"},
    {krGEfieldExitTime, "exitTime"},
    {krGEfieldFamily, "family"},
    {krGEfieldFieldOfView, "fieldOfView"},
    {krGEfieldFogType, "fogType"},
    {krGEfieldFontStyle, "fontStyle"},
    {krGEfieldFraction, "fraction"},
    {krGEfieldFrontUrl, "frontUrl"},
    {krGEfieldGeometry, "geometry"},
    {krGEfieldGroundAngle, "groundAngle"},
    {krGEfieldGroundColor, "groundColor"},
    {krGEfieldHeadlight, "headlight"},
    {krGEfieldHeight, "height"},
    {krGEfieldHitNormal, "hitNormal"},
    {krGEfieldHitPoint, "hitPoint"},
    {krGEfieldHitTexCoord, "hitTexCoord"},
    {krGEfieldHorizontal, "horizontal"},
    {krGEfieldImage, "image"},
    {krGEfieldInfo, "info"},
    {krGEfieldIntensity, "intensity"},
    {krGEfieldIsActive, "isActive"},
    {krGEfieldIsBound, "isBound"},
    {krGEfieldIsOver, "isOver"},
    {krGEfieldJump, "jump"},
    {krGEfieldJustify, "justify"},
    {krGEfieldKey, "key"},
    {krGEfieldKeyValue, "keyValue"},
    {krGEfieldLanguage, "language"},
    {krGEfieldLeftToRight, "leftToRight"},
    {krGEfieldLeftUrl, "leftUrl"},
    {krGEfieldLength, "length"},
    {krGEfieldLevel, "level"},
    {krGEfieldLocation, "location"},
    {krGEfieldLoop, "loop"},
    {krGEfieldMaterial, "material"},
    {krGEfieldMaxAngle, "maxAngle"},
    {krGEfieldMaxBack, "maxBack"},
    {krGEfieldMaxExtent, "maxExtent"},
    {krGEfieldMaxFront, "maxFront"},
    {krGEfieldMaxPosition, "maxPosition"},
    {krGEfieldMinAngle, "minAngle"},
    {krGEfieldMinBack, "minBack"},
    {krGEfieldMinFront, "minFront"},
    {krGEfieldMinPosition, "minPosition"},
    {krGEfieldMustEvaluate, "mustEvaluate"},
    {krGEfieldNormal, "normal"},
    {krGEfieldNormalIndex, "normalIndex"},
    {krGEfieldNormalPerVertex, "normalPerVertex"},
    {krGEfieldOffset, "offset"},
    {krGEfieldOn, "on"},
    {krGEfieldOrientation, "orientation"},
    {krGEfieldParameter, "parameter"},
    {krGEfieldPitch, "pitch"},
    {krGEfieldPoint, "point"},
    {krGEfieldPosition, "position"},
    {krGEfieldPriority, "priority"},
    {krGEfieldProxy, "proxy"},
    {krGEfieldRadius, "radius"},
    {krGEfieldRange, "range"},
    {krGEfieldRemoveChildren, "removeChildren"},
    {krGEfieldRepeatS, "repeatS"},
    {krGEfieldRepeatT, "repeatT"},
    {krGEfieldRightUrl, "rightUrl"},
    {krGEfieldRotation, "rotation"},
    {krGEfieldScale, "scale"},
    {krGEfieldScaleOrientation, "scaleOrientation"},
    {krGEfieldShininess, "shininess"},
    {krGEfieldSide, "side"},
    {krGEfieldSize, "size"},
    {krGEfieldSkyAngle, "skyAngle"},
    {krGEfieldSkyColor, "skyColor"},
    {krGEfieldSolid, "solid"},
    {krGEfieldSource, "source"},
    {krGEfieldSpacing, "spacing"},
    {krGEfieldSpatialize, "spatialize"},
    {krGEfieldSpecularColor, "specularColor"},
    {krGEfieldSpeed, "speed"},
    {krGEfieldSpine, "spine"},
    {krGEfieldStartTime, "startTime"},
    {krGEfieldStopTime, "stopTime"},
    {krGEfieldString, "string"},
    {krGEfieldStyle, "style"},
    {krGEfieldTexCoord, "texCoord"},
    {krGEfieldTexCoordIndex, "texCoordIndex"},
    {krGEfieldTexture, "texture"},
    {krGEfieldTextureTransform, "textureTransform"},
    {krGEfieldTime, "time"},
    {krGEfieldTitle, "title"},
    {krGEfieldTop, "top"},
    {krGEfieldTopToBottom, "topToBottom"},
    {krGEfieldTopUrl, "topUrl"},
    {krGEfieldTouchTime, "touchTime"},
    {krGEfieldTrackPoint, "trackPoint"},
    {krGEfieldTranslation, "translation"},
    {krGEfieldTransparency, "transparency"},
    {krGEfieldType, "type"},
    {krGEfieldUrl, "url"},
    {krGEfieldValue, "value"},
    {krGEfieldVector, "vector"},
    {krGEfieldVisibilityLimit, "visibilityLimit"},
    {krGEfieldVisibilityRange, "visibilityRange"},
    {krGEfieldWhichChoice, "whichChoice"},
    {krGEfieldXDimension, "xDimension"},
    {krGEfieldXSpacing, "xSpacing"},
    {krGEfieldZDimension, "zDimension"},
    {krGEfieldZSpacing, "zSpacing"},
    {krGEfieldEventName, "eventName"},
    {krGEfieldFieldName, "fieldName"},
    {krGEfieldHitNode, "hitNode"},
    {krGEfieldBindTime_changed, "bindTime_changed"},
    {krGEfieldDuration_changed, "duration_changed"},
    {krGEfieldFraction_changed, "fraction_changed"},
    {krGEfieldHitNormal_changed, "hitNormal_changed"},
    {krGEfieldHitPoint_changed, "hitPoint_changed"},
    {krGEfieldHitTexCoord_changed, "hitTexCoord_changed"},
    {krGEfieldOrientation_changed, "orientation_changed"},
    {krGEfieldPosition_changed, "position_changed"},
    {krGEfieldRotation_changed, "rotation_changed"},
    {krGEfieldTrackPoint_changed, "trackPoint_changed"},
    {krGEfieldTranslation_changed, "translation_changed"},
    {krGEfieldValue_changed, "value_changed"},
    {krGEfieldSet_bind, "set_bind"},
    {krGEfieldSet_colorIndex, "set_colorIndex"},
    {krGEfieldSet_coordIndex, "set_coordIndex"},
    {krGEfieldSet_crossSection, "set_crossSection"},
    {krGEfieldSet_fraction, "set_fraction"},
    {krGEfieldSet_height, "set_height"},
    {krGEfieldSet_normalIndex, "set_normalIndex"},
    {krGEfieldSet_orientation, "set_orientation"},
    {krGEfieldSet_scale, "set_scale"},
    {krGEfieldSet_spine, "set_spine"},
    {krGEfieldSet_texCoordIndex, "set_texCoordIndex"},
    {krGEfieldIS, "IS"},
    {krGEfieldScriptNode, "scriptNode"},
    {krGEfieldTransformNode, "transformNode"},
    {krGEfieldActionObject, "actionObject"},
    {krGEfieldAmbientColor, "ambientColor"},
    {krGEfieldAssignId, "assignId"},
    {krGEfieldAutoPlay, "autoPlay"},
    {krGEfieldBackface, "backface"},
    {krGEfieldCollision, "collision"},
    {krGEfieldComment, "comment"},
    {krGEfieldDate, "date"},
    {krGEfieldDblside, "dblside"},
    {krGEfieldDepth, "depth"},
    {krGEfieldDropOffRate, "dropOffRate"},
    {krGEfieldEventType, "eventType"},
    {krGEfieldFaceType, "faceType"},
    {krGEfieldFarDistance, "farDistance"},
    {krGEfieldFields, "fields"},
    {krGEfieldFilename, "filename"},
    {krGEfieldFocalDistance, "focalDistance"},
    {krGEfieldFunction, "function"},
    {krGEfieldGouraud, "gouraud"},
    {krGEfieldGrasp, "grasp"},
    {krGEfieldHeightAngle, "heightAngle"},
    {krGEfieldJustification, "justification"},
    {krGEfieldLocal, "local"},
    {krGEfieldMap, "map"},
    {krGEfieldMaskFilename, "maskFilename"},
    {krGEfieldMaskImage, "maskImage"},
    {krGEfieldMaterialIndex, "materialIndex"},
    {krGEfieldMatrix, "matrix"},
    {krGEfieldMillisecond, "millisecond"},
    {krGEfieldMobile, "mobile"},
    {krGEfieldName, "name"},
    {krGEfieldNearDistance, "nearDistance"},
    {krGEfieldNumPoints, "numPoints"},
    {krGEfieldOption, "option"},
    {krGEfieldParts, "parts"},
    {krGEfieldProcedure, "procedure"},
    {krGEfieldRenderCulling, "renderCulling"},
    {krGEfieldScaleFactor, "scaleFactor"},
    {krGEfieldScriptType, "scriptType"},
    {krGEfieldShapeType, "shapeType"},
    {krGEfieldSpecularpower, "specularpower"},
    {krGEfieldSprite, "sprite"},
    {krGEfieldStartIndex, "startIndex"},
    {krGEfieldTextureCoordIndex, "textureCoordIndex"},
    {krGEfieldUserData, "userData"},
    {krGEfieldVertexOrdering, "vertexOrdering"},
    {krGEfieldVisible, "visible"},
    {krGEfieldWhichChild, "whichChild"},
    {krGEfieldWidth, "width"},
    {krGEfieldWrapS, "wrapS"},
    {krGEfieldWrapT, "wrapT"},
    {krGEfieldEmptyName, ""},
};

// Checks at compile time that row i carries code i, so indexing by code in the 2Str functions
// lands on the matching row; a row inserted out of order fails the build.
template <typename Row, std::size_t N> constexpr bool isIndexedByCode(const Row (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].code) != i)
            return false;
    return true;
}
// The type table holds row 0 for krGEnoFieldType plus one row per type, hence count + 1, which
// makes every code from 1 to krGEVRMLFieldTypeCount a valid index.
static_assert(std::size(kFieldTypeNames) == krGEVRMLFieldTypeCount + 1 &&
              isIndexedByCode(kFieldTypeNames));
// The kind table has exactly krGEVRMLFieldKindCount rows, so the valid indexes run from 0 to count
// - 1.
static_assert(std::size(kFieldKindNames) == krGEVRMLFieldKindCount &&
              isIndexedByCode(kFieldKindNames));

// Builds a name-to-code map from the table rows first and the aliases second. emplace keeps the
// first entry for a name, so a repeated name keeps the code of its earlier row, and an alias can
// never displace a table name.
template <typename Row>
auto indexByName(std::span<const Row> rows, std::span<const Row> aliases = {}) {
    std::unordered_map<std::string_view, decltype(Row::code)> map;
    // Rows with a null name, such as krGEnoFieldType's, are left out, so no name looks up to that
    // code.
    for (const Row& row : rows)
        if (row.name)
            map.emplace(row.name, row.code);
    // Alias rows are added without the null check, so each of them must carry a name.
    for (const Row& row : aliases)
        map.emplace(row.name, row.code);
    return map;
}

// "undefined" and "userDefined" are keys in the map, so those words come back as their own codes;
// any unknown name also gives krGEfieldUndefined.
KrVRMLFieldKind lookUpKind(const char* name) {
    // Built once on the first call and kept for the life of the process; its keys view the table's
    // string literals, so they stay valid.
    static const auto byName = indexByName<FieldKindName>(kFieldKindNames);
    // The const char* becomes a string_view measured with strlen, so name must be terminated.
    auto found = byName.find(name);
    return found == byName.end() ? krGEfieldUndefined : found->second;
}

// Copies length bytes of name into buf, terminates it and looks it up.
KrVRMLFieldKind lookUpBaseName(const char* name, std::size_t length, char* buf) {
    // memmove rather than memcpy, so buf may overlap name; buf must hold length + 1 bytes.
    std::memmove(buf, name, length);
    // The terminator makes lookUpKind see only the copied base part and not the rest of name.
    buf[length] = '\0';
    return lookUpKind(buf);
}

} // namespace

// Example: "SFLong" finds the alias row and gives krGEsfInt32; an unknown name gives
// krGEnoFieldType.
KrVRMLFieldType krGFstr2VRMLFieldType(const char* name) {
    requireArguments(name != nullptr, "str != NULL");
    static const auto byName = indexByName<FieldTypeName>(kFieldTypeNames, kFieldTypeAliases);
    auto found = byName.find(name);
    return found == byName.end() ? krGEnoFieldType : found->second;
}

const char* krGFVRMLFieldType2Str(int code) {
    // Code 0 and anything past the count give null instead of reading outside the table. Aliases
    // are never returned: krGEsfInt32 gives "SFInt32".
    if (code < 1 || code > krGEVRMLFieldTypeCount)
        return nullptr;
    return kFieldTypeNames[code].name;
}

// Any name in kFieldKindNames matches as it is, including the "_changed" and "set_" forms listed
// there, because no stripping happens here.
KrVRMLFieldKind krGFstr2VRMLFieldKind(const char* name) {
    requireArguments(name != nullptr, "str != NULL");
    return lookUpKind(name);
}

const char* krGFVRMLFieldKind2Str(int kind) {
    // Codes 0 and 1 (undefined and userDefined) give null, so those names can be read but never
    // written back; the highest valid code is the table's final row.
    if (kind < 2 || kind >= krGEVRMLFieldKindCount)
        return nullptr;
    return kFieldKindNames[kind].name;
}

KrVRMLFieldKind krGFfieldName2VRMLFieldKind(int type, const char* name, char* buf) {
    // buf must hold strlen(name) + 1 bytes, which covers every cut made below. For Script and
    // PROTO types buf is left untouched.
    requireArguments(name != nullptr && buf != nullptr, "str != NULL && buf != NULL");
    // Script and PROTO fields are their own declarations, known by their own names.
    if (type == krGEScript || type == krGEPROTO)
        return krGEfieldUserDefined;

    // Measured once on the whole name; the cuts below take their lengths from this value and the
    // underscore's offset.
    const std::size_t length = std::strlen(name);
    // Only the first underscore is examined; later underscores never decide which cut is made.
    const char* underscore = std::strchr(name, '_');
    // A name with no underscore, such as "translation", is looked up whole.
    if (!underscore)
        return lookUpBaseName(name, length, buf);
    // strncmp over 8 bytes checks only that the text from the underscore begins with "_changed".
    // Example: in "translation_changed" the underscore is at offset 11, so the 11 bytes
    // "translation" are copied and krGEfieldTranslation comes back. In the same way
    // "bindTime_changed" gives krGEfieldBindTime, not the _changed row.
    if (std::strncmp(underscore, "_changed", 8) == 0)
        return lookUpBaseName(name, static_cast<std::size_t>(underscore - name), buf);
    // Example: in "set_scale" the first underscore is at 3 and "_scale" is not "_changed"; base is
    // name + 4 and its length is 9 - 4 = 5, so "scale" gives krGEfieldScale. Because only the
    // first underscore counts, "set_bindTime_changed" keeps its suffix and gives
    // krGEfieldBindTime_changed.
    if (std::strncmp(name, "set_", 4) == 0) {
        const char* base = underscore + 1;
        return lookUpBaseName(base, length - static_cast<std::size_t>(base - name), buf);
    }
    // Any other name with an underscore is looked up whole and gives its own row's code or, when
    // unknown, krGEfieldUndefined.
    return lookUpBaseName(name, length, buf);
}
