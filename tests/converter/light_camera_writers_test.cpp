/*
 * Builds lights and cameras the way a VRML 1.0 reader would leave them, each as an object whose
 * local transform folds the node's own placement into the transforms before it, then runs each
 * converter writer on them and compares the whole VRML 2.0 text. A helper makes the leaf, sets its
 * starting fields, lets a case lambda change them, derives the placement from the final fields and
 * hands the leaf to newPlacedObject. The fixture writes its cases in order and deletes each object
 * before printing a marker line. The expected text is therefore every case's output followed by
 * its own marker.
 */
#include "writer_fixture.h"

#include <functional>
#include <string>

#include "base/matrix_reduce.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "nodes/camera.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/transform_builders.h"
#include "writer/light_camera_writers.h"
#include "writer/writer.h"
#include "writer_notices.h"

namespace {

// A pure translation: the identity rotation with only t set, so multiplying by it moves without
// turning.
KrRotateTrans translation(double x, double y, double z) {
    KrRotateTrans rt;
    krRTIdentity(rt);
    rt.t = {x, y, z};
    return rt;
}

// The rotation is given as axis x y z followed by the angle, and the result has no translation.
KrRotateTrans turn(KrSFRotation rotation) {
    KrRotateTrans rt;
    krGFconvKrSFRotationToKrRotateTrans(rotation, rt);
    return rt;
}

// A VRML 1.0 object as the reader leaves it: its local transform is the
// node's own placement followed by the transforms in force before the node.
KrObj* newPlacedObject(int vrmlType, KrLeaf* leaf, const KrRotateTrans& placement,
                       const KrRotateTrans& before, const char* defName = nullptr) {
    KrObj* object = krGFnewKrObj(vrmlType, "light or camera");
    object->head.vrmlVersion = 2;
    if (defName != nullptr)
        object->head.comment[1] = krStrdup(defName);
    KrRotateTrans local;
    // In the attenuated PointLight case, before is translation 5 0 0 and placement is translation
    // 2 0 1, so local moves by 7 0 1 in all. The expected text shows the writer splitting this
    // back into the Transform's 5 0 0 and the light's own location 2 0 1.
    krRTMult(before, placement, local);
    krGFsetLocalRT(object, local);
    // Once added, the leaf belongs to the object, and deleteObject frees the two together.
    if (leaf != nullptr)
        krAddLeaf(object, 0, leaf);
    return object;
}

KrRotateTrans identity() {
    return translation(0, 0, 0);
}

KrObj* newDirectionalLight(std::function<void(KrDirectionalLight&)> change,
                           const KrRotateTrans& before = identity()) {
    // The new leaf serves as the light record, and its head is what the object stores, so the one
    // allocation is reached and freed through the object.
    auto* light = reinterpret_cast<KrDirectionalLight*>(krNewDirectionalLightLeaf());
    change(*light);
    KrRotateTrans placement;
    // A directional light's placement is only the rotation that gives its direction. Any turn in
    // before therefore changes the direction the writer prints.
    krPFsetKrRTForDirection(light->direction, placement);
    return newPlacedObject(krGEDirectionalLight, &light->head, placement, before);
}

// A VRML 1.0 PointLight: one unit in front of the origin unless changed.
KrObj* newPointLight(std::function<void(KrPointLight&)> change,
                     const KrRotateTrans& before = identity()) {
    auto* light = reinterpret_cast<KrPointLight*>(krNewPointLightLeaf());
    // Location 0 0 1 is the VRML 1.0 starting point, so an unchanged leaf still writes location 0
    // 0 1. Attenuation 1 0 0 matches the VRML 2.0 default and stays unwritten unless a case
    // changes it.
    light->location[2] = 1;
    light->attenuation[0] = 1;
    change(*light);
    return newPlacedObject(krGEPointLight, &light->head,
                           translation(light->location[0], light->location[1], light->location[2]),
                           before);
}

// A SpotLight at the VRML 2.0 defaults unless changed.
KrObj* newSpotLight(std::function<void(KrSpotLight&)> change) {
    auto* light = reinterpret_cast<KrSpotLight*>(krNewSpotLightLeaf());
    // With this cut-off angle and attenuation 1 0 0 matching the VRML 2.0 defaults, an unchanged
    // spot writes SpotLight {}.
    light->cutOffAngle = 0.785398;
    light->attenuation[0] = 1;
    change(*light);
    KrRotateTrans placement;
    krPFsetKrRTForDirection(light->direction, placement);
    // The spot's placement carries both the turn for its direction and its location. before is
    // always identity here, so no spot case is wrapped in a Transform.
    placement.t = {light->location[0], light->location[1], light->location[2]};
    return newPlacedObject(krGESpotLight, &light->head, placement, identity());
}

template <typename Camera>
KrObj* newCamera(int vrmlType, KrLeaf* leaf, std::function<void(Camera&)> change,
                 const KrRotateTrans& before = identity(), const char* defName = nullptr) {
    // The leaf must come from the constructor that matches Camera, as the two wrappers below pair
    // them.
    auto* camera = reinterpret_cast<Camera*>(leaf);
    // Position 0 0 1 and orientation 0 0 1 0 (no turn) are the VRML 1.0 camera defaults. A
    // position of 0 0 10 is what the writer treats as the VRML 2.0 default and leaves out.
    camera->position[0] = camera->position[1] = 0;
    camera->position[2] = 1;
    camera->orientation[0] = camera->orientation[1] = camera->orientation[3] = 0;
    camera->orientation[2] = 1;
    change(*camera);
    // The orientation becomes the rotation part and the position its translation, giving one
    // rotate-translate that turns first and then moves.
    KrRotateTrans placement = turn({camera->orientation[0], camera->orientation[1],
                                    camera->orientation[2], camera->orientation[3]});
    placement.t = {camera->position[0], camera->position[1], camera->position[2]};
    return newPlacedObject(vrmlType, leaf, placement, before, defName);
}

KrObj* newPerspectiveCamera(std::function<void(KrPerspectiveCamera&)> change,
                            const KrRotateTrans& before = identity(),
                            const char* defName = nullptr) {
    return newCamera<KrPerspectiveCamera>(krGEPerspectiveCamera, krNewPerspectiveCameraLeaf(),
                                          change, before, defName);
}

KrObj* newOrthographicCamera(std::function<void(KrOrthographicCamera&)> change) {
    return newCamera<KrOrthographicCamera>(krGEOrthographicCamera, krNewOrthographicCameraLeaf(),
                                           change);
}

// The leaves are freed and the pointers cleared before krGFdeleteKrObj, so the object being
// deleted no longer refers to them.
void deleteObject(KrObj* object) {
    if (object->firstLeaf != nullptr)
        krDeleteAllLeaf(object->firstLeaf);
    object->firstLeaf = object->lastLeaf = nullptr;
    krGFdeleteKrObj(object);
}

// One writer run: a label used in the marker line and in failure messages, the writer under test,
// a factory for a fresh object, and the exact text expected before the marker.
struct WriterCase {
    const char* what;
    int (*write)(KrObj*);
    std::function<KrObj*()> make;
    const char* expected;
};

class LightCameraWritersTest : public WriterOutputTest {
  protected:
    void TearDown() override {
        // The use list is released before the base fixture's own teardown runs.
        krPFdumpDeleteUseList();
        WriterOutputTest::TearDown();
    }
    // Writes each case's object and checks the whole text; a marker line
    // after each case's output names it, so a failure shows which one.
    void expectWritten(std::initializer_list<WriterCase> cases) {
        std::string expected;
        for (const WriterCase& c : cases) {
            // Each object is made, written and deleted before the next case starts, so no case
            // sees another's object.
            KrObj* object = c.make();
            EXPECT_EQ(c.write(object), 0) << c.what;
            deleteObject(object);
            // The marker is printed after the delete so it lands right after the case's own text.
            // An empty expected string therefore means the marker line alone.
            krPF1to2dump("-- %s", c.what);
            expected += std::string(c.expected) + "-- " + c.what + "\n";
        }
        EXPECT_EQ(written(), expected);
    }
};

TEST_F(LightCameraWritersTest, DirectionalLightFieldsAndTheTransformsBeforeIt) {
    expectWritten({
        {"defaults", krPF1to2dumpDirectionalLight, [] { return newDirectionalLight([](auto&) {}); },
         "DirectionalLight {}\n"},
        {"intensity only", krPF1to2dumpDirectionalLight,
         [] { return newDirectionalLight([](auto& light) { light.intensity = 0.5; }); },
         "DirectionalLight {\n"
         "\tintensity 0.5\n"
         "}\n"},
        {"off, coloured, pointing up", krPF1to2dumpDirectionalLight,
         [] {
             return newDirectionalLight([](auto& light) {
                 light.on = 0;
                 light.color = {1, 0, 0};
                 light.direction[1] = 1;
                 light.direction[2] = 0;
             });
         },
         "DirectionalLight {\n"
         "\ton        FALSE\n"
         "\tcolor     1 0 0\n"
         "\tdirection 0 1 0\n"
         "}\n"},
        // Lights in VRML 2.0 reach only their own group's children, so the
        // transforms before the light turn its direction instead of wrapping it.
        {"after a quarter turn about Y", krPF1to2dumpDirectionalLight,
         [] {
             // A quarter turn about +Y takes the default direction 0 0 -1 to -1 0 0, and that is
             // what the writer prints.
             return newDirectionalLight([](auto&) {},
                                        turn({0, 1, 0, 1.5707963267948966}));
         },
         "DirectionalLight {\n"
         "\tdirection -1 0 0\n"
         "}\n"},
    });
}

TEST_F(LightCameraWritersTest, PointAndSpotLightsTestAgainstTheVrml2Defaults) {
    expectWritten({
        {"VRML 1.0 default location", krPF1to2dumpPointLight,
         [] { return newPointLight([](auto&) {}); },
         "PointLight {\n"
         "\tlocation 0 0 1\n"
         "}\n"},
        {"at the origin", krPF1to2dumpPointLight,
         [] { return newPointLight([](auto& light) { light.location[2] = 0; }); },
         "PointLight {}\n"},
        {"attenuated, after a translation", krPF1to2dumpPointLight,
         [] {
             return newPointLight(
                 [](auto& light) {
                     light.location[0] = 2;
                     light.attenuation[1] = 0.5;
                 },
                 translation(5, 0, 0));
         },
         "Transform {\n"
         "\ttranslation 5 0 0\n"
         "\tchildren [\n"
         "\t\tPointLight {\n"
         "\t\t\tlocation    2 0 1\n"
         "\t\t\tattenuation 1 0.5 0\n"
         "\t\t}\n"
         "\t]\n"
         "}\n"},
        {"spot with a drop-off rate only", krPF1to2dumpSpotLight,
         [] { return newSpotLight([](auto& light) { light.dropOffRate = 0.5; }); },
         "SpotLight {\n"
         "}\n"},
        {"spot at the defaults", krPF1to2dumpSpotLight, [] { return newSpotLight([](auto&) {}); },
         "SpotLight {}\n"},
        // 1.570796 is the default of beamWidth, not of cutOffAngle.
        {"spot with a cut-off of 90 degrees, moved and turned", krPF1to2dumpSpotLight,
         [] {
             return newSpotLight([](auto& light) {
                 light.cutOffAngle = 1.570796;
                 light.location[1] = 3;
                 light.direction[0] = 1;
                 light.direction[2] = 0;
             });
         },
         "SpotLight {\n"
         "\tlocation    0 3 0\n"
         "\tdirection   1 0 0\n"
         "\tcutOffAngle 1.5708\n"
         "}\n"},
    });
}

// The last case is an object with no leaf: it writes nothing at all, yet the writer still returns
// 0.
TEST_F(LightCameraWritersTest, CamerasBecomeViewpointsInsideTheTransformsBeforeThem) {
    expectWritten({
        {"orthographic at the VRML 1.0 default", krPF1to2dumpOrthographicCamera,
         [] { return newOrthographicCamera([](auto&) {}); },
         "Viewpoint {\n"
         "\tposition 0 0 1\n"
         "}\n"},
        {"orthographic at the VRML 2.0 default", krPF1to2dumpOrthographicCamera,
         [] { return newOrthographicCamera([](auto& camera) { camera.position[2] = 10; }); },
         "Viewpoint {\n"
         "}\n"},
        {"perspective with a height angle", krPF1to2dumpPerspectiveCamera,
         [] {
             return newPerspectiveCamera([](auto& camera) {
                 camera.position[2] = 10;
                 camera.heightAngle = 0.5;
             });
         },
         "Viewpoint {\n"
         "\tfieldOfView 0.5\n"
         "}\n"},
        {"turned and moved after a translation and a rotation", krPF1to2dumpPerspectiveCamera,
         [] {
             // before is the translation 1 2 0 followed by a 0.5 radian turn about Y. The expected
             // Transform gives these back as translation and rotation, with the DEF name placed on
             // the Viewpoint inside it.
             KrRotateTrans before;
             krRTMult(translation(1, 2, 0), turn({0, 1, 0, 0.5}), before);
             return newPerspectiveCamera(
                 [](auto& camera) {
                     camera.position[0] = 3;
                     camera.orientation[0] = 1;
                     camera.orientation[2] = 0;
                     camera.orientation[3] = -0.2;
                 },
                 before, "Eye");
         },
         "Transform {\n"
         "\ttranslation 1 2 0\n"
         "\trotation    0 1 0  0.5\n"
         "\tchildren [\n"
         "\t\tDEF Eye Viewpoint {\n"
         "\t\t\tposition    3 0 1\n"
         "\t\t\torientation 1 0 0 -0.2\n"
         "\t\t}\n"
         "\t]\n"
         "}\n"},
        {"no camera leaf", krPF1to2dumpPerspectiveCamera,
         [] { return newPlacedObject(krGEPerspectiveCamera, nullptr, identity(), identity()); },
         ""},
    });
}

} // namespace
