/*
 * Drives the primitive writers for Cone, Cylinder, Sphere, Cube and AsciiText on objects built the
 * way the reader leaves them, and compares the whole written text. Each builder wraps one leaf in
 * a shape object through newShapeObject. expectWritten makes, writes and deletes each case, then
 * writes a marker line, so a whole table is checked as one string. In these expectations, sizes
 * equal to the VRML 2.0 defaults are left out and missing parts become FALSE flags. Flat shapes
 * get a 1e-30 size, and shapes that draw nothing are dropped with a warning read back through
 * KrDiagnosticCapture.
 */
#include "writer_fixture.h"

#include <functional>
#include <string>

#include "base/diagnostics.h"
#include "base/node_types.h"
#include "scene/extension.h"
#include "shape_fixture.h"
#include "writer/primitive_writers.h"
#include "writer/writer.h"
#include "writer_notices.h"

namespace {

// Bit flags for the parts a cone or cylinder leaf draws; they combine with |, so kTop | kBottom
// (12) is a cylinder of caps only.
constexpr int kAll = 1, kSides = 2, kTop = 4, kBottom = 8;

// A Cube object as the reader leaves it: six face leaves sharing the corner
// list of the object's face-set record.
KrObj* newCube(double width, double height, double depth, const char* defName = nullptr) {
    KrObj* cube = newShapeObject(krGECube, krNewCubeLeaf(), defName);
    auto* corners = static_cast<KrExtIndexedFaceSet*>(krMalloc(sizeof(KrExtIndexedFaceSet)));
    *corners = KrExtIndexedFaceSet{};
    krGFinitMFVec3f(&corners->vertices, 8);
    // All eight corners start at the minus-half corner and only index 3 is moved to the plus-half
    // corner, so newCube(2, 2, 0.5) holds (-1, -1, -0.25) seven times and (1, 1, 0.25) at index 3.
    for (int i = 0; i < 8; ++i)
        corners->vertices.array[i] = {-width / 2, -height / 2, -depth / 2};
    corners->vertices.array[3] = {width / 2, height / 2, depth / 2};
    // The list is registered on the cube object under the IndexedFaceSet type code; the loop then
    // points each face leaf at that same list.
    krRegisterObjExtension(cube, krIndexedFaceSetNode, corners);
    for (KrLeaf* leaf = cube->firstLeaf; leaf != nullptr; leaf = leaf->next)
        reinterpret_cast<KrFace*>(leaf)->faceSet = corners;
    return cube;
}

KrObj* newCone(int parts, double bottomRadius, double height) {
    // The leaf takes parts flags, bottom radius and height, so newCone(kAll, 1, 2) is the cone
    // that writes as 'Cone {}'.
    return newShapeObject(krGECone, krNewConeLeaf(parts, bottomRadius, height));
}

KrObj* newCylinder(int parts, double radius, double height, const char* defName = nullptr) {
    return newShapeObject(krGECylinder, krNewCylinderLeaf(parts, radius, radius, height), defName);
}

KrObj* newSphere(double radius, const char* defName = nullptr) {
    KrLeaf* leaf = krNewSphereLeaf();
    // krNewSphereLeaf takes no size, so the radius is stored into the leaf before it is wrapped.
    reinterpret_cast<KrSphere*>(leaf)->radius = radius;
    return newShapeObject(krGESphere, leaf, defName);
}

// An AsciiText as read from a file that gave no field: no strings, one
// width 0.
KrObj* newText(std::function<void(KrAsciiText&)> change = {}) {
    KrLeaf* leaf = krNewAsciiTextLeaf(krGEversionVRML10);
    auto& text = *reinterpret_cast<KrAsciiText*>(leaf);
    // setFloats clears the leaf's length list before sizing it, so exactly one width 0 remains;
    // change runs afterwards and may replace it, as 'widths given' does.
    setFloats(text.length, {0});
    if (change)
        change(text);
    return newShapeObject(krGEAsciiText, leaf);
}

void setStrings(KrMFString& list, std::initializer_list<const char*> texts) {
    // Each text is copied with krStrdup into the freshly sized list, so the leaf holds its own
    // strings and not the literals.
    krGFinitMFString(&list, static_cast<int>(texts.size()));
    int i = 0;
    for (const char* text : texts)
        list.array[i++] = krStrdup(text);
}

using PrimitiveWriter = int (*)(KrObj*);

// One table row: a label used in failure messages and in the marker line, the writer under test, a
// builder that expectWritten calls, and the exact text expected before the marker.
struct PrimitiveCase {
    const char* what;
    PrimitiveWriter write;
    std::function<KrObj*()> make;
    const char* expected;
};

class PrimitiveWritersTest : public WriterOutputTest {
  protected:
    void SetUp() override {
        WriterOutputTest::SetUp();
        // Each test starts with a fresh use list and writer state; TearDown deletes the use list
        // before the base fixture tears down.
        krPFdumpInitUseList();
        krPF1to2dumpInitLive3D();
    }
    void TearDown() override {
        krPFdumpDeleteUseList();
        WriterOutputTest::TearDown();
    }
    // Writes each case's object and checks the whole text; each case's output
    // is followed by a marker line naming it, so a failure shows which one.
    void expectWritten(std::initializer_list<PrimitiveCase> cases) {
        std::string expected;
        for (const PrimitiveCase& c : cases) {
            KrObj* object = c.make();
            // Every writer here returns 0, even when it leaves the shape out.
            EXPECT_EQ(c.write(object), 0) << c.what;
            deleteShapeObject(object);
            // The marker goes through the same output as the writers, so it lands right after this
            // case's text; a case that writes nothing shows as a bare marker line.
            krPF1to2dump("-- %s", c.what);
            // The expected text mirrors that order: the case's text, then '-- ' and its name.
            expected += std::string(c.expected) + "-- " + c.what + "\n";
        }
        EXPECT_EQ(written(), expected);
    }
};

TEST_F(PrimitiveWritersTest, ConeParts) {
    // With kAll and bottomRadius 1, height 2 every field is left out and the node collapses to
    // 'Cone {}'. A missing part is written as that part FALSE, and field names are padded to the
    // longest one in the node.
    expectWritten({
        {"all parts, default sizes", krPF1to2dumpCone, [] { return newCone(kAll, 1, 2); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cone {}\n"
         "}\n"},
        {"bottom only", krPF1to2dumpCone, [] { return newCone(kBottom, 1, 2); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cone {\n"
         "\t\tside FALSE\n"
         "\t}\n"
         "}\n"},
        {"sides only, both sizes", krPF1to2dumpCone, [] { return newCone(kSides, 0.5, 3); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cone {\n"
         "\t\tbottomRadius 0.5\n"
         "\t\theight       3\n"
         "\t\tbottom       FALSE\n"
         "\t}\n"
         "}\n"},
    });
}

TEST_F(PrimitiveWritersTest, CylinderParts) {
    // The DEF name is written on the geometry node, not on the Shape. kSides alone turns both caps
    // FALSE, and kTop | kBottom turns only side FALSE.
    expectWritten({
        {"all parts, default sizes", krPF1to2dumpCylinder, [] { return newCylinder(kAll, 1, 2); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cylinder {}\n"
         "}\n"},
        {"named sides of height 4", krPF1to2dumpCylinder,
         [] { return newCylinder(kSides, 1, 4, "Pillar"); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry DEF Pillar Cylinder {\n"
         "\t\theight 4\n"
         "\t\ttop    FALSE\n"
         "\t\tbottom FALSE\n"
         "\t}\n"
         "}\n"},
        {"caps only, wide", krPF1to2dumpCylinder, [] { return newCylinder(kTop | kBottom, 3, 2); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cylinder {\n"
         "\t\tradius 3\n"
         "\t\tside   FALSE\n"
         "\t}\n"
         "}\n"},
        {"top only", krPF1to2dumpCylinder, [] { return newCylinder(kTop, 1, 2); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cylinder {\n"
         "\t\tside   FALSE\n"
         "\t\tbottom FALSE\n"
         "\t}\n"
         "}\n"},
    });
}

TEST_F(PrimitiveWritersTest, SphereAndBoxSizes) {
    // Radius 1 and a 2 2 2 cube give empty nodes, while a cube differing on one axis writes the
    // whole size triple. A cube without its corner list is also written as an empty Box.
    expectWritten({
        {"unit sphere", krPF1to2dumpSphere, [] { return newSphere(1); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Sphere {}\n"
         "}\n"},
        {"sphere of radius 2.5", krPF1to2dumpSphere, [] { return newSphere(2.5); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Sphere {\n"
         "\t\tradius 2.5\n"
         "\t}\n"
         "}\n"},
        {"default cube", krPF1to2dumpCube, [] { return newCube(2, 2, 2, "Block"); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry DEF Block Box {}\n"
         "}\n"},
        {"cube differing in depth only", krPF1to2dumpCube, [] { return newCube(2, 2, 0.5); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Box {\n"
         "\t\tsize 2 2 0.5\n"
         "\t}\n"
         "}\n"},
        {"cube whose corner list is missing", krPF1to2dumpCube,
         [] { return newShapeObject(krGECube, krNewCubeLeaf()); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Box {}\n"
         "}\n"},
    });
}

// A shape with one size of zero is flat and drawn: VRML 2.0 takes no zero,
// so the size is written as thin as a float keeps apart from zero. A flat
// disc shows from both sides, as both caps of a Cylinder. Sizes too small
// for a float are written that thin too.
TEST_F(PrimitiveWritersTest, FlatShapesAreWrittenThin) {
    KrDiagnosticCapture capture;
    // -0.0 counts as zero, so that depth becomes 1e-30. A cone of height 0 with all parts is
    // written as a Cylinder with side FALSE, whose two caps show its disc from both sides. With
    // only its side it stays a Cone of height 1e-30.
    expectWritten({
        {"cube of depth 0", krPF1to2dumpCube, [] { return newCube(2, 3, -0.0); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Box {\n"
         "\t\tsize 2 3 1e-30\n"
         "\t}\n"
         "}\n"},
        {"cylinder of height 0 with its top alone", krPF1to2dumpCylinder,
         [] { return newCylinder(kTop, 1.5, 0); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cylinder {\n"
         "\t\tradius 1.5\n"
         "\t\theight 1e-30\n"
         "\t\tside   FALSE\n"
         "\t}\n"
         "}\n"},
        {"cone of height 0", krPF1to2dumpCone, [] { return newCone(kAll, 1, 0); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cylinder {\n"
         "\t\theight 1e-30\n"
         "\t\tside   FALSE\n"
         "\t}\n"
         "}\n"},
        {"cone of height 0 with its side alone", krPF1to2dumpCone,
         [] { return newCone(kSides, 2, 0); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Cone {\n"
         "\t\tbottomRadius 2\n"
         "\t\theight       1e-30\n"
         "\t\tbottom       FALSE\n"
         "\t}\n"
         "}\n"},
        {"sphere too small for a float", krPF1to2dumpSphere, [] { return newSphere(1e-60); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Sphere {\n"
         "\t\tradius 1e-30\n"
         "\t}\n"
         "}\n"},
    });
    // Flat and tiny shapes are written without any warning, unlike the dropped shapes in the next
    // test.
    EXPECT_EQ(capture.text(), "");
}

// A line or a point draws nothing: the shape is left out, with the sizes
// that make it so.
TEST_F(PrimitiveWritersTest, ShapesThatDrawNothingAreLeftOut) {
    KrDiagnosticCapture capture;
    expectWritten({
        {"cube of width and height 0", krPF1to2dumpCube, [] { return newCube(0, 0, 2); }, ""},
        {"cone of radius 0", krPF1to2dumpCone, [] { return newCone(kAll, 0, 2); }, ""},
        {"cylinder of radius and height 0", krPF1to2dumpCylinder,
         [] { return newCylinder(kAll, 0, 0); }, ""},
        {"cylinder of height 0 with its side alone", krPF1to2dumpCylinder,
         [] { return newCylinder(kSides, 1, 0); }, ""},
        {"sphere of radius 0", krPF1to2dumpSphere, [] { return newSphere(0, "Dot"); }, ""},
    });
    // Each dropped shape writes nothing before its marker. Each gives one warning naming the type,
    // the DEF name when there is one, and the sizes that make it empty. A height-0 cylinder with
    // only its side is dropped because that side has no area.
    EXPECT_EQ(capture.text(),
              "Warning: 'Cube' is left out: its width and height are zero.\n"
              "Warning: 'Cone' is left out: its bottomRadius is zero.\n"
              "Warning: 'Cylinder' is left out: its radius and height are zero.\n"
              "Warning: 'Cylinder' is left out: its height is zero and it has no top or bottom.\n"
              "Warning: 'Sphere' (DEF Dot) is left out: its radius is zero.\n");
}

TEST_F(PrimitiveWritersTest, TextFieldsAndItsEmptyForm) {
    // Without strings the node stays 'Text {}' even with a font style. Once a FontStyle is written
    // here it carries a size line, 10 where the test set none, and the length list follows. One
    // value is written bare and several go in brackets; justification 2 is written as justify
    // "END".
    expectWritten({
        {"nothing given", krPF1to2dumpAsciiText, [] { return newText(); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Text {}\n"
         "}\n"},
        {"a font style alone keeps the empty form", krPF1to2dumpAsciiText,
         [] {
             // The callback edits the leaf before newShapeObject wraps it, so these values are
             // what the writer reads.
             return newText([](KrAsciiText& t) {
                 t.fontStyle.size = 20;
                 t.fontStyle.family = krFontSans;
             });
         },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Text {}\n"
         "}\n"},
        {"strings and a font style", krPF1to2dumpAsciiText,
         [] {
             return newText([](KrAsciiText& t) {
                 setStrings(t.string, {"Hello", "World"});
                 t.fontStyle.size = 20;
                 t.fontStyle.family = krFontSans;
             });
         },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Text {\n"
         "\t\tstring [\n"
         "\t\t\t\"Hello\",\n"
         "\t\t\t\"World\"\n"
         "\t\t]\n"
         "\t\tfontStyle FontStyle {\n"
         "\t\t\tfamily \"SANS\"\n"
         "\t\t\tsize   20\n"
         "\t\t}\n"
         "\t\tlength 0\n"
         "\t}\n"
         "}\n"},
        {"right justification alone", krPF1to2dumpAsciiText,
         [] { return newText([](KrAsciiText& t) { t.justification = 2; }); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Text {\n"
         "\t\tfontStyle FontStyle {\n"
         "\t\t\tjustify \"END\"\n"
         "\t\t\tsize    10\n"
         "\t\t}\n"
         "\t\tlength 0\n"
         "\t}\n"
         "}\n"},
        {"widths given", krPF1to2dumpAsciiText,
         [] {
             return newText([](KrAsciiText& t) {
                 setStrings(t.string, {"A"});
                 setFloats(t.length, {4, 0});
             });
         },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry Text {\n"
         "\t\tstring \"A\"\n"
         "\t\tfontStyle FontStyle {\n"
         "\t\t\tsize 10\n"
         "\t\t}\n"
         "\t\tlength [\n"
         "\t\t\t4,\n"
         "\t\t\t0\n"
         "\t\t]\n"
         "\t}\n"
         "}\n"},
    });
}

TEST_F(PrimitiveWritersTest, MovedShapeIsWrappedAndItsAppearanceWritten) {
    // A moved shape is wrapped in a Transform holding only the changed fields, with the Shape
    // indented one level as its child. A diffuse colour that differs from the default appears in
    // the Material. An object without leaves writes nothing, not even the Transform.
    expectWritten({
        {"moved red sphere", krPF1to2dumpSphere,
         [] {
             KrObj* sphere = newSphere(1);
             // Only y is set, so the translation is written 0 3 0.
             sphere->placement.edit().translation[1] = 3;
             setColors(materialOf(sphere).diffuseColor, {{1, 0, 0}});
             return sphere;
         },
         "Transform {\n"
         "\ttranslation 0 3 0\n"
         "\tchildren [\n"
         "\t\tShape {\n"
         "\t\t\tappearance Appearance {\n"
         "\t\t\t\tmaterial Material {\n"
         "\t\t\t\t\tdiffuseColor 1 0 0\n"
         "\t\t\t\t}\n"
         "\t\t\t}\n"
         "\t\t\tgeometry Sphere {}\n"
         "\t\t}\n"
         "\t]\n"
         "}\n"},
        {"moved object without leaves", krPF1to2dumpCone,
         [] {
             // newShapeObject adds no leaf for a null chain, so this object has none.
             KrObj* empty = newShapeObject(krGECone, nullptr);
             empty->placement.edit().scale[0] = 2;
             return empty;
         },
         ""},
    });
}

TEST_F(PrimitiveWritersTest, DefNameVrml2CannotCarryIsMapped) {
    KrDiagnosticCapture capture;
    expectWritten({
        {"named with a blank", krPF1to2dumpSphere, [] { return newSphere(1, "my ball"); },
         "Shape {\n"
         "\tappearance Appearance {\n"
         "\t\tmaterial Material {}\n"
         "\t}\n"
         "\tgeometry DEF my_ball Sphere {}\n"
         "}\n"},
    });
    // The blank becomes an underscore in the written DEF name. Only the presence of the original
    // name in a diagnostic is checked, not its wording.
    EXPECT_NE(capture.text().find("my ball"), std::string::npos) << capture.text();
}

// The walk reaches each primitive through the writer table by type code.
TEST_F(PrimitiveWritersTest, WalkDispatchesEveryPrimitiveType) {
    // spacing 2 is the only change to the text, and it alone brings out a FontStyle with size and
    // spacing. Each object goes through krPF1to2dumpKrObj, which picks its writer from the
    // object's type code.
    KrObj* objects[] = {newText([](KrAsciiText& t) { t.spacing = 2; }), newCube(1, 1, 1),
                        newCone(kAll, 1, 2), newCylinder(kAll, 1, 2), newSphere(1)};
    KrDiagnosticCapture capture;
    for (KrObj* object : objects) {
        EXPECT_EQ(krPF1to2dumpKrObj(object), 0);
        deleteShapeObject(object);
    }
    EXPECT_EQ(capture.text(), "") << "no type is skipped as unsupported";
    EXPECT_EQ(written(), "Shape {\n"
                         "\tappearance Appearance {\n"
                         "\t\tmaterial Material {}\n"
                         "\t}\n"
                         "\tgeometry Text {\n"
                         "\t\tfontStyle FontStyle {\n"
                         "\t\t\tsize    10\n"
                         "\t\t\tspacing 2\n"
                         "\t\t}\n"
                         "\t\tlength 0\n"
                         "\t}\n"
                         "}\n"
                         "Shape {\n"
                         "\tappearance Appearance {\n"
                         "\t\tmaterial Material {}\n"
                         "\t}\n"
                         "\tgeometry Box {\n"
                         "\t\tsize 1 1 1\n"
                         "\t}\n"
                         "}\n"
                         "Shape {\n"
                         "\tappearance Appearance {\n"
                         "\t\tmaterial Material {}\n"
                         "\t}\n"
                         "\tgeometry Cone {}\n"
                         "}\n"
                         "Shape {\n"
                         "\tappearance Appearance {\n"
                         "\t\tmaterial Material {}\n"
                         "\t}\n"
                         "\tgeometry Cylinder {}\n"
                         "}\n"
                         "Shape {\n"
                         "\tappearance Appearance {\n"
                         "\t\tmaterial Material {}\n"
                         "\t}\n"
                         "\tgeometry Sphere {}\n"
                         "}\n");
}

} // namespace
