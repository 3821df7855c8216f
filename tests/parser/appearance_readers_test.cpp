// Appearance and Kavo_Appearance read from VRML 2.0 text into a world with the
// real readers: what a shape object ends up attached to and carrying.

#include "readers/appearance_readers.h"

#include "world_reader_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/node_types.h"
#include "element_stack.h"
#include "nodes/appearance.h"
#include "nodes/shape.h"
#include "nodes/texture.h"
#include "scene/leaf.h"
#include "scene/object.h"

namespace {

using world_test::kVrml2;

// Fixture for reading VRML 2.0 text into a world and inspecting the objects made. SetUp calls
// krPFreplaceNodeReader with nullptr for every type in kShapeTypes and for Material, and does so
// only after the base SetUp has run.
class AppearanceWorldTest : public world_test::WorldReaderTest {
  protected:
    void SetUp() override {
        WorldReaderTest::SetUp();
        for (int type : world_test::kShapeTypes)
            krPFreplaceNodeReader(type, nullptr);
        krPFreplaceNodeReader(krGEMaterial, nullptr);
    }

    // Puts the VRML 2.0 header in front of the body. A nonzero read result fails the test without
    // stopping it, and the captured messages are printed. The top objects made so far are returned
    // either way.
    std::vector<KrObj*> readTops(const std::string& body) {
        EXPECT_EQ(read(std::string(kVrml2) + body), 0) << capture.text();
        return tops();
    }

    // Reads each leaf as a KrShape. The first leaf without KR_SHAPE_DBLSIDE gives false, and an
    // object with no leaves also gives false. So true means the object has at least one leaf and
    // every leaf carries the flag.
    static bool doubleSided(const KrObj* object) {
        for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
            if ((reinterpret_cast<KrShape*>(leaf)->flags & KR_SHAPE_DBLSIDE) == 0)
                return false;
        return object->firstLeaf != nullptr;
    }
};

// Without an appearance field the shape still gets an Appearance and a Material. The Appearance
// points at that same Material, whose values are 0.8 for diffuse red and 0.2 for ambient
// intensity.
TEST_F(AppearanceWorldTest, ShapeWithoutAppearanceStillGetsADefaultMaterial) {
    std::vector<KrObj*> objects = readTops("Shape { geometry Sphere {} }\n");
    ASSERT_EQ(objects.size(), 1u) << capture.text();
    const KrObj* sphere = objects[0];
    ASSERT_NE(sphere->slots.get().pAppearance, nullptr);
    ASSERT_NE(sphere->slots.get().pMaterial, nullptr);
    EXPECT_EQ(sphere->slots.get().pAppearance->material, sphere->slots.get().pMaterial);
    EXPECT_EQ(sphere->slots.get().pMaterial->diffuseColor.r, 0.8);
    EXPECT_EQ(sphere->slots.get().pMaterial->ambientIntensity, 0.2);
}

// Each child of the Appearance lands in its own slot on the object. The Appearance node points at
// those same three nodes, so the slots and the appearance lead to one node for each field.
TEST_F(AppearanceWorldTest, AppearanceAttachesItsMaterialTextureAndTransform) {
    std::vector<KrObj*> objects =
        readTops("Shape {\n"
                 "  appearance Appearance {\n"
                 "    material Material { diffuseColor 1 0 0 }\n"
                 "    texture ImageTexture { url \"checker.png\" repeatS FALSE }\n"
                 "    textureTransform TextureTransform { rotation 0.5 }\n"
                 "  }\n"
                 "  geometry Box {}\n"
                 "}\n");
    ASSERT_EQ(objects.size(), 1u) << capture.text();
    const KrObj* box = objects[0];
    const KrMwAppearance* appearance = box->slots.get().pAppearance;
    ASSERT_NE(appearance, nullptr);
    ASSERT_NE(box->slots.get().pMaterial, nullptr);
    EXPECT_EQ(box->slots.get().pMaterial->diffuseColor.r, 1.0);
    EXPECT_EQ(box->slots.get().pMaterial->diffuseColor.g, 0.0);
    ASSERT_NE(box->slots.get().pImageTexture, nullptr);
    EXPECT_EQ(box->slots.get().pImageTexture->repeatS, 0);
    ASSERT_NE(box->slots.get().pTextureTransform, nullptr);
    EXPECT_EQ(box->slots.get().pTextureTransform->rotation, 0.5);
    EXPECT_EQ(appearance->material, box->slots.get().pMaterial);
    EXPECT_EQ(appearance->imageTexture, box->slots.get().pImageTexture);
    EXPECT_EQ(appearance->textureTransform, box->slots.get().pTextureTransform);
}

// The kind of the texture node picks the slot. A MovieTexture fills the movie slot and the
// Appearance's movieTexture, and leaves the image-texture slot empty.
TEST_F(AppearanceWorldTest, MovieTextureOfAnAppearanceReachesTheShape) {
    std::vector<KrObj*> objects =
        readTops("Shape { appearance Appearance { texture MovieTexture { url \"clip.mpg\" } }\n"
                 "        geometry Box {} }\n");
    ASSERT_EQ(objects.size(), 1u) << capture.text();
    ASSERT_NE(objects[0]->slots.get().pAppearance, nullptr);
    EXPECT_NE(objects[0]->slots.get().pMovieTexture, nullptr);
    EXPECT_EQ(objects[0]->slots.get().pAppearance->movieTexture,
              objects[0]->slots.get().pMovieTexture);
    EXPECT_EQ(objects[0]->slots.get().pImageTexture, nullptr);
}

// All three shapes get Red's colour through DEF and USE, but each one holds a different Appearance
// pointer. All three pairs are compared because two inequalities alone would not rule out the
// first and third being the same.
TEST_F(AppearanceWorldTest, EveryUseOfAnAppearanceGetsANodeOfItsOwn) {
    std::vector<KrObj*> objects = readTops(
        "Shape { appearance DEF Red Appearance { material Material { diffuseColor 1 0 0 } }\n"
        "        geometry Sphere {} }\n"
        "Shape { appearance USE Red geometry Box {} }\n"
        "Shape { appearance USE Red geometry Cone {} }\n");
    ASSERT_EQ(objects.size(), 3u) << capture.text();
    for (const KrObj* object : objects) {
        ASSERT_NE(object->slots.get().pAppearance, nullptr);
        ASSERT_NE(object->slots.get().pMaterial, nullptr);
        EXPECT_EQ(object->slots.get().pMaterial->diffuseColor.r, 1.0);
        EXPECT_EQ(object->slots.get().pMaterial->diffuseColor.g, 0.0);
    }
    EXPECT_NE(objects[0]->slots.get().pAppearance, objects[1]->slots.get().pAppearance);
    EXPECT_NE(objects[1]->slots.get().pAppearance, objects[2]->slots.get().pAppearance);
    EXPECT_NE(objects[0]->slots.get().pAppearance, objects[2]->slots.get().pAppearance);
}

// The misplaced Appearance only produces the message. Reading goes on, and the Shape after the
// Group still gets a material.
TEST_F(AppearanceWorldTest, AppearanceOutsideAShapeIsSkippedWithItsMessage) {
    std::vector<KrObj*> objects = readTops("Group { children [ Appearance {} ] }\n"
                                           "Shape { geometry Sphere {} }\n");
    EXPECT_NE(capture.text().find("'Appearance' node should be located in 'Shape' node's "
                                  "'appearance' field."),
              std::string::npos)
        << capture.text();
    ASSERT_FALSE(objects.empty());
    EXPECT_NE(objects.back()->slots.get().pMaterial, nullptr);
}

// The Kavo_Appearance affects only the Shape right after it. The sphere is double-sided and has
// "two-sided" in comment[3], while the cone has neither. The solid value read afterwards is 1.
TEST_F(AppearanceWorldTest, KavoAppearanceReachesTheNextObjectOnly) {
    std::vector<KrObj*> objects =
        readTops("Kavo_Appearance { backface TRUE description \"two-sided\" }\n"
                 "Shape { geometry Sphere {} }\n"
                 "Shape { geometry Cone {} }\n");
    ASSERT_EQ(objects.size(), 2u) << capture.text();
    EXPECT_TRUE(doubleSided(objects[0]));
    ASSERT_NE(objects[0]->head.comment[3], nullptr);
    EXPECT_STREQ(objects[0]->head.comment[3], "two-sided");
    EXPECT_FALSE(doubleSided(objects[1]));
    EXPECT_EQ(objects[1]->head.comment[3], nullptr);
    EXPECT_EQ(krPFgetSolidKrKavoAppearance(), 1);
}

} // namespace
