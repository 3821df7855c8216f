/*
 * Sets and reads node fields through the generic node-field calls and some type-specific ones, on
 * objects built in a fresh world for each test. Transform fields land in the object's placement
 * part, which the first write makes. A field kind the node does not take, or a value of the wrong
 * data type, is refused with -1 and a warning, and the fixture captures the warning as text.
 * Further tests cover adding children, the authoring trial that puts values back on stop, and
 * fields of lights, Viewpoint, NavigationInfo, Background and Switch.
 */
#include "nodes/object_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "host/authoring.h"
#include "host/hooks.h"
#include "nodes/bindables.h"
#include "nodes/camera.h"
#include "nodes/node_head.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

// SetUp clears the global flags and makes a world. TearDown puts back any viewer hook a test
// replaced, expects the world to delete with 0 and clears the flags again. Together they keep one
// test's global state out of the next.
class ObjectFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        krResetViewerHooks();
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // A top object of the type, with the leaf when one is given.
    KrObj* object(int vrmlType, KrLeaf* leaf = nullptr, bool top = true) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        obj->head.vrmlType = vrmlType;
        // With top false, the object is neither a top object nor a child, so a test can link it
        // later through krAddChild or addChildren.
        if (top) {
            EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        }
        if (leaf != nullptr)
            krAddLeaf(obj, 0, leaf);
        return obj;
    }

    // Every write goes through the generic entry, with the second argument null. The warning texts
    // name the type's own setter, so the type set on the head picks the handler.
    int set(KrObj* obj, int kind, int dataType, void* value) {
        return krGFsetNodeField(&obj->head, nullptr, kind, dataType, value);
    }

    // The value a getter hands out, with its data type.
    template <typename Value> const Value* get(KrObj* obj, int kind, int expectedType) {
        // Start at -1 and null, so a getter that returns 0 without filling them fails the type
        // check.
        int dataType = -1;
        void* value = nullptr;
        EXPECT_EQ(krGFgetNodeField(&obj->head, nullptr, kind, &dataType, &value), 0);
        EXPECT_EQ(dataType, expectedType);
        // Points into the node's own storage; the Transform test checks the address.
        return static_cast<const Value*>(value);
    }

    KrWorld* world = nullptr;
    KrDiagnosticCapture capture;
};

// --- Transform --------------------------------------------------------------------------

struct TransformRow {
    int kind;
    int dataType;
    // Three values for a vector, or four for a rotation (axis, then angle); vectors leave the
    // fourth at 0.
    double value[4];
    // The getter's pointer must be exactly the made placement part plus this many bytes.
    std::size_t offset;
};

// For each of the five Transform fields, writes a value and reads it back. The first write must
// have made the placement part, and the returned pointer must lie inside it at the field's offset.
TEST_F(ObjectFieldsTest, TransformFieldsAreSetAndReadAtTheObjectsOwnPlacement) {
    const TransformRow rows[] = {
        {krGEfieldCenter, krGEsfVec3f, {1, 2, 3}, offsetof(KrObjPlacement, center)},
        {krGEfieldRotation, krGEsfRotation, {0, 1, 0, 0.5}, offsetof(KrObjPlacement, rotation)},
        {krGEfieldScale, krGEsfVec3f, {2, 2, 2}, offsetof(KrObjPlacement, scale)},
        {krGEfieldScaleOrientation,
         krGEsfRotation,
         {1, 0, 0, 0.25},
         offsetof(KrObjPlacement, scaleOrientation)},
        {krGEfieldTranslation, krGEsfVec3f, {4, 5, 6}, offsetof(KrObjPlacement, translation)},
    };
    KrObj* obj = object(krGETransform);
    for (const TransformRow& row : rows) {
        SCOPED_TRACE(krGFVRMLFieldKind2Str(row.kind));
        double value[4];
        // row is const, so the value is copied to a writable array for the setter's void*
        // parameter.
        std::copy(std::begin(row.value), std::end(row.value), value);
        EXPECT_EQ(set(obj, row.kind, row.dataType, value), 0);
        const double* got = get<double>(obj, row.kind, row.dataType);
        ASSERT_TRUE(obj->placement.isMade());
        EXPECT_EQ(reinterpret_cast<const char*>(got),
                  reinterpret_cast<const char*>(obj->placement.made()) + row.offset);
        int count = row.dataType == krGEsfRotation ? 4 : 3;
        for (int i = 0; i < count; ++i)
            EXPECT_DOUBLE_EQ(got[i], row.value[i]);
    }
    // Valid fields write no warning.
    EXPECT_EQ(capture.text(), "");
}

// Four refusals, each returning -1 with its own warning. The setter does not change bboxCenter,
// the getter refuses children, "on" is no Transform field, and a translation given as a rotation
// has the wrong data type.
TEST_F(ObjectFieldsTest, TransformRefusesUnknownUnimplementedAndMistypedFields) {
    KrObj* obj = object(krGETransform);
    KrSFVec3f value{1, 1, 1};
    EXPECT_EQ(set(obj, krGEfieldBboxCenter, krGEsfVec3f, &value), -1);
    int dataType = 0;
    void* got = nullptr;
    EXPECT_EQ(krGFgetTransformField(&obj->head, krGEfieldChildren, &dataType, &got), -1);
    EXPECT_EQ(set(obj, krGEfieldOn, krGEsfBool, &value), -1);
    EXPECT_EQ(set(obj, krGEfieldTranslation, krGEsfRotation, &value), -1);
    EXPECT_EQ(capture.text(),
              "KrWarning: krGFsetTransformField : changing 'bboxCenter' is not implemented yet.\n"
              "KrWarning: krGFgetTransformField : changing 'children' is not implemented yet.\n"
              "KrWarning: krGFsetTransformField : invalid field kind. 'on'\n"
              "KrWarning: krGFsetTransformField : wrong data type for 'translation'.\n");
    // The refused translation left the stored value at its initial 0.
    EXPECT_EQ(obj->placement.get().translation[0], 0.0);
}

// addChildren appends each listed object after the existing child, in list order, so the count
// goes from 1 to 3, with a second and b last.
TEST_F(ObjectFieldsTest, AddChildrenAppendsFreeObjectsInOrderAndRefusesTheOthers) {
    KrObj* parent = object(krGETransform);
    KrObj* existing = object(krGETransform, nullptr, false);
    ASSERT_EQ(krAddChild(parent, existing), 0);
    KrObj* a = object(krGETransform, nullptr, false);
    KrObj* b = object(krGEGroup, nullptr, false);
    KrSFNode nodes[] = {&a->head, &b->head};
    KrMFNode list{2, nodes};
    EXPECT_EQ(set(parent, krGEfieldAddChildren, krGEmfNode, &list), 0);
    ASSERT_EQ(parent->childCount, 3);
    EXPECT_EQ(parent->firstChild->next->obj, a);
    EXPECT_EQ(parent->lastChild->obj, b);

    // Already placed, an ancestor, a top object, and a node record.
    KrObj* top = object(krGETransform);
    KrNavigationInfo* record = krGFnewKrNavigationInfo();
    KrSFNode refused[] = {&a->head, &parent->head, &top->head, &record->head, nullptr};
    KrMFNode refusedList{5, refused};
    // The list is refused as a whole: a gains no child, and parent does not become a child of its
    // own descendant.
    EXPECT_EQ(set(a, krGEfieldAddChildren, krGEmfNode, &refusedList), -1);
    EXPECT_EQ(a->childCount, 0);
    EXPECT_EQ(parent->parent, nullptr);
    krGFdeleteKrNavigationInfo(record);

    // removeChildren returns 0 here yet unlinks nothing.
    EXPECT_EQ(set(parent, krGEfieldRemoveChildren, krGEmfNode, &list), 0);
    EXPECT_EQ(parent->childCount, 3) << "removed nodes stay children";
}

// --- Authoring trial ------------------------------------------------------------------------

TEST_F(ObjectFieldsTest, StoppingATrialRestoresTheValueFromBeforeItsFirstChange) {
    KrObj* obj = object(krGETransform);
    KrSFRotation original{0, 0, 1, 0.1};
    ASSERT_EQ(set(obj, krGEfieldRotation, krGEsfRotation, &original), 0);
    KrSFVec3f untouched{7, 8, 9};
    ASSERT_EQ(set(obj, krGEfieldTranslation, krGEsfVec3f, &untouched), 0);

    // Between start and stop, the first change of a field records its earlier value. The three
    // trial rotations therefore leave 0.1 to restore, and the translation, untouched in the trial,
    // stays at 7.
    Auth_BackUpStart();
    for (double angle : {0.5, 1.0, 1.5}) {
        KrSFRotation trial{0, 1, 0, angle};
        ASSERT_EQ(set(obj, krGEfieldRotation, krGEsfRotation, &trial), 0);
    }
    EXPECT_DOUBLE_EQ(obj->placement.get().rotation[3], 1.5);
    // The stop writes the recorded values back and clears the node's backup list.
    Auth_BackUpStop();

    EXPECT_DOUBLE_EQ(obj->placement.get().rotation[2], 1.0);
    EXPECT_DOUBLE_EQ(obj->placement.get().rotation[3], 0.1);
    EXPECT_DOUBLE_EQ(obj->placement.get().translation[0], 7.0);
    EXPECT_EQ(obj->head.backupList, nullptr);

    // Outside a trial nothing is recorded, and a stop restores nothing.
    KrSFRotation later{1, 0, 0, 2.0};
    ASSERT_EQ(set(obj, krGEfieldRotation, krGEsfRotation, &later), 0);
    Auth_BackUpStop();
    EXPECT_DOUBLE_EQ(obj->placement.get().rotation[3], 2.0);
    EXPECT_EQ(capture.text(), "");
}

// gone is changed in the trial and deleted before the stop. The stop must then put back only
// kept's translation, 0, and leave gone's freed memory alone.
TEST_F(ObjectFieldsTest, ANodeDeletedDuringATrialIsNotRestoredIntoFreedMemory) {
    KrObj* kept = object(krGETransform);
    KrObj* gone = object(krGETransform, nullptr, false);
    Auth_BackUpStart();
    KrSFVec3f moved{1, 2, 3};
    ASSERT_EQ(set(gone, krGEfieldTranslation, krGEsfVec3f, &moved), 0);
    ASSERT_EQ(set(kept, krGEfieldTranslation, krGEsfVec3f, &moved), 0);
    EXPECT_EQ(krDeleteKrObj(gone), 0);
    Auth_BackUpStop();
    EXPECT_EQ(kept->placement.get().translation[0], 0.0);
}

// --- Lights ---------------------------------------------------------------------------------

TEST_F(ObjectFieldsTest, DirectionalLightDirectionIsKeptAsTheObjectsRotation) {
    // The direction becomes the object's rotation and is turned back into a vector when read, so
    // the components are compared within 1e-9 rather than exactly.
    KrObj* light = object(krGEDirectionalLight, krNewDirectionalLightLeaf());
    for (KrSFVec3f direction : {KrSFVec3f{0, 0, -1}, KrSFVec3f{1, 0, 0}, KrSFVec3f{0, -1, 0}}) {
        ASSERT_EQ(set(light, krGEfieldDirection, krGEsfVec3f, &direction), 0);
        const auto* got = get<KrSFVec3f>(light, krGEfieldDirection, krGEsfVec3f);
        EXPECT_NEAR(got->x, direction.x, 1e-9);
        EXPECT_NEAR(got->y, direction.y, 1e-9);
        EXPECT_NEAR(got->z, direction.z, 1e-9);
    }
    KrSFVec3f ahead{0, 0, -1};
    ASSERT_EQ(set(light, krGEfieldDirection, krGEsfVec3f, &ahead), 0);
    EXPECT_NEAR(light->placement.get().rotation[3], 0.0, 1e-9) << "(0, 0, -1) is no turn at all";
}

// Attenuation goes into the first leaf of a point or spot light, and a directional light refuses
// it with a warning. A point light's location becomes the object's translation.
TEST_F(ObjectFieldsTest, AttenuationIsALeafFieldOfPointAndSpotLightsOnly) {
    KrObj* point = object(krGEPointLight, krNewPointLightLeaf());
    KrObj* spot = object(krGESpotLight, krNewSpotLightLeaf());
    KrObj* directional = object(krGEDirectionalLight, krNewDirectionalLightLeaf());
    KrSFVec3f attenuation{1, 0.5, 0.25};
    EXPECT_EQ(set(point, krGEfieldAttenuation, krGEsfVec3f, &attenuation), 0);
    EXPECT_EQ(set(spot, krGEfieldAttenuation, krGEsfVec3f, &attenuation), 0);
    // The first leaf is read as the light record its leaf constructor made.
    EXPECT_EQ(reinterpret_cast<KrPointLight*>(point->firstLeaf)->attenuation[1], 0.5);
    EXPECT_EQ(reinterpret_cast<KrSpotLight*>(spot->firstLeaf)->attenuation[2], 0.25);
    EXPECT_EQ(set(directional, krGEfieldAttenuation, krGEsfVec3f, &attenuation), -1);
    EXPECT_EQ(capture.text(),
              "KrWarning: krGFsetDirectionalLightField : invalid field kind. 'attenuation'\n");

    KrSFFloat intensity = 0.3;
    EXPECT_EQ(set(spot, krGEfieldIntensity, krGEsfFloat, &intensity), 0);
    EXPECT_DOUBLE_EQ(*get<double>(spot, krGEfieldIntensity, krGEsfFloat), 0.3);
    KrSFVec3f location{1, 2, 3};
    EXPECT_EQ(set(point, krGEfieldLocation, krGEsfVec3f, &location), 0);
    EXPECT_EQ(point->placement.get().translation[2], 3.0);
}

// --- Viewpoint, NavigationInfo, Background, Switch ----------------------------------------

TEST_F(ObjectFieldsTest, ViewpointKeepsItsOwnCopyOfTheDescription) {
    KrObj* viewpoint = object(krGEViewpoint, krNewPerspectiveCameraLeaf());
    std::string text = "Entrance";
    EXPECT_EQ(set(viewpoint, krGEfieldDescription, krGEsfString, text.data()), 0);
    // Changing the caller's buffer after the set leaves the stored text as it was, so the setter
    // keeps its own copy.
    text[0] = 'X';
    EXPECT_STREQ(get<char>(viewpoint, krGEfieldDescription, krGEsfString), "Entrance");
    KrSFFloat angle = 0.5;
    EXPECT_EQ(set(viewpoint, krGEfieldFieldOfView, krGEsfFloat, &angle), 0);
    EXPECT_DOUBLE_EQ(*get<double>(viewpoint, krGEfieldFieldOfView, krGEsfFloat), 0.5);
    KrSFBool jump = 1;
    EXPECT_EQ(set(viewpoint, krGEfieldJump, krGEsfBool, &jump), 0);
    KrSFVec3f position{0, 1.6, 5};
    EXPECT_EQ(set(viewpoint, krGEfieldPosition, krGEsfVec3f, &position), 0);
    // jump is only checked to be accepted; position reads back as a vector.
    EXPECT_DOUBLE_EQ(get<KrSFVec3f>(viewpoint, krGEfieldPosition, krGEsfVec3f)->y, 1.6);
}

// The last speed the navigation hook received; TearDown puts the hooks back.
double speedSeen = 0.0;

// A speed of -2 reaches the browser hook as its magnitude 2. Reading the speed still gives the
// world's record, 1.0, so this set leaves the world's speed alone. visibilityLimit, by contrast,
// is written into the world's record.
TEST_F(ObjectFieldsTest, NavigationSpeedGoesToTheBrowserAsAMagnitude) {
    krViewerHooks().krUFsetBrowserNavigationSpeed = [](double speed) { speedSeen = speed; };
    KrNavigationInfo* info = krGFnewKrNavigationInfo();
    // Tied to the test's world by hand, so the setters reach the world's navigation record.
    info->head.world = world;
    world->navigationInfo.speed = 1.0;
    KrSFFloat speed = -2.0;
    EXPECT_EQ(krGFsetNodeField(&info->head, nullptr, krGEfieldSpeed, krGEsfFloat, &speed), 0);
    EXPECT_EQ(speedSeen, 2.0);
    int dataType = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetNodeField(&info->head, nullptr, krGEfieldSpeed, &dataType, &value), 0);
    EXPECT_EQ(*static_cast<double*>(value), 1.0);
    KrSFFloat limit = 30.0;
    EXPECT_EQ(krGFsetNodeField(&info->head, nullptr, krGEfieldVisibilityLimit, krGEsfFloat, &limit),
              0);
    EXPECT_EQ(world->navigationInfo.visibilityLimit, 30.0) << "the world's record is changed";
    krGFdeleteKrNavigationInfo(info);
}

// skyAngle stores a two-value float list and reads back with count 2. A bind event is refused with
// -1 and two warnings.
TEST_F(ObjectFieldsTest, BackgroundAnglesAndBindRefusal) {
    KrBackground* background = krGFnewKrBackground();
    // Here the node head sits one level deeper, inside the record's own head.
    background->head.head.world = world;
    double angles[] = {0.5, 1.0};
    KrMFFloat list{2, angles};
    EXPECT_EQ(krGFsetBackgroundField(&background->head.head, krGEfieldSkyAngle, krGEmfFloat, &list),
              0);
    int dataType = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetBackgroundField(&background->head.head, krGEfieldSkyAngle, &dataType, &value),
              0);
    EXPECT_EQ(static_cast<KrMFFloat*>(value)->count, 2);
    KrSFBool yes = 1;
    EXPECT_EQ(krGFsetBackgroundField(&background->head.head, krGEfieldBind, krGEsfBool, &yes), -1);
    EXPECT_EQ(capture.text(), "KrWarning: krGFsetBackgroundField :changing 'bind' is not "
                              "implemented yet.\nKrWarning: krGFsetBackgroundField: EventIn "
                              "failed\n");
    // The record is freed by hand, since it was never linked into the world.
    krGFdeleteKrBackground(background);
}

TEST_F(ObjectFieldsTest, SwitchWhichChoiceNeedsChildren) {
    KrObj* choice = object(krGESwitch);
    int dataType = 0;
    // value starts non-null, so the getter is seen to write null into it when there is no child.
    void* value = &dataType;
    EXPECT_EQ(krGFgetSwitchField(&choice->head, krGEfieldWhichChoice, &dataType, &value), -1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(capture.text(), "KrWarning: krGFgetSwitchField : no child object\n");
}

} // namespace
