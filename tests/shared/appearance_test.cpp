/*
 * Checks the Material, Color and Appearance node records against scenes built by the
 * ColorMaterialScene fixture. A field set on a node record, through krGFsetNodeField or the node's
 * own setter, is expected to reach the KrMaterial of every leaf of each shape that owns the node,
 * and the tests compare those lists as flat r, g, b runs. MaterialTest adds one fresh Material to
 * the world for each test. FaceColorTest also adds a three-entry Color and builds indexed face or
 * line sets around it, and AppearanceTest adds an Appearance. Warnings are compared through the
 * fixture's capture.
 */
#include "nodes/appearance.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/field_types.h"
#include "base/node_types.h"
#include "color_material_scene.h"
#include "host/authoring.h"
#include "nodes/geometry_props.h"

namespace {

// Sizes the list with krGFinitMFColor, expecting 0, then copies each colour in; the caller
// releases the list with krGFclearMFColor, as 334, 390 and 434 do.
KrMFColor colors(std::vector<KrSFColor> values) {
    KrMFColor list{};
    EXPECT_EQ(krGFinitMFColor(&list, static_cast<int>(values.size())), 0);
    for (size_t i = 0; i < values.size(); ++i)
        list.array[i] = values[i];
    return list;
}

class MaterialTest : public ColorMaterialScene {
  protected:
    // The base SetUp runs first because world comes from it; a failed ASSERT here stops the test
    // before its body runs.
    void SetUp() override {
        ColorMaterialScene::SetUp();
        material = krGFnewKrMwMaterial();
        ASSERT_NE(material, nullptr);
        ASSERT_EQ(krGFaddMaterialToWorld(world, material), 0);
    }

    // Enters through the generic krGFsetNodeField with the material's innermost head, which is the
    // same entry point the Color and Appearance tests use for their nodes.
    int set(int kind, int dataType, void* value) {
        return krGFsetNodeField(&material->head.head, nullptr, kind, dataType, value);
    }

    KrMwMaterial* material = nullptr;
};

// Clearing is expected to restore the defaults (0.8 grey diffuse, 0.2 ambient intensity and
// shininess, no transparency), to empty the owner list, and to null the pMaterial slot of both
// shapes.
TEST_F(MaterialTest, NewAndClearedMaterialHoldTheDefaultsAndClearDetachesOwners) {
    KrObj* box = object(krGEBox, krNewCubeLeaf());
    KrObj* sphere = object(krGESphere, krNewSphereLeaf());
    ASSERT_EQ(krGFattachMaterialToShape(box, material), 0);
    ASSERT_EQ(krGFattachMaterialToShape(sphere, material), 0);
    material->diffuseColor = {1, 0, 0};
    material->transparency = 0.5;

    ASSERT_EQ(krGFclearKrMwMaterial(material), 0);

    EXPECT_DOUBLE_EQ(material->diffuseColor.g, 0.8);
    EXPECT_DOUBLE_EQ(material->ambientIntensity, 0.2);
    EXPECT_DOUBLE_EQ(material->shininess, 0.2);
    EXPECT_DOUBLE_EQ(material->transparency, 0.0);
    EXPECT_EQ(material->head.owners, nullptr);
    EXPECT_EQ(box->slots.get().pMaterial, nullptr);
    EXPECT_EQ(sphere->slots.get().pMaterial, nullptr);
}

TEST_F(MaterialTest, DiffuseColorReachesEveryLeafOfABox) {
    KrObj* box = object(krGEBox, krNewCubeLeaf());
    // Each leaf gets two entries, so the set is expected to write only the first and leave the
    // second at zero in every list.
    for (KrLeaf* leaf = box->firstLeaf; leaf != nullptr; leaf = leaf->next)
        sizeMaterial(leaf, 2);
    ASSERT_EQ(krGFattachMaterialToShape(box, material), 0);
    material->ambientIntensity = 0.5;
    material->shininess = 0.7;

    KrSFColor red{1, 0, 0};
    ASSERT_EQ(set(krGEfieldDiffuseColor, krGEsfColor, &red), 0);

    int leaves = 0;
    for (KrLeaf* leaf = box->firstLeaf; leaf != nullptr; leaf = leaf->next, ++leaves) {
        const KrMaterial& m = materialOf(leaf);
        EXPECT_EQ(flat(m.diffuseColor), (std::vector<double>{1, 0, 0, 0, 0, 0}));
        // Red diffuse with intensity 0.5 is expected to give an ambient colour of grey 0.5, not
        // red scaled to (0.5, 0, 0); shininess 0.7 goes to entry 0 only, and this holds on all 6
        // leaves of the box.
        EXPECT_EQ(flat(m.ambientColor), (std::vector<double>{0.5, 0.5, 0.5, 0, 0, 0}));
        EXPECT_DOUBLE_EQ(m.ambientIntensity, 0.5);
        EXPECT_DOUBLE_EQ(m.shininess.array[0], 0.7);
        EXPECT_DOUBLE_EQ(m.shininess.array[1], 0.0);
    }
    EXPECT_EQ(leaves, 6);
}

TEST_F(MaterialTest, OwnerOfAnotherTypeWarnsAndIsSkipped) {
    KrObj* transform = object(krGETransform, nullptr);
    ASSERT_EQ(krGFattachMaterialToShape(transform, material), 0);
    double shininess = 0.9;
    // The Transform owner only draws the warning: the set still returns 0, and the material's own
    // shininess becomes 0.9.
    EXPECT_EQ(set(krGEfieldShininess, krGEsfFloat, &shininess), 0);
    EXPECT_EQ(capture.take(),
              "KrWarning: krGFsetMaterialField : invalid VRML type for changing its "
              "Material. (Transform)\n");
    EXPECT_DOUBLE_EQ(material->shininess, 0.9);
}

TEST_F(MaterialTest, UnknownKindStoresNothingYetUpdatesTheOwners) {
    // Without owners there is no update to give a result.
    KrSFColor red{1, 0, 0};
    // An unknown kind returns 0 with a warning and leaves diffuse at its 0.8 default; once a
    // sphere owns the material, its one leaf shows that default.
    EXPECT_EQ(set(krGEfieldColor, krGEsfColor, &red), 0);
    EXPECT_EQ(capture.take(), "KrWarning: krGFsetMaterialField : invalid field kind (color)\n");

    KrObj* sphere = object(krGESphere, krNewSphereLeaf());
    sizeMaterial(sphere->firstLeaf, 1);
    ASSERT_EQ(krGFattachMaterialToShape(sphere, material), 0);
    EXPECT_EQ(set(krGEfieldColor, krGEsfColor, &red), 0);
    EXPECT_EQ(capture.take(), "KrWarning: krGFsetMaterialField : invalid field kind (color)\n");
    EXPECT_DOUBLE_EQ(material->diffuseColor.r, 0.8);
    EXPECT_EQ(flat(materialOf(sphere->firstLeaf).diffuseColor),
              (std::vector<double>{0.8, 0.8, 0.8}));
}

TEST_F(MaterialTest, FieldsAreReadByKind) {
    struct {
        int kind;
        int dataType;
        std::vector<double> value;
    } cases[] = {
        {krGEfieldDiffuseColor, krGEsfColor, {0.8, 0.8, 0.8}},
        {krGEfieldAmbientIntensity, krGEsfFloat, {0.2}},
        {krGEfieldSpecularColor, krGEsfColor, {0, 0, 0}},
        {krGEfieldEmissiveColor, krGEsfColor, {0, 0, 0}},
        {krGEfieldShininess, krGEsfFloat, {0.2}},
        {krGEfieldTransparency, krGEsfFloat, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Seeded with -1 and null so that a get which writes nothing fails the checks; only as
        // many doubles as the case lists are compared.
        int dataType = -1;
        void* value = nullptr;
        ASSERT_EQ(krGFgetNodeField(&material->head.head, nullptr, c.kind, &dataType, &value), 0);
        EXPECT_EQ(dataType, c.dataType);
        const auto* doubles = static_cast<const double*>(value);
        EXPECT_EQ(std::vector<double>(doubles, doubles + c.value.size()), c.value);
    }
    int dataType = -1;
    void* value = nullptr;
    // Asked directly for a kind that Material lacks, the getter returns -1, zeroes dataType and
    // warns.
    EXPECT_EQ(krGFgetMaterialField(&material->head.head, krGEfieldPoint, &dataType, &value), -1);
    EXPECT_EQ(dataType, 0);
    EXPECT_EQ(capture.take(), "KrWarning: krGFgetMaterialField : invalid field kind 'point'\n");
}

TEST_F(MaterialTest, ConvertingIntoEmptyListsChangesOnlyTheAmbientIntensity) {
    KrMaterial leafMaterial{};
    krInitMaterial(&leafMaterial);
    material->ambientIntensity = 0.6;
    // With no target list and a count of 0, only ambientIntensity is copied; krDeleteMaterial then
    // releases what krInitMaterial set up.
    EXPECT_EQ(
        krGFconvertKrMwMaterialIntoKrMaterial(material, nullptr, 0, &leafMaterial, 0, krGESphere),
        0);
    EXPECT_DOUBLE_EQ(leafMaterial.ambientIntensity, 0.6);
    EXPECT_EQ(leafMaterial.diffuseColor.count, 0);
    EXPECT_EQ(leafMaterial.shininess.count, 0);
    krDeleteMaterial(&leafMaterial);
}

// A face set whose one face has three vertices and per-vertex colours.
class FaceColorTest : public MaterialTest {
  protected:
    void SetUp() override {
        MaterialTest::SetUp();
        // Red, green and blue sit at 0, 1 and 2. The list is cleared right away, yet 404 still
        // finds the three colours in the node.
        KrMFColor list = colors({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        color = krGFnewKrMwColor(&list);
        krGFclearMFColor(&list);
        ASSERT_NE(color, nullptr);
        ASSERT_EQ(krGFaddColorToWorld(world, color), 0);
        // A grey diffuse makes visible in the checks any entry that takes no Color entry.
        material->diffuseColor = {0.5, 0.5, 0.5};
    }

    // Builds one leaf with three material entries and colours per vertex; a line leaf keeps
    // colorIndex on itself, a face leaf keeps it under indices.edit(), and both use vertices 0, 1,
    // 2.
    KrObj* faceSet(int type, std::vector<int32_t> colorIndex) {
        KrLeaf* leaf = type == krGEIndexedLineSet ? krNewLineLeaf() : krNewFaceLeaf();
        sizeMaterial(leaf, 3);
        if (type == krGEIndexedLineSet) {
            auto* line = reinterpret_cast<KrLine*>(leaf);
            line->colorPerVertex = 1;
            setInts(line->colorIndex, colorIndex);
            setInts(line->indexedVertex, {0, 1, 2});
        } else {
            auto* face = reinterpret_cast<KrFace*>(leaf);
            KrFaceIndices& indices = face->indices.edit();
            indices.colorPerVertex = 1;
            setInts(indices.colorIndex, colorIndex);
            setInts(face->indexedVertex, {0, 1, 2});
        }
        KrObj* obj = object(type, leaf);
        EXPECT_EQ(krGFattachMaterialToShape(obj, material), 0);
        return obj;
    }

    KrMwColor* color = nullptr;
};

// With red, green and blue: colorIndex {2, 0, 1} gives blue, red, green; an empty colorIndex falls
// back to the vertex indices 0, 1, 2; and {7, -1, 1} keeps grey twice, then takes green.
TEST_F(FaceColorTest, PerVertexColorIndexPicksColorEntries) {
    struct {
        const char* name;
        std::vector<int32_t> colorIndex;
        std::vector<double> diffuse;
    } cases[] = {
        {"colorIndex", {2, 0, 1}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
        {"vertex indices", {}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // An index outside the Color list keeps the Material's colour.
        {"out of range", {7, -1, 1}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KrObj* obj = faceSet(krGEIndexedFaceSet, c.colorIndex);
        ASSERT_EQ(krGFattachColorToShape(obj, color), 0);
        EXPECT_EQ(flat(materialOf(obj->firstLeaf).diffuseColor), c.diffuse);
    }
}

TEST_F(FaceColorTest, ColorSetReachesFaceAndLineOwners) {
    KrObj* face = faceSet(krGEIndexedFaceSet, {2, 0, 1});
    KrObj* line = faceSet(krGEIndexedLineSet, {2, 0, 1});
    ASSERT_EQ(krGFattachColorToShape(face, color), 0);
    ASSERT_EQ(krGFattachColorToShape(line, color), 0);

    KrMFColor list = colors({{1, 1, 0}, {0, 1, 1}, {1, 0, 1}});
    // Setting yellow, cyan and magenta through the Color reaches both owners; the face, through
    // colorIndex {2, 0, 1}, gets magenta, yellow, cyan.
    EXPECT_EQ(krGFsetNodeField(&color->head.head, nullptr, krGEfieldColor, krGEmfColor, &list), 0);
    krGFclearMFColor(&list);

    EXPECT_EQ(flat(materialOf(face->firstLeaf).diffuseColor),
              (std::vector<double>{1, 0, 1, 1, 1, 0, 0, 1, 1}));
    // A line keeps the Material's diffuse colour and shows the colours as emissive.
    const KrMaterial& lineMaterial = materialOf(line->firstLeaf);
    EXPECT_EQ(flat(lineMaterial.diffuseColor),
              (std::vector<double>{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}));
    // The line's emissive entries are expected in the list's own order: yellow, cyan, magenta.
    EXPECT_EQ(flat(lineMaterial.emissiveColor), (std::vector<double>{1, 1, 0, 0, 1, 1, 1, 0, 1}));
}

TEST_F(FaceColorTest, ColorSetWithEmptyListKeepsTheColors) {
    KrMFColor empty{};
    // An empty list returns 0 and leaves red, green and blue stored.
    EXPECT_EQ(krGFsetColorField(&color->head.head, krGEfieldColor, krGEmfColor, &empty), 0);
    EXPECT_EQ(flat(color->color), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(FaceColorTest, ColorAttachedToASphereIsStoredWithAWarning) {
    KrObj* sphere = object(krGESphere, krNewSphereLeaf());
    // The attach returns 0 and fills pColor, giving only a warning for the sphere.
    EXPECT_EQ(krGFattachColorToShape(sphere, color), 0);
    EXPECT_EQ(sphere->slots.get().pColor, color);
    EXPECT_EQ(capture.take(), "KrWarning: krGFattachColorToShape: Sphere is not supported.\n");
}

// An authoring trial that recolours a face set through its Material and its
// Color gives both nodes, and the leaves that follow them, their colours back
// when it is abandoned.
TEST_F(FaceColorTest, AbandonedTrialRestoresMaterialAndColor) {
    KrObj* face = faceSet(krGEIndexedFaceSet, {2, 0, 1});
    ASSERT_EQ(krGFattachColorToShape(face, color), 0);
    KrSFColor red{1, 0, 0};
    // Red is set before the trial, so the abandoned changes should go back to red and not to the
    // 0.5 grey from SetUp.
    ASSERT_EQ(
        krGFsetNodeField(&material->head.head, nullptr, krGEfieldDiffuseColor, krGEsfColor, &red),
        0);

    Auth_BackUpStart();
    for (KrSFColor trial : {KrSFColor{0, 0, 1}, KrSFColor{0, 1, 1}}) {
        ASSERT_EQ(krGFsetNodeField(&material->head.head, nullptr, krGEfieldDiffuseColor,
                                   krGEsfColor, &trial),
                  0);
    }
    KrMFColor trialColors = colors({{1, 1, 0}, {0, 1, 1}, {1, 0, 1}});
    ASSERT_EQ(
        krGFsetNodeField(&color->head.head, nullptr, krGEfieldColor, krGEmfColor, &trialColors), 0);
    krGFclearMFColor(&trialColors);
    // The last trial, cyan, is in place before the stop. After it, the tests expect the material
    // red again, the Color back to red, green, blue, the leaf back to blue, red, green through
    // colorIndex, and both backup lists empty.
    EXPECT_DOUBLE_EQ(material->diffuseColor.b, 1.0);
    Auth_BackUpStop();

    EXPECT_EQ((std::vector<double>{material->diffuseColor.r, material->diffuseColor.g,
                                   material->diffuseColor.b}),
              (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(flat(color->color), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(flat(materialOf(face->firstLeaf).diffuseColor),
              (std::vector<double>{0, 0, 1, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(material->head.head.backupList, nullptr);
    EXPECT_EQ(color->head.head.backupList, nullptr);
    EXPECT_EQ(capture.text(), "");
}

class AppearanceTest : public MaterialTest {
  protected:
    void SetUp() override {
        // Adds an Appearance next to the Material; the test at 461 expects its material, texture
        // and textureTransform references to start unset.
        MaterialTest::SetUp();
        appearance = krGFnewKrMwAppearance();
        ASSERT_NE(appearance, nullptr);
        ASSERT_EQ(krGFaddAppearanceToWorld(world, appearance), 0);
    }

    KrMwAppearance* appearance = nullptr;
};

TEST_F(AppearanceTest, MissingReferencesAreRefused) {
    struct {
        int kind;
        const char* getWarning;
        const char* setWarning;
    } cases[] = {
        {krGEfieldMaterial,
         "KrWarning: krGFgetAppearanceField: refarance pointer is null for material.\n",
         "KrWarning: krGFsetAppearanceField: refarance pointer is null for Material.\n"},
        {krGEfieldTexture,
         "KrWarning: krGFgetAppearanceField: refarance pointer is null for texture.\n",
         "KrWarning: krGFsetAppearanceField: refarance pointer is null for texture.\n"},
        {krGEfieldTextureTransform,
         "KrWarning: krGFgetAppearanceField: refarance pointer is null for textureTransform.\n",
         "KrWarning: krGFsetAppearanceField: refarance pointer is null for textureTransform.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        int dataType = -1;
        // value is seeded with material so the get is seen to null it; each kind is expected to
        // warn once from the get and once from the set, in that order.
        void* value = material;
        EXPECT_EQ(krGFgetAppearanceField(&appearance->head.head, c.kind, &dataType, &value), -1);
        EXPECT_EQ(dataType, krGEsfNode);
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(krGFsetAppearanceField(&appearance->head.head, c.kind, krGEsfNode, material), -1);
        EXPECT_EQ(capture.take(), std::string(c.getWarning) + c.setWarning);
    }
}

TEST_F(AppearanceTest, SettingMaterialCopiesValuesButKeepsTheHead) {
    KrObj* sphere = object(krGESphere, krNewSphereLeaf());
    sizeMaterial(sphere->firstLeaf, 1);
    ASSERT_EQ(krGFattachMaterialToShape(sphere, material), 0);
    // Set by hand, so material is the one reference the Appearance holds.
    appearance->material = material;

    KrMwMaterial* given = krGFnewKrMwMaterial();
    ASSERT_NE(given, nullptr);
    given->diffuseColor = {0, 0, 1};
    // Setting given copies its values into the referenced material instead of swapping the
    // pointer: blue arrives, but the world, the owning sphere and the leaf stay tied to material.
    ASSERT_EQ(krGFsetAppearanceField(&appearance->head.head, krGEfieldMaterial, krGEsfNode, given),
              0);

    EXPECT_EQ(material->diffuseColor.b, 1);
    EXPECT_EQ(material->head.head.world, world);
    ASSERT_NE(material->head.owners, nullptr);
    EXPECT_EQ(material->head.owners->data, sphere);
    EXPECT_EQ(flat(materialOf(sphere->firstLeaf).diffuseColor), (std::vector<double>{0, 0, 1}));

    int dataType = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetAppearanceField(&appearance->head.head, krGEfieldMaterial, &dataType, &value),
              0);
    // The get hands back material, not given, so given is still the test's to delete at 517.
    EXPECT_EQ(value, material);
    // A node of another kind is not read as a Material.
    EXPECT_EQ(
        krGFsetAppearanceField(&appearance->head.head, krGEfieldMaterial, krGEsfNode, appearance),
        -1);
    // The refused set returns -1 and leaves in place the blue copied earlier.
    EXPECT_EQ(material->diffuseColor.b, 1);
    krGFdeleteKrMwMaterial(given);
}

} // namespace
