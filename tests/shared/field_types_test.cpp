/*
 * Tests the tables that convert field data types and field kinds to and from their names. Each
 * case row pairs an enumerator with the number it must equal and the name it must give and accept,
 * so the enum numbering is checked as well as the text. Names must match exactly, with case and
 * spaces counted. An unknown name gives krGEnoFieldType or krGEfieldUndefined, and an unknown code
 * gives null. krGFfieldName2VRMLFieldKind maps set_ and _changed event names back to their base
 * field, writes that base name into the caller's buffer, and stops the process on null arguments.
 */
#include "base/field_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/node_types.h"

namespace {

// The enumerator is compared with code, so a change in the enum's numbering fails the test even if
// the name tables still agree.
struct CodeCase {
    int enumerator;
    int code;
    const char* name;
};

// Codes run from 1 to 24 without gaps. Image, enum, matrix and bitmask appear only in SF form.
const CodeCase kFieldTypes[] = {
    {krGEsfBool, 1, "SFBool"},          {krGEmfBool, 2, "MFBool"},
    {krGEsfColor, 3, "SFColor"},        {krGEmfColor, 4, "MFColor"},
    {krGEsfFloat, 5, "SFFloat"},        {krGEmfFloat, 6, "MFFloat"},
    {krGEsfInt32, 7, "SFInt32"},        {krGEmfInt32, 8, "MFInt32"},
    {krGEsfNode, 9, "SFNode"},          {krGEmfNode, 10, "MFNode"},
    {krGEsfRotation, 11, "SFRotation"}, {krGEmfRotation, 12, "MFRotation"},
    {krGEsfString, 13, "SFString"},     {krGEmfString, 14, "MFString"},
    {krGEsfTime, 15, "SFTime"},         {krGEmfTime, 16, "MFTime"},
    {krGEsfVec2f, 17, "SFVec2f"},       {krGEmfVec2f, 18, "MFVec2f"},
    {krGEsfVec3f, 19, "SFVec3f"},       {krGEmfVec3f, 20, "MFVec3f"},
    {krGEsfImage, 21, "SFImage"},       {krGEsfEnum, 22, "SFEnum"},
    {krGEsfMatrix, 23, "SFMatrix"},     {krGEsfBitMask, 24, "SFBitMask"},
};

// Each row must round-trip: the enumerator equals the code, the code gives the name, and the name
// gives the code back.
TEST(FieldTypes, EveryDataTypeConvertsToItsNameAndBack) {
    for (const CodeCase& c : kFieldTypes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.enumerator, c.code);
        EXPECT_STREQ(krGFVRMLFieldType2Str(c.code), c.name);
        EXPECT_EQ(krGFstr2VRMLFieldType(c.name), c.code);
    }
}

// The Long names are read as 7 and 8, but 7 and 8 print as the Int32 names, so name to code is not
// one-to-one.
TEST(FieldTypes, LongNamesReadAsInt32AndAreNeverGivenBack) {
    EXPECT_EQ(krGFstr2VRMLFieldType("SFLong"), 7);
    EXPECT_EQ(krGFstr2VRMLFieldType("MFLong"), 8);
    EXPECT_STREQ(krGFVRMLFieldType2Str(7), "SFInt32");
    EXPECT_STREQ(krGFVRMLFieldType2Str(8), "MFInt32");
}

// "MFImage" is unknown because only SFImage exists. "SFLongs" and "Long" show that the Long names
// match only whole. 0 and 25 sit just outside the valid range 1 to 24.
TEST(FieldTypes, UnknownNamesAndCodes) {
    for (const char* name : {"sfstring", "SFSTRING", "SFString ", "", "MFImage", "SFLongs", "Long"})
        EXPECT_EQ(krGFstr2VRMLFieldType(name), krGEnoFieldType) << '"' << name << '"';
    for (int code : {-1, 0, 25, 1000})
        EXPECT_EQ(krGFVRMLFieldType2Str(code), nullptr) << code;
}

// Kinds 2 to 231, each with its enumerator and name.
const CodeCase kFieldKinds[] = {
    {krGEfieldAddChildren, 2, "addChildren"},
    {krGEfieldAmbientIntensity, 3, "ambientIntensity"},
    {krGEfieldAppearance, 4, "appearance"},
    {krGEfieldAttenuation, 5, "attenuation"},
    {krGEfieldAutoOffset, 6, "autoOffset"},
    {krGEfieldAvatarSize, 7, "avatarSize"},
    {krGEfieldAxisOfRotation, 8, "axisOfRotation"},
    {krGEfieldBackUrl, 9, "backUrl"},
    {krGEfieldBboxCenter, 10, "bboxCenter"},
    {krGEfieldBboxSize, 11, "bboxSize"},
    {krGEfieldBeamWidth, 12, "beamWidth"},
    {krGEfieldBeginCap, 13, "beginCap"},
    {krGEfieldBind, 14, "bind"},
    {krGEfieldBindTime, 15, "bindTime"},
    {krGEfieldBottom, 16, "bottom"},
    {krGEfieldBottomRadius, 17, "bottomRadius"},
    {krGEfieldBottomUrl, 18, "bottomUrl"},
    {krGEfieldCcw, 19, "ccw"},
    {krGEfieldCenter, 20, "center"},
    {krGEfieldChildren, 21, "children"},
    {krGEfieldChoice, 22, "choice"},
    {krGEfieldCollide, 23, "collide"},
    {krGEfieldCollideTime, 24, "collideTime"},
    {krGEfieldColor, 25, "color"},
    {krGEfieldColorIndex, 26, "colorIndex"},
    {krGEfieldColorPerVertex, 27, "colorPerVertex"},
    {krGEfieldConvex, 28, "convex"},
    {krGEfieldCoord, 29, "coord"},
    {krGEfieldCoordIndex, 30, "coordIndex"},
    {krGEfieldCreaseAngle, 31, "creaseAngle"},
    {krGEfieldCrossSection, 32, "crossSection"},
    {krGEfieldCutOffAngle, 33, "cutOffAngle"},
    {krGEfieldCycleInterval, 34, "cycleInterval"},
    {krGEfieldCycleTime, 35, "cycleTime"},
    {krGEfieldDescription, 36, "description"},
    {krGEfieldDiffuseColor, 37, "diffuseColor"},
    {krGEfieldDirectOutput, 38, "directOutput"},
    {krGEfieldDirection, 39, "direction"},
    {krGEfieldDiskAngle, 40, "diskAngle"},
    {krGEfieldDuration, 41, "duration"},
    {krGEfieldEmissiveColor, 42, "emissiveColor"},
    {krGEfieldEnabled, 43, "enabled"},
    {krGEfieldEndCap, 44, "endCap"},
    {krGEfieldEnterTime, 45, "enterTime"},
    {krGEfieldExitTime, 46, "exitTime"},
    {krGEfieldFamily, 47, "family"},
    {krGEfieldFieldOfView, 48, "fieldOfView"},
    {krGEfieldFogType, 49, "fogType"},
    {krGEfieldFontStyle, 50, "fontStyle"},
    {krGEfieldFraction, 51, "fraction"},
    {krGEfieldFrontUrl, 52, "frontUrl"},
    {krGEfieldGeometry, 53, "geometry"},
    {krGEfieldGroundAngle, 54, "groundAngle"},
    {krGEfieldGroundColor, 55, "groundColor"},
    {krGEfieldHeadlight, 56, "headlight"},
    {krGEfieldHeight, 57, "height"},
    {krGEfieldHitNormal, 58, "hitNormal"},
    {krGEfieldHitPoint, 59, "hitPoint"},
    {krGEfieldHitTexCoord, 60, "hitTexCoord"},
    {krGEfieldHorizontal, 61, "horizontal"},
    {krGEfieldImage, 62, "image"},
    {krGEfieldInfo, 63, "info"},
    {krGEfieldIntensity, 64, "intensity"},
    {krGEfieldIsActive, 65, "isActive"},
    {krGEfieldIsBound, 66, "isBound"},
    {krGEfieldIsOver, 67, "isOver"},
    {krGEfieldJump, 68, "jump"},
    {krGEfieldJustify, 69, "justify"},
    {krGEfieldKey, 70, "key"},
    {krGEfieldKeyValue, 71, "keyValue"},
    {krGEfieldLanguage, 72, "language"},
    {krGEfieldLeftToRight, 73, "leftToRight"},
    {krGEfieldLeftUrl, 74, "leftUrl"},
    {krGEfieldLength, 75, "length"},
    {krGEfieldLevel, 76, "level"},
    {krGEfieldLocation, 77, "location"},
    {krGEfieldLoop, 78, "loop"},
    {krGEfieldMaterial, 79, "material"},
    {krGEfieldMaxAngle, 80, "maxAngle"},
    {krGEfieldMaxBack, 81, "maxBack"},
    {krGEfieldMaxExtent, 82, "maxExtent"},
    {krGEfieldMaxFront, 83, "maxFront"},
    {krGEfieldMaxPosition, 84, "maxPosition"},
    {krGEfieldMinAngle, 85, "minAngle"},
    {krGEfieldMinBack, 86, "minBack"},
    {krGEfieldMinFront, 87, "minFront"},
    {krGEfieldMinPosition, 88, "minPosition"},
    {krGEfieldMustEvaluate, 89, "mustEvaluate"},
    {krGEfieldNormal, 90, "normal"},
    {krGEfieldNormalIndex, 91, "normalIndex"},
    {krGEfieldNormalPerVertex, 92, "normalPerVertex"},
    {krGEfieldOffset, 93, "offset"},
    {krGEfieldOn, 94, "on"},
    {krGEfieldOrientation, 95, "orientation"},
    {krGEfieldParameter, 96, "parameter"},
    {krGEfieldPitch, 97, "pitch"},
    {krGEfieldPoint, 98, "point"},
    {krGEfieldPosition, 99, "position"},
    {krGEfieldPriority, 100, "priority"},
    {krGEfieldProxy, 101, "proxy"},
    {krGEfieldRadius, 102, "radius"},
    {krGEfieldRange, 103, "range"},
    {krGEfieldRemoveChildren, 104, "removeChildren"},
    {krGEfieldRepeatS, 105, "repeatS"},
    {krGEfieldRepeatT, 106, "repeatT"},
    {krGEfieldRightUrl, 107, "rightUrl"},
    {krGEfieldRotation, 108, "rotation"},
    {krGEfieldScale, 109, "scale"},
    {krGEfieldScaleOrientation, 110, "scaleOrientation"},
    {krGEfieldShininess, 111, "shininess"},
    {krGEfieldSide, 112, "side"},
    {krGEfieldSize, 113, "size"},
    {krGEfieldSkyAngle, 114, "skyAngle"},
    {krGEfieldSkyColor, 115, "skyColor"},
    {krGEfieldSolid, 116, "solid"},
    {krGEfieldSource, 117, "source"},
    {krGEfieldSpacing, 118, "spacing"},
    {krGEfieldSpatialize, 119, "spatialize"},
    {krGEfieldSpecularColor, 120, "specularColor"},
    {krGEfieldSpeed, 121, "speed"},
    {krGEfieldSpine, 122, "spine"},
    {krGEfieldStartTime, 123, "startTime"},
    {krGEfieldStopTime, 124, "stopTime"},
    {krGEfieldString, 125, "string"},
    {krGEfieldStyle, 126, "style"},
    {krGEfieldTexCoord, 127, "texCoord"},
    {krGEfieldTexCoordIndex, 128, "texCoordIndex"},
    {krGEfieldTexture, 129, "texture"},
    {krGEfieldTextureTransform, 130, "textureTransform"},
    {krGEfieldTime, 131, "time"},
    {krGEfieldTitle, 132, "title"},
    {krGEfieldTop, 133, "top"},
    {krGEfieldTopToBottom, 134, "topToBottom"},
    {krGEfieldTopUrl, 135, "topUrl"},
    {krGEfieldTouchTime, 136, "touchTime"},
    {krGEfieldTrackPoint, 137, "trackPoint"},
    {krGEfieldTranslation, 138, "translation"},
    {krGEfieldTransparency, 139, "transparency"},
    {krGEfieldType, 140, "type"},
    {krGEfieldUrl, 141, "url"},
    {krGEfieldValue, 142, "value"},
    {krGEfieldVector, 143, "vector"},
    {krGEfieldVisibilityLimit, 144, "visibilityLimit"},
    {krGEfieldVisibilityRange, 145, "visibilityRange"},
    {krGEfieldWhichChoice, 146, "whichChoice"},
    {krGEfieldXDimension, 147, "xDimension"},
    {krGEfieldXSpacing, 148, "xSpacing"},
    {krGEfieldZDimension, 149, "zDimension"},
    {krGEfieldZSpacing, 150, "zSpacing"},
    {krGEfieldEventName, 151, "eventName"},
    {krGEfieldFieldName, 152, "fieldName"},
    {krGEfieldHitNode, 153, "hitNode"},
    {krGEfieldBindTime_changed, 154, "bindTime_changed"},
    {krGEfieldDuration_changed, 155, "duration_changed"},
    {krGEfieldFraction_changed, 156, "fraction_changed"},
    {krGEfieldHitNormal_changed, 157, "hitNormal_changed"},
    {krGEfieldHitPoint_changed, 158, "hitPoint_changed"},
    {krGEfieldHitTexCoord_changed, 159, "hitTexCoord_changed"},
    {krGEfieldOrientation_changed, 160, "orientation_changed"},
    {krGEfieldPosition_changed, 161, "position_changed"},
    {krGEfieldRotation_changed, 162, "rotation_changed"},
    {krGEfieldTrackPoint_changed, 163, "trackPoint_changed"},
    {krGEfieldTranslation_changed, 164, "translation_changed"},
    {krGEfieldValue_changed, 165, "value_changed"},
    {krGEfieldSet_bind, 166, "set_bind"},
    {krGEfieldSet_colorIndex, 167, "set_colorIndex"},
    {krGEfieldSet_coordIndex, 168, "set_coordIndex"},
    {krGEfieldSet_crossSection, 169, "set_crossSection"},
    {krGEfieldSet_fraction, 170, "set_fraction"},
    {krGEfieldSet_height, 171, "set_height"},
    {krGEfieldSet_normalIndex, 172, "set_normalIndex"},
    {krGEfieldSet_orientation, 173, "set_orientation"},
    {krGEfieldSet_scale, 174, "set_scale"},
    {krGEfieldSet_spine, 175, "set_spine"},
    {krGEfieldSet_texCoordIndex, 176, "set_texCoordIndex"},
    {krGEfieldIS, 177, "IS"},
    {krGEfieldScriptNode, 178, "scriptNode"},
    {krGEfieldTransformNode, 179, "transformNode"},
    {krGEfieldActionObject, 180, "actionObject"},
    {krGEfieldAmbientColor, 181, "ambientColor"},
    {krGEfieldAssignId, 182, "assignId"},
    {krGEfieldAutoPlay, 183, "autoPlay"},
    {krGEfieldBackface, 184, "backface"},
    {krGEfieldCollision, 185, "collision"},
    {krGEfieldComment, 186, "comment"},
    {krGEfieldDate, 187, "date"},
    {krGEfieldDblside, 188, "dblside"},
    {krGEfieldDepth, 189, "depth"},
    {krGEfieldDropOffRate, 190, "dropOffRate"},
    {krGEfieldEventType, 191, "eventType"},
    {krGEfieldFaceType, 192, "faceType"},
    {krGEfieldFarDistance, 193, "farDistance"},
    {krGEfieldFields, 194, "fields"},
    {krGEfieldFilename, 195, "filename"},
    {krGEfieldFocalDistance, 196, "focalDistance"},
    {krGEfieldFunction, 197, "function"},
    {krGEfieldGouraud, 198, "gouraud"},
    {krGEfieldGrasp, 199, "grasp"},
    {krGEfieldHeightAngle, 200, "heightAngle"},
    {krGEfieldJustification, 201, "justification"},
    {krGEfieldLocal, 202, "local"},
    {krGEfieldMap, 203, "map"},
    {krGEfieldMaskFilename, 204, "maskFilename"},
    {krGEfieldMaskImage, 205, "maskImage"},
    {krGEfieldMaterialIndex, 206, "materialIndex"},
    {krGEfieldMatrix, 207, "matrix"},
    {krGEfieldMillisecond, 208, "millisecond"},
    {krGEfieldMobile, 209, "mobile"},
    {krGEfieldName, 210, "name"},
    {krGEfieldNearDistance, 211, "nearDistance"},
    {krGEfieldNumPoints, 212, "numPoints"},
    {krGEfieldOption, 213, "option"},
    {krGEfieldParts, 214, "parts"},
    {krGEfieldProcedure, 215, "procedure"},
    {krGEfieldRenderCulling, 216, "renderCulling"},
    {krGEfieldScaleFactor, 217, "scaleFactor"},
    {krGEfieldScriptType, 218, "scriptType"},
    {krGEfieldShapeType, 219, "shapeType"},
    {krGEfieldSpecularpower, 220, "specularpower"},
    {krGEfieldSprite, 221, "sprite"},
    {krGEfieldStartIndex, 222, "startIndex"},
    {krGEfieldTextureCoordIndex, 223, "textureCoordIndex"},
    {krGEfieldUserData, 224, "userData"},
    {krGEfieldVertexOrdering, 225, "vertexOrdering"},
    {krGEfieldVisible, 226, "visible"},
    {krGEfieldWhichChild, 227, "whichChild"},
    {krGEfieldWidth, 228, "width"},
    {krGEfieldWrapS, 229, "wrapS"},
    {krGEfieldWrapT, 230, "wrapT"},
    {krGEfieldEmptyName, 231, ""},
};

// ASSERT_NE comes before STREQ so that a missing name stops the loop instead of comparing a null
// pointer. The last row shows that the empty name reads as 231.
TEST(FieldKinds, EveryKindConvertsToItsNameAndBack) {
    for (const CodeCase& c : kFieldKinds) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.enumerator, c.code);
        ASSERT_NE(krGFVRMLFieldKind2Str(c.code), nullptr);
        EXPECT_STREQ(krGFVRMLFieldKind2Str(c.code), c.name);
        EXPECT_EQ(krGFstr2VRMLFieldKind(c.name), c.code);
    }
}

// 0 and 1 are read from their names, but like -1, 232 and 1000 they have no name to give back.
TEST(FieldKinds, UndefinedAndUserDefinedAreReadButNeverGivenBack) {
    EXPECT_EQ(krGFstr2VRMLFieldKind("undefined"), krGEfieldUndefined);
    EXPECT_EQ(krGFstr2VRMLFieldKind("userDefined"), krGEfieldUserDefined);
    EXPECT_EQ(krGEfieldUndefined, 0);
    EXPECT_EQ(krGEfieldUserDefined, 1);
    for (int kind : {-1, 0, 1, 232, 1000})
        EXPECT_EQ(krGFVRMLFieldKind2Str(kind), nullptr) << kind;
}

// "specularPower" fails because the table spells it "specularpower", and "is" fails because the
// entry is "IS". A bare "_changed", or one after an unknown base, is not known either.
TEST(FieldKinds, OnlyExactNamesAreKnown) {
    for (const char* name : {"specularPower", "Translation", "translation ", "is", "SET_BIND",
                             "userdefined", "_changed", "x_changed"})
        EXPECT_EQ(krGFstr2VRMLFieldKind(name), krGEfieldUndefined) << '"' << name << '"';
}

// Node type, event name given, kind expected, and base name expected in the buffer.
struct EventNameCase {
    int nodeType;
    const char* name;
    int kind;
    const char* baseName;
};

// The rows trace the mapping. "set_translation" and "translation_changed" both become
// "translation", kind 138. With set_ removed, "set_x_changed" keeps "x_changed" and gives 0.
// "reset_scale" is left whole. "set_" and "" leave an empty name, which is 231. An unknown node
// type still converts.
TEST(FieldKinds, EventNamesAreBroughtBackToTheirField) {
    const EventNameCase cases[] = {
        {krGEViewpoint, "set_bind", 14, "bind"},
        {krGEViewpoint, "isBound", 66, "isBound"},
        {krGETransform, "set_translation", 138, "translation"},
        {krGETransform, "translation_changed", 138, "translation"},
        // Only the eight characters of "_changed" are compared.
        {krGETransform, "translation_changedX", 138, "translation"},
        {krGETransform, "set_x_changed", 0, "x_changed"},
        {krGEScalarInterpolator, "value_changed", 142, "value"},
        {krGETimeSensor, "bindTime_changed", 15, "bindTime"},
        {krGETransform, "scale", 109, "scale"},
        {krGETransform, "unknown", 0, "unknown"},
        {krGETransform, "a_b", 0, "a_b"},
        {krGETransform, "reset_scale", 0, "reset_scale"},
        {krGETransform, "set_", 231, ""},
        {krGETransform, "", 231, ""},
        {krGEUnknownType, "set_fraction", 51, "fraction"},
    };
    for (const EventNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[64];
        // Filling the buffer with '#' makes STREQ fail unless the function writes a terminated
        // string, since no zero byte is left to stop at.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(krGFfieldName2VRMLFieldKind(c.nodeType, c.name, buf), c.kind);
        EXPECT_STREQ(buf, c.baseName);
    }
}

// The plain lookup keeps full event names at their own kinds, 166 and 164, while the field-name
// conversion maps them to 14 and 138.
TEST(FieldKinds, FullEventNamesKeepTheirOwnKind) {
    EXPECT_EQ(krGFstr2VRMLFieldKind("set_bind"), 166);
    EXPECT_EQ(krGFstr2VRMLFieldKind("translation_changed"), 164);
}

// For Script and PROTO nodes, every name is user-defined and the buffer is not written. An 8-byte
// buffer holding "keep" shows that.
TEST(FieldKinds, ScriptAndProtoFieldsAreUserDefinedAndLeaveTheBufferAlone) {
    for (int nodeType : {krGEScript, krGEPROTO}) {
        char buf[8] = "keep";
        EXPECT_EQ(krGFfieldName2VRMLFieldKind(nodeType, "set_translation", buf),
                  krGEfieldUserDefined);
        EXPECT_STREQ(buf, "keep");
    }
}

// Each call runs in a child process. The pattern is matched as a regular expression against what
// it prints as it ends, here the failed condition's text.
TEST(FieldKindsDeathTest, NullArgumentsStopTheProcess) {
    char buf[8];
    EXPECT_DEATH(krGFstr2VRMLFieldType(nullptr), "str != NULL");
    EXPECT_DEATH(krGFstr2VRMLFieldKind(nullptr), "str != NULL");
    EXPECT_DEATH(krGFfieldName2VRMLFieldKind(krGETransform, nullptr, buf),
                 "str != NULL && buf != NULL");
    EXPECT_DEATH(krGFfieldName2VRMLFieldKind(krGETransform, "scale", nullptr),
                 "str != NULL && buf != NULL");
}

} // namespace
