/*
 * Builds scene objects from a Kinemation motion file through krKinNew and drives them frame by
 * frame. The fixture makes a world, an id counter, a node-name table and an empty root object, and
 * points the world's main entry into a temporary folder, so the motion file that build writes
 * there can be named relatively. Each segment becomes an object named in head.comment[1], holding
 * a bone child and the segments hung from its sites. The posture calls then move the root and turn
 * the driven joints. TearDown removes the figure, the object, the name table and the world.
 */
#include "nodes/kinemation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/matrix_reduce.h"
#include "base/node_types.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "nodes/shape.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/world.h"
#include "temp_folder.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Hips hang from the root site and carry the hip and a tail site; the thigh
// hangs from the hip and carries the knee; the shin hangs from the knee and
// carries the ankle. The capture drives the hip from channel 7; three frames
// lift the root by half a unit each time after the first.
const std::string kMotion = "bgnbody name walker\n"
                            "bgnsegment name hips scale 1 1 1\n"
                            "  bgnsite name base xfm 0 0 0 0 0 0 endsite\n"
                            "  bgnsite name hip xfm 0.2 -0.2 0 0 0 0 endsite\n"
                            "  bgnsite name tail xfm 0 0 -0.2 0 0 0 endsite\n"
                            "endsegment\n"
                            "bgnsegment name thigh scale 1 1 1\n"
                            "  bgnsite name top xfm 0 0.4 0 0 0 0 endsite\n"
                            "  bgnsite name knee xfm 0 -0.4 0 0 0 0 endsite\n"
                            "endsegment\n"
                            "bgnsegment name shin scale 1 1 1\n"
                            "  bgnsite name top xfm 0 0.4 0 0 0 0 endsite\n"
                            "  bgnsite name ankle xfm 0 -0.4 0 0 0 0 endsite\n"
                            "endsegment\n"
                            "root hips.base xfm 0 1 0 0 0 0\n"
                            "bgnjoint name hip connect hips.hip thigh.top endjoint\n"
                            "bgnjoint name knee connect thigh.knee shin.top endjoint\n"
                            "endbody\n"
                            "bgncapture\n"
                            "bgninput name walk file 9 filename walk.dat endinput\n"
                            "bgntarget object joint walker.hip type angles 7 endtarget\n"
                            "endcapture\n"
                            "0 1 0 0 0 0 0 0 0\n"
                            "0 1.5 0 0 0 0 0 0 90\n"
                            "0 2 0 0 0 0 45 0 0\n";

// Reports that end the converter return to their caller here, as in a host
// whose errors do not end it, so that their texts can be read.
class ReturningErrors {
  public:
    // Installs a handler that does nothing and keeps the one it replaced for the destructor to
    // restore.
    ReturningErrors() : previous_(krSetFatalHandler([](int) {})) {}
    ~ReturningErrors() { krSetFatalHandler(previous_); }
    // Copying is refused so that the previous handler is restored only once.
    ReturningErrors(const ReturningErrors&) = delete;
    ReturningErrors& operator=(const ReturningErrors&) = delete;

  private:
    KrFatalHandler previous_;
};

class KinemationFigureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("");
        ASSERT_NE(world, nullptr);
        krSetCurrentWorld(world);
        ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
        ASSERT_EQ(krGFpushNodeNameTable(), 0);
        // The root object starts empty; krKinNew builds the figure into it.
        ASSERT_EQ(krNewKrObj(world, &root, 1), 0);
        // Motion files are named relative to the world's main file.
        world->mainEntry =
            krWwwLoadFile((folder.path() / "main.wrl").c_str(), krUrlParentAbsolute());
        ASSERT_NE(world->mainEntry, nullptr);
    }
    void TearDown() override {
        krKinDelete(root);
        krDeleteKrObj(root);
        KrNodeNameTable* names = krGFgetCurrentNodeNameTable();
        krGFpopNodeNameTable();
        krGFdeleteNodeNameTable(names);
        krSetCurrentWorld(nullptr);
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    int build(const std::string& motion) {
        // The file goes next to main.wrl, where the relative name walk.mtn is looked up.
        std::ofstream(folder.path() / "walk.mtn", std::ios::binary) << motion;
        KrObj* out = root;
        // Given an existing object in out, krKinNew fills it and leaves the pointer as it was,
        // which the next check confirms.
        const int result = krKinNew(world, "walk.mtn", nullptr, &out);
        EXPECT_EQ(out, root);
        return result;
    }

    // Finds a direct child by the name in head.comment[1], passing over unnamed children; null
    // means that none matched.
    static KrObj* child(KrObj* object, const char* name) {
        for (KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
            if (cell->obj->head.comment[1] != nullptr &&
                std::string(cell->obj->head.comment[1]) == name)
                return cell->obj;
        return nullptr;
    }

    // Unnamed children appear as empty strings, so both the order and the count are still checked.
    static std::vector<std::string> childNames(const KrObj* object) {
        std::vector<std::string> names;
        for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
            names.push_back(cell->obj->head.comment[1] ? cell->obj->head.comment[1] : "");
        return names;
    }

    int frame() {
        // Starts at -2 so that a call which writes nothing is told apart from the -1 of a figure
        // not yet posed.
        int current = -2;
        EXPECT_EQ(krKinGetCurrentFrameNo(root, &current), 0);
        return current;
    }

    TempFolder folder{"kinemation_test_"};
    KrWorld* world = nullptr;
    KrObj* root = nullptr;
    KrDiagnosticCapture capture;
};

TEST_F(KinemationFigureTest, SegmentsBecomeObjectsAlongTheJointsEachWithItsBone) {
    ASSERT_EQ(build(kMotion), 0) << capture.text();

    EXPECT_STREQ(root->head.comment[1], "hips");
    EXPECT_EQ(root->head.vrmlVersion, krGEversionVRML10);
    EXPECT_EQ(root->head.vrmlType, krGESeparator);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"hips.bone", "thigh"}));
    KrObj* thigh = child(root, "thigh");
    ASSERT_NE(thigh, nullptr);
    EXPECT_EQ(childNames(thigh), (std::vector<std::string>{"thigh.bone", "shin"}));
    KrObj* shin = child(thigh, "shin");
    ASSERT_NE(shin, nullptr);

    // The root stands at the body's place, a segment at its parent's site.
    EXPECT_DOUBLE_EQ(root->placement.get().localTransform.t.y, 1);
    EXPECT_DOUBLE_EQ(thigh->placement.get().localTransform.t.x, 0.2);
    EXPECT_DOUBLE_EQ(thigh->placement.get().localTransform.t.y, -0.2);
    EXPECT_DOUBLE_EQ(shin->placement.get().localTransform.t.y, -0.8);

    // Two sites of its own besides the one it hangs by make a face bone, one
    // a line bone; both take the placeholder colours.
    struct Bone {
        KrObj* segment;
        const char* name;
        int leafType;
    };
    // hips has hip and tail besides base, while thigh has only knee and shin only ankle; hence one
    // face bone and two line bones.
    for (const Bone& bone :
         {Bone{root, "hips.bone", krFaceLeaf}, Bone{thigh, "thigh.bone", krLineLeaf},
          Bone{shin, "shin.bone", krLineLeaf}}) {
        SCOPED_TRACE(bone.name);
        KrObj* object = child(bone.segment, bone.name);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->firstLeaf, nullptr);
        EXPECT_EQ(object->firstLeaf->leafType, bone.leafType);
        const KrMaterial& material = reinterpret_cast<KrShape*>(object->firstLeaf)->material.get();
        ASSERT_EQ(material.ambientColor.count, 1);
        EXPECT_EQ(material.ambientColor.array[0].r, 0.2);
        EXPECT_EQ(material.ambientColor.array[0].g, 8.0);
        EXPECT_EQ(material.ambientColor.array[0].b, 0.2);
        EXPECT_EQ(material.diffuseColor.array[0].g, 1.0);
        // The segment extension sits on the segment object, not on its bone.
        EXPECT_EQ(krGetObjExtension(object, krKinemationSegment), nullptr);
        EXPECT_NE(krGetObjExtension(bone.segment, krKinemationSegment), nullptr);
    }
    const auto* face = reinterpret_cast<KrFace*>(child(root, "hips.bone")->firstLeaf);
    EXPECT_EQ(face->shape.texture.get().texCoord.count, 3);
    ASSERT_NE(face->faceSet, nullptr);
    EXPECT_EQ(face->faceSet->vertices.count, 1);

    int frames = 0;
    EXPECT_EQ(krKinGetMaxFrameNo(root, &frames), 0);
    // Three frame lines give a maximum of 3, and the current frame stays -1 until a posture is
    // set.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(frame(), -1);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(KinemationFigureTest, NextAndPreviousPostureWrapAndMoveTheFigure) {
    ASSERT_EQ(build(kMotion), 0) << capture.text();
    struct Step {
        int (*operation)(KrObj*);
        int frame;
        double rootY; // the root's height after the step
    };
    // Worked: frames 1 and 2 each lift the root 0.5 from 1, so it reads 1.0, 1.5, 2.0. Wrapping to
    // frame 0 leaves 2.0, and stepping back to 2 and then to 1 lowers it 0.5 each time.
    const Step steps[] = {
        {&krKinNextPosture, 0, 1.0}, {&krKinNextPosture, 1, 1.5},
        {&krKinNextPosture, 2, 2.0}, {&krKinNextPosture, 0, 2.0}, // frame 0 moves by nothing
        {&krKinPrevPosture, 2, 1.5},                              // back over the last frame's move
        {&krKinPrevPosture, 1, 1.0},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(step.operation(root), 0) << capture.text();
        EXPECT_EQ(frame(), step.frame);
        EXPECT_NEAR(root->placement.get().localTransform.t.y, step.rootY, 1e-12)
            << "frame " << step.frame;
    }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(KinemationFigureTest, PreviousPostureBeforeAnyFrameTakesTheLast) {
    ASSERT_EQ(build(kMotion), 0) << capture.text();
    ASSERT_EQ(krKinPrevPosture(root), 0);
    EXPECT_EQ(frame(), 2);
}

TEST_F(KinemationFigureTest, SetFrameTurnsTheDrivenJointAndKeepsThePlace) {
    ASSERT_EQ(build(kMotion), 0) << capture.text();
    KrObj* thigh = child(root, "thigh");
    // Frame 2's hip values 45 0 0 turn the thigh 45 degrees about x.
    ASSERT_EQ(krKinSetFrame(root, 2), 0) << capture.text();
    KrMatrix3 expected;
    krAngleXYZ2Rotate(45 * kPi / 180, 0, 0, expected);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(thigh->placement.get().localTransform.m[row][column], expected[row][column],
                        1e-12);
    EXPECT_DOUBLE_EQ(root->placement.get().localTransform.t.y, 1); // mode 0: the figure stays
    EXPECT_DOUBLE_EQ(thigh->placement.get().localTransform.t.y, -0.2);
}

TEST_F(KinemationFigureTest, FrameOutOfRangeIsAnErrorAndMinusFour) {
    ASSERT_EQ(build(kMotion), 0) << capture.text();
    ReturningErrors returning;
    // Frames run from 0 to 2, so 3 and -1 are both out of range; take() empties the capture so
    // that each pass sees only its own report.
    for (int bad : {3, -1}) {
        EXPECT_EQ(krKinSetFrame(root, bad), -4);
        EXPECT_EQ(capture.take(), "KrError: KinSetFrame: out of range (max_frame = 3)\n");
    }
    // A refused frame leaves the figure unposed.
    EXPECT_EQ(frame(), -1);
}

TEST_F(KinemationFigureTest, SegmentWithoutSitesOfItsOwnHasNoBone) {
    ReturningErrors returning;
    std::string motion = kMotion;
    // Without the ankle, the shin keeps only the site it hangs by.
    const std::string ankle = "  bgnsite name ankle xfm 0 -0.4 0 0 0 0 endsite\n";
    motion.erase(motion.find(ankle), ankle.size());
    EXPECT_EQ(build(motion), -1);
    EXPECT_EQ(capture.text(), "KrError: Kinemation figure of 'walk.mtn': segment \"shin\" has no "
                              "site to shape its bone from.\n");
    // The caller's root is left as it was given, without a figure.
    EXPECT_EQ(root->firstChild, nullptr);
    EXPECT_EQ(krGetObjExtension(root, krKinemationBody), nullptr);
}

TEST_F(KinemationFigureTest, MissingMotionFileIsNamed) {
    ReturningErrors returning;
    KrObj* out = root;
    EXPECT_EQ(krKinNew(world, "none.mtn", nullptr, &out), -1);
    const std::string reports = capture.text();
    const std::string error = "KrError: Kinemation motion file 'none.mtn' cannot be found.\n";
    // The error is checked as the last report, whatever comes before it.
    ASSERT_GE(reports.size(), error.size());
    EXPECT_EQ(reports.substr(reports.size() - error.size()), error);
}

TEST_F(KinemationFigureTest, FigureMadeOnItsOwnRootBecomesATopObject) {
    std::ofstream(folder.path() / "walk.mtn", std::ios::binary) << kMotion;
    KrObj* figure = nullptr;
    // With a null out, the figure gets a root object of its own, which joins the world's top
    // objects.
    ASSERT_EQ(krKinNewTorvanSpecial(world, "walk.mtn", nullptr, &figure), 0) << capture.text();
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(world->topObjects, nullptr);
    EXPECT_EQ(world->topObjects->obj, figure);
    EXPECT_STREQ(figure->head.comment[1], "hips");
    // krKinDelete takes the body extension off, leaving a plain object for krDeleteKrObj to free.
    EXPECT_EQ(krKinDelete(figure), 0);
    EXPECT_EQ(krGetObjExtension(figure, krKinemationBody), nullptr);
    EXPECT_EQ(krDeleteKrObj(figure), 0);
}

TEST_F(KinemationFigureTest, FrameOperationsOnAnObjectWithoutFigureFail) {
    ReturningErrors returning;
    int value = 0;
    // Only two reports follow: NextPosture's names krKinSetFrame, and krKinDelete on null returns
    // -1 without one.
    EXPECT_EQ(krKinGetCurrentFrameNo(root, &value), -1);
    EXPECT_EQ(krKinNextPosture(root), -1);
    EXPECT_EQ(krKinDelete(nullptr), -1);
    EXPECT_EQ(capture.text(), "KrError: krKinGetBodyAndPos: cannot get kinemation body.\n"
                              "KrError: krKinSetFrame: cannot get kinemation body.\n");
}

} // namespace
