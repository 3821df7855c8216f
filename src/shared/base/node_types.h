// The node type codes shared by the parser, the scene library and the writer,
// the version codes of the files a node can come from, and the DEF/USE marks
// the parser leaves for the writer.
#pragma once

typedef enum _KrVRMLType {
    krGEUnknownType = 0,
    // VRML 1.0 names that VRML 2.0 lacks, and the dialect's extension nodes.
    // A VRML 1.0 node whose name VRML 2.0 also has takes the VRML 2.0 code.
    krGEAmbientSound = 1,
    krGEAsciiText = 2,
    krGEAttributes = 3,
    krGECalendarTask = 4,
    krGECube = 5,
    krGEEventHandler = 6,
    krGEInfo = 7,
    krGEMaterialBinding = 8,
    krGEMatrixTransform = 9,
    krGEMovie2 = 10,
    krGENormalBinding = 11,
    krGEOrthographicCamera = 12,
    krGEPeriodicTask = 13,
    krGEPerspectiveCamera = 14,
    krGERotation = 15,
    krGEScale = 16,
    krGESeparator = 17,
    krGEShapeHints = 18,
    krGESporadicTask = 19,
    krGETexture2 = 20,
    krGETransformSeparator = 21,
    krGETranslation = 22,
    krGETransparentTexture2 = 23,
    krGEKinJoint = 24,
    // VRML 2.0 nodes in alphabetical order.
    krGEAppearance = 25,
    krGEAudioClip = 26,
    krGEBackground = 27,
    krGEBillboard = 28,
    krGEBox = 29,
    krGECollision = 30,
    krGEColor = 31,
    krGEColorInterpolator = 32,
    krGECone = 33,
    krGECoordinate = 34,
    krGECoordinateInterpolator = 35,
    krGECylinder = 36,
    krGECylinderSensor = 37,
    krGEDirectionalLight = 38,
    // 39 names no node
    krGEElevationGrid = 40,
    krGEExtrusion = 41,
    krGEFog = 42,
    krGEFontStyle = 43,
    krGEGroup = 44,
    krGEImageTexture = 45,
    krGEIndexedFaceSet = 46,
    krGEIndexedLineSet = 47,
    krGELOD = 48,
    krGEMaterial = 49,
    krGEMovieTexture = 50,
    krGENavigationInfo = 51,
    krGENormal = 52,
    krGENormalInterpolator = 53,
    krGEOrientationInterpolator = 54,
    krGEPixelTexture = 55,
    krGEPlaneSensor = 56,
    krGEPointLight = 57,
    krGEPointSet = 58,
    krGEPositionInterpolator = 59,
    krGEProximitySensor = 60,
    krGEScalarInterpolator = 61,
    krGEScript = 62,
    krGEShape = 63,
    krGESound = 64,
    krGESphere = 65,
    krGESphereSensor = 66,
    krGESpotLight = 67,
    krGESwitch = 68,
    krGEText = 69,
    krGETextureTransform = 70,
    krGETextureCoordinate = 71,
    krGETimeSensor = 72,
    krGETouchSensor = 73,
    krGETransform = 74,
    krGEViewpoint = 75,
    krGEVisibilitySensor = 76,
    krGEWorldInfo = 77,
    // Grouping by URL, prototypes and the dialect's own nodes.
    krGEAnchor = 78,
    krGEInline = 79,
    krGEPROTO = 80,
    krGEEXTERNPROTO = 81,
    krGEKavo_BindSharedNode = 82,
    krGERouteStatement = 83, // no name: the parser's ROUTE records
    krGEKavo_Appearance = 84,
    krGESpinGroup = 85,
} KrVRMLType;

constexpr int krGEVRMLTypeCount = 85; // codes 1 to 85

typedef enum _KrVRMLVersionType {
    krGEversionUnknown = 0,
    krGEversionMovingWorlds = 1, // "2.0" utf8
    krGEversionVRML10 = 2,       // "1.0" ascii; every object the parser reads from VRML 1.0
    krGEversionVRML11 = 3,       // "1.1" ascii
    krGEversionVRML20 = 4,       // "2.0" ascii
} KrVRMLVersionType;

// The DEF/USE mark in an object's head (KrNode::carriedWord): the writer
// writes a USE for a marked copy instead of the copy itself, and keeps the
// DEF name of an object that a USE refers to.
enum KrDefUseMark : int {
    kUnshared = 0,
    kDefMark = 1, // the object of a DEF record that a USE names
    kUseMark = 2, // every object and VRML 2.0 node built for a USE
};

// Exact, case-sensitive; the VRML 1.0 aliases (Coordinate3, WWWInline ...) are
// accepted. 0 for any other name. name must not be null.
KrVRMLType krStr2VRMLType(const char* name);
// The first name of the code (never an alias); null for 0, 39, 83 and codes
// outside 1 to 85. The text is the library's own: do not free or change it.
const char* krVRMLType2Str(int code);
// The VRML 1.0 alias of the code (Coordinate3 for Coordinate ...); null when
// it has none.
const char* krVRMLType2AliasStr(int code);
// 1 for the VRML 2.0 geometry nodes, 0 otherwise (Cube and AsciiText included).
int krGFisGeometory(int code);
// The VRML 1.0 shapes (AsciiText, Cube, Cone, Cylinder, IndexedFaceSet,
// IndexedLineSet, PointSet, Sphere): leaves drawn with the properties in
// force where they stand, which a VRML 2.0 Shape gets from its appearance.
bool isVrml10ShapeType(int code);

// Version code of a file header's version and encoding words; neither may be null.
KrVRMLVersionType krGFstr2VRMLVersionType(const char* no, const char* str);
// Never null: "VRML ?.?" for a code outside 1 to 4.
const char* krGFVRMLVersionType2Str(int code);
