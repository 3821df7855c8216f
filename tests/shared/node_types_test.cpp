/*
 * Checks the table that links node type codes to enumerators and names. Names convert to codes and
 * back, VRML 1.0 alias names read as the matching VRML 2.0 code, and unnamed codes and inexact
 * names give null or the unknown type. Only ten codes count as geometry. Header version and
 * encoding words map to a version code and a display name, and null string arguments are expected
 * to end the process with an assertion message.
 */
#include "base/node_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// One table row. The enumerator is compared with the plain integer, so a renumbered enumerator
// fails the test, and the name must come back exactly.
struct NodeTypeCase {
    KrVRMLType enumerator;
    int code;
    const char* name;
};

// Every code that names a node, with its enumerator and its one name given back.
const NodeTypeCase kNamedNodeTypes[] = {
    {krGEAmbientSound, 1, "AmbientSound"},
    {krGEAsciiText, 2, "AsciiText"},
    {krGEAttributes, 3, "Attributes"},
    {krGECalendarTask, 4, "CalendarTask"},
    {krGECube, 5, "Cube"},
    {krGEEventHandler, 6, "EventHandler"},
    {krGEInfo, 7, "Info"},
    {krGEMaterialBinding, 8, "MaterialBinding"},
    {krGEMatrixTransform, 9, "MatrixTransform"},
    {krGEMovie2, 10, "Movie2"},
    {krGENormalBinding, 11, "NormalBinding"},
    {krGEOrthographicCamera, 12, "OrthographicCamera"},
    {krGEPeriodicTask, 13, "PeriodicTask"},
    {krGEPerspectiveCamera, 14, "PerspectiveCamera"},
    {krGERotation, 15, "Rotation"},
    {krGEScale, 16, "Scale"},
    {krGESeparator, 17, "Separator"},
    {krGEShapeHints, 18, "ShapeHints"},
    {krGESporadicTask, 19, "SporadicTask"},
    {krGETexture2, 20, "Texture2"},
    {krGETransformSeparator, 21, "TransformSeparator"},
    {krGETranslation, 22, "Translation"},
    {krGETransparentTexture2, 23, "TransparentTexture2"},
    {krGEKinJoint, 24, "KinJoint"},
    {krGEAppearance, 25, "Appearance"},
    {krGEAudioClip, 26, "AudioClip"},
    {krGEBackground, 27, "Background"},
    {krGEBillboard, 28, "Billboard"},
    {krGEBox, 29, "Box"},
    {krGECollision, 30, "Collision"},
    {krGEColor, 31, "Color"},
    {krGEColorInterpolator, 32, "ColorInterpolator"},
    {krGECone, 33, "Cone"},
    {krGECoordinate, 34, "Coordinate"},
    {krGECoordinateInterpolator, 35, "CoordinateInterpolator"},
    {krGECylinder, 36, "Cylinder"},
    {krGECylinderSensor, 37, "CylinderSensor"},
    {krGEDirectionalLight, 38, "DirectionalLight"},
    {krGEElevationGrid, 40, "ElevationGrid"},
    {krGEExtrusion, 41, "Extrusion"},
    {krGEFog, 42, "Fog"},
    {krGEFontStyle, 43, "FontStyle"},
    {krGEGroup, 44, "Group"},
    {krGEImageTexture, 45, "ImageTexture"},
    {krGEIndexedFaceSet, 46, "IndexedFaceSet"},
    {krGEIndexedLineSet, 47, "IndexedLineSet"},
    {krGELOD, 48, "LOD"},
    {krGEMaterial, 49, "Material"},
    {krGEMovieTexture, 50, "MovieTexture"},
    {krGENavigationInfo, 51, "NavigationInfo"},
    {krGENormal, 52, "Normal"},
    {krGENormalInterpolator, 53, "NormalInterpolator"},
    {krGEOrientationInterpolator, 54, "OrientationInterpolator"},
    {krGEPixelTexture, 55, "PixelTexture"},
    {krGEPlaneSensor, 56, "PlaneSensor"},
    {krGEPointLight, 57, "PointLight"},
    {krGEPointSet, 58, "PointSet"},
    {krGEPositionInterpolator, 59, "PositionInterpolator"},
    {krGEProximitySensor, 60, "ProximitySensor"},
    {krGEScalarInterpolator, 61, "ScalarInterpolator"},
    {krGEScript, 62, "Script"},
    {krGEShape, 63, "Shape"},
    {krGESound, 64, "Sound"},
    {krGESphere, 65, "Sphere"},
    {krGESphereSensor, 66, "SphereSensor"},
    {krGESpotLight, 67, "SpotLight"},
    {krGESwitch, 68, "Switch"},
    {krGEText, 69, "Text"},
    {krGETextureTransform, 70, "TextureTransform"},
    {krGETextureCoordinate, 71, "TextureCoordinate"},
    {krGETimeSensor, 72, "TimeSensor"},
    {krGETouchSensor, 73, "TouchSensor"},
    {krGETransform, 74, "Transform"},
    {krGEViewpoint, 75, "Viewpoint"},
    {krGEVisibilitySensor, 76, "VisibilitySensor"},
    {krGEWorldInfo, 77, "WorldInfo"},
    {krGEAnchor, 78, "Anchor"},
    {krGEInline, 79, "Inline"},
    {krGEPROTO, 80, "PROTO"},
    {krGEEXTERNPROTO, 81, "EXTERNPROTO"},
    {krGEKavo_BindSharedNode, 82, "Kavo_BindSharedNode"},
    {krGEKavo_Appearance, 84, "Kavo_Appearance"},
    {krGESpinGroup, 85, "SpinGroup"},
};

// For each row the enumerator must equal its code, and the code must give a non-null name equal to
// the row's. That name must then give the same code back. The ASSERT_NE stops the test before
// EXPECT_STREQ could read a null, and SCOPED_TRACE puts the node name into any failure.
TEST(NodeTypes, EveryNamedCodeConvertsToItsNameAndBack) {
    for (const NodeTypeCase& c : kNamedNodeTypes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.enumerator, c.code);
        ASSERT_NE(krVRMLType2Str(c.code), nullptr);
        EXPECT_STREQ(krVRMLType2Str(c.code), c.name);
        EXPECT_EQ(krStr2VRMLType(c.name), c.code);
    }
}

// The codes probe both ends and the gaps of the table: -1 and 0 below the first, 39 and 83 between
// named codes, 86 just past the last, and 1000 far out. Code 83 belongs to the route statement
// enumerator, which has no node name.
TEST(NodeTypes, CodesWithoutANameGiveNull) {
    for (int code : {-1, 0, 39, 83, 86, 1000})
        EXPECT_EQ(krVRMLType2Str(code), nullptr) << code;
    EXPECT_EQ(krGERouteStatement, 83);
}

// The alias gives the VRML 2.0 code, but that code converts back to the VRML 2.0 name, so a round
// trip renames it. For example, "WWWAnchor" gives 78, and 78 gives "Anchor".
TEST(NodeTypes, VrmlOneAliasesReadAsTheVrmlTwoCodeAndAreNeverGivenBack) {
    const struct {
        const char* alias;
        int code;
        const char* nameGivenBack;
    } cases[] = {
        {"Coordinate3", 34, "Coordinate"},
        {"Texture2Transform", 70, "TextureTransform"},
        {"TextureCoordinate2", 71, "TextureCoordinate"},
        {"WWWAnchor", 78, "Anchor"},
        {"WWWInline", 79, "Inline"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(krStr2VRMLType(c.alias), c.code) << c.alias;
        EXPECT_STREQ(krVRMLType2Str(c.code), c.nameGivenBack);
    }
}

// Lookup is exact. A different case, a leading or trailing blank, the empty string, "ROUTE", and
// names one letter short or long all give the unknown type.
TEST(NodeTypes, OnlyExactNamesAreKnown) {
    for (const char* name : {"cone", "CONE", "Cone ", " Cone", "", "ROUTE", "Coordinate4",
                             "KinJoin", "SpinGroups", "Scripts"})
        EXPECT_EQ(krStr2VRMLType(name), krGEUnknownType) << '"' << name << '"';
}

// Sweeps every code from -1 to 86. Only Box, Cone, Cylinder, ElevationGrid, Extrusion,
// IndexedFaceSet, IndexedLineSet, PointSet, Sphere and Text give 1; VRML 1.0 shapes such as Cube
// (5) give 0.
TEST(NodeTypes, OnlyVrmlTwoGeometryNodesAreGeometry) {
    const int geometry[] = {29, 33, 36, 40, 41, 46, 47, 58, 65, 69};
    for (int code = -1; code <= 86; ++code) {
        const bool expected =
            std::find(std::begin(geometry), std::end(geometry), code) != std::end(geometry);
        // The result is compared as an int, so any true value other than 1 fails.
        EXPECT_EQ(krGFisGeometory(code), expected ? 1 : 0) << code;
    }
}

// Both words decide the version. "2.0" with "utf8" is Moving Worlds, while "1.0", "1.1" and "2.0"
// with "ascii" are their VRML versions. Any other pair, including "ASCII" in capitals and empty
// words, is unknown and prints as "VRML ?.?".
TEST(NodeTypes, FileVersionsFromHeaderWords) {
    const struct {
        const char* version;
        const char* encoding;
        KrVRMLVersionType code;
        const char* name;
    } cases[] = {
        {"2.0", "utf8", krGEversionMovingWorlds, "Moving Worlds"},
        {"1.0", "ascii", krGEversionVRML10, "VRML 1.0"},
        {"1.1", "ascii", krGEversionVRML11, "VRML 1.1"},
        {"2.0", "ascii", krGEversionVRML20, "VRML 2.0"},
        {"1.0", "utf8", krGEversionUnknown, "VRML ?.?"},
        {"1.1", "utf8", krGEversionUnknown, "VRML ?.?"},
        {"2.0", "ASCII", krGEversionUnknown, "VRML ?.?"},
        {"3.0", "ascii", krGEversionUnknown, "VRML ?.?"},
        {"", "", krGEversionUnknown, "VRML ?.?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.encoding);
        EXPECT_EQ(krGFstr2VRMLVersionType(c.version, c.encoding), c.code);
        EXPECT_STREQ(krGFVRMLVersionType2Str(c.code), c.name);
    }
    // Fixes the enumeration's numbering at VRML 1.0 = 2; codes outside it on either side print as
    // unknown.
    EXPECT_EQ(krGEversionVRML10, 2);
    for (int code : {-1, 5, 100})
        EXPECT_STREQ(krGFVRMLVersionType2Str(code), "VRML ?.?");
}

// A null name, version or encoding ends the process, and EXPECT_DEATH matches the failed condition
// printed on stderr.
TEST(NodeTypesDeathTest, NullArgumentsStopTheProcess) {
    EXPECT_DEATH(krStr2VRMLType(nullptr), "str != NULL");
    EXPECT_DEATH(krGFstr2VRMLVersionType(nullptr, "ascii"), "no != NULL && str != NULL");
    EXPECT_DEATH(krGFstr2VRMLVersionType("1.0", nullptr), "no != NULL && str != NULL");
}

} // namespace
