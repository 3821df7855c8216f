/*
 * Checks the writer's node framing: the header lines of geometry and grouping nodes, the Transform
 * wrapper around an object's children, the width of the chosen Transform field names, and the
 * entry point's refusal of a world not read from VRML 1.0. krPF1to2dumpTransformNodeS opens a
 * wrapper only when the placement differs from the identity, and it then sets the shared state to
 * 1. krPF1to2dumpTransformNodeE closes the wrapper and sets the state back to 0; it writes nothing
 * when the state is 0.
 */
#include "writer_fixture.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "scene/object.h"
#include "scene/world.h"
#include "writer/writer.h"

namespace {

using NodeFrameTest = WriterOutputTest;

TEST_F(NodeFrameTest, HeaderLinesWithAndWithoutDefName) {
    // A last argument of 1 closes the body at once as {}, and 0 leaves it open after {. A null or
    // empty name writes no DEF, and the space in "my box" becomes an underscore.
    krPF1to2dumpGeometryNode("B", "Box", 0);
    krPF1to2dumpGeometryNode(nullptr, "Box", 1);
    krPF1to2dumpGroupingNode("my box", "Group", 1);
    krPF1to2dumpGroupingNode("", "Group", 0);
    EXPECT_EQ(written(), "geometry DEF B Box {\n"
                         "geometry Box {}\n"
                         "DEF my_box Group {}\n"
                         "Group {\n");
}

// An object of the test's own, scaled; it gives its placement part back.
struct MovedObject {
    KrObj object{};
    KrObjPlacement* placement = nullptr;

    // edit() hands out the placement for the constructor to fill, and the destructor releases it.
    // Copying is deleted so that the placement is released only once.
    MovedObject(double sx, double sy, double sz) : placement(&object.placement.edit()) {
        placement->scale[0] = sx;
        placement->scale[1] = sy;
        placement->scale[2] = sz;
    }
    MovedObject(const MovedObject&) = delete;
    MovedObject& operator=(const MovedObject&) = delete;
    ~MovedObject() { object.placement.release(); }
};

TEST_F(NodeFrameTest, NoWrapperForTheIdentity) {
    // A scale this close to 1 counts as the identity, so no Transform is opened and the state
    // stays 0.
    MovedObject moved(0.9999999, 1, 1);
    int state = 0;
    krPF1to2dumpTransformNodeS(&moved.object, &state);
    EXPECT_EQ(state, 0);
    krPF1to2dumpTransformNodeE(&state);
    EXPECT_EQ(written(), "");
}

TEST_F(NodeFrameTest, WrapperWritesOnlyTheChangedFieldsPadded) {
    MovedObject moved(2, 2, 2);
    // Only rotation and scale differ. The angle 1.5 follows the axis 0 0 1 after two spaces, and
    // the names are padded to the width of "rotation".
    moved.placement->rotation[3] = 1.5;
    int state = 0;
    krPF1to2dumpTransformNodeS(&moved.object, &state);
    EXPECT_EQ(state, 1);
    krPF1to2dump("Shape {}");
    krPF1to2dumpTransformNodeE(&state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(written(), "Transform {\n"
                         "\trotation 0 0 1  1.5\n"
                         "\tscale    2 2 2\n"
                         "\tchildren [\n"
                         "\t\tShape {}\n"
                         "\t]\n"
                         "}\n");
}

// A scale that differs along axes turned from the object's own is written
// with its scale orientation; a uniform scale needs none.
TEST_F(NodeFrameTest, WrapperWritesATurnedScaleOrientationBesideItsScale) {
    MovedObject turned(2, 1, 1);
    turned.placement->scaleOrientation[2] = -1;
    turned.placement->scaleOrientation[3] = 0.5;
    int state = 0;
    krPF1to2dumpTransformNodeS(&turned.object, &state);
    krPF1to2dumpTransformNodeE(&state);
    MovedObject uniform(2, 2, 2);
    // The same orientation beside a uniform scale is left out of the output.
    std::copy_n(turned.placement->scaleOrientation, 4, uniform.placement->scaleOrientation);
    krPF1to2dumpTransformNodeS(&uniform.object, &state);
    krPF1to2dumpTransformNodeE(&state);
    EXPECT_EQ(written(), "Transform {\n"
                         "\tscale            2 1 1\n"
                         "\tscaleOrientation 0 0 -1  0.5\n"
                         "\tchildren [\n"
                         "\t]\n"
                         "}\n"
                         "Transform {\n"
                         "\tscale 2 2 2\n"
                         "\tchildren [\n"
                         "\t]\n"
                         "}\n");
}

TEST(NodeFrame, FieldWidthOfTheSelectedNames) {
    // The width is that of the longest name chosen: 5 is the length of "scale", 8 of "rotation"
    // and 11 of "translation". Choosing none gives 0.
    EXPECT_EQ(krPF1to2dumpGetFieldLengthTRS(0), 0);
    EXPECT_EQ(krPF1to2dumpGetFieldLengthTRS(4), 5);
    EXPECT_EQ(krPF1to2dumpGetFieldLengthTRS(6), 8);
    EXPECT_EQ(krPF1to2dumpGetFieldLengthTRS(7), 11);
}

} // namespace

namespace {

TEST(WriterEntry, RefusesWorldsNotReadFromVrml1) {
    // A world made by krNewWorld was not read from VRML 1.0, so the entry point returns -1,
    // reports one error line and creates no output file.
    KrWorld* world = krNewWorld("test.wrl");
    ASSERT_NE(world, nullptr);
    KrDiagnosticCapture capture;
    std::string path = ::testing::TempDir() + "writer_entry_refused.wrl";
    EXPECT_EQ(krPF1to2dumpVRML(world, path.c_str()), -1);
    EXPECT_EQ(capture.text(), "Error: This is not VRML1.0 file.\n");
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr) << "no output is created";
    krDeleteWorld(world);
}

} // namespace
