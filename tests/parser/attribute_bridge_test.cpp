/*
 * Tests the bridge between parsed VRML records (VpNodeList) and the world's attribute nodes.
 * krPFcreateKrMwNode builds a node from a record and stores it in mwNode. krPFsetKrMwNodeKr2Vp
 * writes a node's values back into record data. krPFattachKrMwNodeToShape puts a node into an
 * object's slot, and krPFdeleteKrMwNode takes it out of the world again. The fixture pushes a node
 * name table, makes a world, sets it as the parser's world and adds a stack element, and TearDown
 * undoes this in reverse order. Records come from text that is read but not traversed, or are
 * built by hand with handMade.
 */
#include "attribute_bridge.h"

#include <string>
#include <vector>

#include "base/sf_values.h"
#include "element_stack.h"
#include "host/url_cache.h"
#include "nodes/appearance.h"
#include "nodes/geometry_props.h"
#include "nodes/movie_texture.h"
#include "nodes/sound.h"
#include "nodes/texture.h"
#include "parser_entry.h"
#include "reader_fixture.h"
#include "readers/appearance_readers.h"
#include "readers/audio_clip_reader.h"
#include "readers/coordinate_readers.h"
#include "readers/material_readers.h"
#include "readers/texture_readers.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"
#include "writer_notices.h"

namespace {

using reader_test::ReaderTest;

// Fixture that owns the name table, the world and every object made through newObject, all freed
// in TearDown.
class AttributeBridgeTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        // The name table is pushed before any record is turned into a node, so DEF names such as
        // "Lamp" and "Paint" are registered in this table and can be looked up by the tests.
        krGFpushNodeNameTable();
        names = krGFgetCurrentNodeNameTable();
        world = krNewWorld(nullptr);
        // krPFcreateKrMwNode needs this world: the NoWorld case clears it and gets -1 back.
        krPFsetKrWorld(world);
        krPFaddStackVpElement(1);
    }

    // Undoes SetUp in reverse. Objects are deleted before the world they were made in, and the
    // name table is deleted only after the world.
    void TearDown() override {
        krPFdelStackVpElement();
        for (KrObj* object : objects)
            krDeleteKrObj(object);
        krPFclrKrWorld();
        krDeleteWorld(world);
        krGFdeleteNodeNameTable(names);
        krPFdumpDeleteUseList(); // the USE records of the text filled it
        ReaderTest::TearDown();
    }

    // The records of a VRML 2.0 text, read but not traversed.
    std::vector<VpNodeList*> readVrml2(const std::string& body) {
        // A failed read is reported with the messages but does not stop the test. The records read
        // so far are still returned.
        EXPECT_EQ(read("#VRML V2.0 utf8\n" + body), 0) << reports;
        return records();
    }

    // Walks the world's materialNodes list and casts each cell's data to a Material. Tests use it
    // to check that a node joined the list, or that it left the list after a delete or a refused
    // create.
    std::vector<KrMwMaterial*> worldMaterials() const {
        std::vector<KrMwMaterial*> nodes;
        for (tagSNode* cell = world->materialNodes; cell != nullptr; cell = cell->next)
            nodes.push_back(static_cast<KrMwMaterial*>(cell->data));
        return nodes;
    }

    // Makes an empty object in the world and keeps it for TearDown to delete. The result is
    // checked without stopping the test, so a failure can still hand back a null object.
    KrObj* newObject() {
        KrObj* object = nullptr;
        EXPECT_EQ(krNewKrObj(world, &object, 0), 0);
        objects.push_back(object);
        return object;
    }

    // The node made for a record is stored in its mwNode, here viewed as a Material.
    static KrMwMaterial* materialOf(const VpNodeList* record) {
        return reinterpret_cast<KrMwMaterial*>(record->mwNode);
    }

    KrNodeNameTable* names = nullptr;
    KrWorld* world = nullptr;
    std::vector<KrObj*> objects;
};

// Helpers that turn colours and floats into text, so lists can be compared as strings.
std::string color(const KrSFColor& value) {
    return reader_test::formatTuple(value);
}

std::string colors(const KrMFColor& list) {
    return reader_test::formatList<KrMFColor>(&list, reader_test::formatTuple<KrSFColor>);
}

std::string floats(const KrMFFloat& list) {
    return reader_test::formatList<KrMFFloat>(&list, reader_test::formatNumber);
}

// Each list field keeps only its first value: three diffuse colours give "1 0 0" and shininess
// [0.7, 0.1] gives 0.7. An empty list leaves the default. With no DEF, carriedWord is 0 and
// comment[1] is empty. The node joins the world's material list and points back at the world.
TEST_F(AttributeBridgeTest, MaterialNodeTakesTheFirstValueOfEachList) {
    std::vector<VpNodeList*> all =
        readVrml2("Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] emissiveColor [ ]\n"
                  "           shininess [ 0.7, 0.1 ] }\n");
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(krPFcreateKrMwNode(all[0]), 0) << reports;
    KrMwMaterial* node = materialOf(all[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(color(node->diffuseColor), "1 0 0");
    EXPECT_EQ(color(node->emissiveColor), "0 0 0") << "an empty list leaves the default";
    EXPECT_EQ(node->shininess, 0.7);
    EXPECT_EQ(node->ambientIntensity, 0.2);
    EXPECT_EQ(node->head.head.carriedWord, 0);
    EXPECT_STREQ(node->head.head.comment[1], "");
    EXPECT_EQ(worldMaterials(), std::vector<KrMwMaterial*>{node});
    EXPECT_EQ(node->head.head.world, world);
}

TEST_F(AttributeBridgeTest, UseRecordGetsTheDefinitionsValuesAndNameWithItsOwnLine) {
    std::vector<VpNodeList*> all =
        readVrml2("DEF Lamp Material { diffuseColor 0 1 0 }\n\nUSE Lamp\n");
    ASSERT_EQ(all.size(), 2u);
    VpNodeList* definition = all[0];
    VpNodeList* use = all[1];
    ASSERT_EQ(krPFcreateKrMwNode(definition), 0) << reports;
    ASSERT_EQ(krPFcreateKrMwNode(use), 0) << reports;
    ASSERT_NE(materialOf(use), materialOf(definition));
    for (const VpNodeList* record : {definition, use}) {
        EXPECT_EQ(color(materialOf(record)->diffuseColor), "0 1 0");
        EXPECT_STREQ(materialOf(record)->head.head.comment[1], "Lamp");
    }
    const KrNode& useHead = materialOf(use)->head.head;
    EXPECT_EQ(materialOf(definition)->head.head.carriedWord, 1);
    EXPECT_EQ(useHead.carriedWord, 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(useHead.authSource), use->line);
    EXPECT_EQ(use->line, 4u);
    // The first node made under the name keeps it in the name table.
    EXPECT_EQ(krGFlookupNodeName("Lamp"), &materialOf(definition)->head.head);
}

// Only the USE record's node is made, yet writing it back fills the definition's record (all[0]).
// The two-colour list becomes the single edited colour, and transparency becomes a list of one,
// 0.75. ambientColor keeps the record's own default.
TEST_F(AttributeBridgeTest, WorldValuesGoBackIntoTheDefinitionAsListsOfOne) {
    std::vector<VpNodeList*> all =
        readVrml2("DEF M Material { diffuseColor [ 1 0 0, 0 1 0 ] }\nUSE M\n");
    ASSERT_EQ(krPFcreateKrMwNode(all[1]), 0) << reports;
    KrMwMaterial* node = materialOf(all[1]);
    node->diffuseColor = KrSFColor{0.5, 0.25, 1};
    node->transparency = 0.75;
    ASSERT_EQ(krPFsetKrMwNodeKr2Vp(all[1], &node->head.head), 0);
    const auto* data = static_cast<const VpMaterial*>(all[0]->nodeData);
    EXPECT_EQ(colors(data->diffuseColor), "0.5 0.25 1");
    EXPECT_EQ(floats(data->transparency), "0.75");
    EXPECT_EQ(floats(data->ambientIntensity), "0.2");
    EXPECT_EQ(colors(data->ambientColor), "0.2 0.2 0.2") << "not a field of the world node";
}

// A zeroed record with no nodeData still gives success (0). It reports that the Material has no
// data and yields a default node with diffuse grey 0.8.
TEST_F(AttributeBridgeTest, RecordWithoutDataGivesADefaultNodeWithAWarning) {
    VpNodeList record{};
    record.type = krGEMaterial;
    record.version = krGEversionMovingWorlds;
    ASSERT_EQ(krPFcreateKrMwNode(&record), 0);
    EXPECT_NE(reports.find("Material has no data."), std::string::npos) << reports;
    ASSERT_NE(materialOf(&record), nullptr);
    EXPECT_EQ(color(materialOf(&record)->diffuseColor), "0.8 0.8 0.8");
}

// One refused create: whether the parser world stays set, the expected return code, and a text the
// reports must contain. An empty text matches any report, since find("") returns 0.
struct RefusedCase {
    const char* name;
    int type;
    bool withWorld;
    int result;
    const char* report;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedNode : public AttributeBridgeTest,
                    public ::testing::WithParamInterface<RefusedCase> {};

// A refused create leaves mwNode null, adds no Material to the world and produces the given
// report.
TEST_P(RefusedNode, LeavesNothingBehind) {
    const RefusedCase& test = GetParam();
    VpNodeList record{};
    record.type = test.type;
    record.version = krGEversionMovingWorlds;
    // Clearing the world here is undone harmlessly in TearDown, which clears it again before
    // deleting it.
    if (!test.withWorld)
        krPFclrKrWorld();
    EXPECT_EQ(krPFcreateKrMwNode(&record), test.result);
    EXPECT_EQ(record.mwNode, nullptr);
    EXPECT_TRUE(worldMaterials().empty());
    EXPECT_NE(reports.find(test.report), std::string::npos) << reports;
}

// NoWorld expects -1 with the world cleared. NotAnAttributeNode hands in a Cube, a type the bridge
// does not make, and expects -5 with its message. Each case is named after its own name field.
INSTANTIATE_TEST_SUITE_P(AttributeBridge, RefusedNode,
                         ::testing::Values(RefusedCase{"NoWorld", krGEMaterial, false, -1, ""},
                                           RefusedCase{"NotAnAttributeNode", krGECube, true, -5,
                                                       "'Cube' is unsupported yet."}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

// One Material is attached to two objects before it is deleted. The delete must null the caller's
// pointer and the record's mwNode, empty both objects' slots, leave the world's material list and
// drop "Paint" from the name table. Deleting a null node returns 0.
TEST_F(AttributeBridgeTest, DeletedNodeLeavesNoObjectListOrNamePointingAtIt) {
    std::vector<VpNodeList*> all = readVrml2("DEF Paint Material { }\n");
    ASSERT_EQ(krPFcreateKrMwNode(all[0]), 0) << reports;
    KrNode* node = all[0]->mwNode;
    KrObj* first = newObject();
    KrObj* second = newObject();
    ASSERT_EQ(krPFattachKrMwNodeToShape(first, node, all[0]), 0);
    ASSERT_EQ(krPFattachKrMwNodeToShape(second, node, all[0]), 0);
    ASSERT_EQ(second->slots.get().pMaterial, materialOf(all[0]));

    EXPECT_EQ(krPFdeleteKrMwNode(&node, all[0]), 0);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(all[0]->mwNode, nullptr);
    EXPECT_EQ(first->slots.get().pMaterial, nullptr);
    EXPECT_EQ(second->slots.get().pMaterial, nullptr);
    EXPECT_TRUE(worldMaterials().empty());
    EXPECT_EQ(krGFlookupNodeName("Paint"), nullptr);
    KrNode* none = nullptr;
    EXPECT_EQ(krPFdeleteKrMwNode(&none, all[0]), 0);
}

// The record in force for a node type is the one added under that type's element. Adding the
// Material record under krPEelementMaterial answers for krGEMaterial but not for krGEColor until
// the same record is added under krPEelementColor. krGECube has no such element, so it always
// gives null.
TEST_F(AttributeBridgeTest, RecordInForceComesFromTheTypesSlot) {
    std::vector<VpNodeList*> all = readVrml2("Material { }\n");
    ASSERT_EQ(krPFaddVpElement(krPEelementMaterial, all[0]), 0);
    EXPECT_EQ(krPFgetVpNodeListForKrMwNode(krGEMaterial), all[0]);
    EXPECT_EQ(krPFgetVpNodeListForKrMwNode(krGEColor), nullptr);
    ASSERT_EQ(krPFaddVpElement(krPEelementColor, all[0]), 0);
    EXPECT_EQ(krPFgetVpNodeListForKrMwNode(krGEColor), all[0]);
    EXPECT_EQ(krPFgetVpNodeListForKrMwNode(krGECube), nullptr);
}

// A record made by hand, holding the given node data.
VpNodeList handMade(int type, void* data) {
    // Zeroed record with the Moving Worlds version, the same version the refused cases use.
    // nodeData is left as given and may be null.
    VpNodeList record{};
    record.type = type;
    record.version = krGEversionMovingWorlds;
    record.nodeData = data;
    return record;
}

// With data, the node's colours equal the record's two colours but live in a different array.
// Without data, the node gets an empty list.
TEST_F(AttributeBridgeTest, ColorIsMadeWithItsColoursOrAnEmptyList) {
    KrSFColor two[] = {{1, 0, 0}, {0, 0, 1}};
    VpColor data{};
    data.color = KrMFColor{2, two};
    VpNodeList withData = handMade(krGEColor, &data);
    VpNodeList withoutData = handMade(krGEColor, nullptr);
    ASSERT_EQ(krPFcreateKrMwNode(&withData), 0) << reports;
    ASSERT_EQ(krPFcreateKrMwNode(&withoutData), 0) << reports;
    const auto* given = reinterpret_cast<KrMwColor*>(withData.mwNode);
    const auto* empty = reinterpret_cast<KrMwColor*>(withoutData.mwNode);
    EXPECT_EQ(colors(given->color), "1 0 0 0 0 1");
    EXPECT_NE(given->color.array, two) << "the node holds its own copy";
    EXPECT_EQ(empty->color.count, 0);
}

// The three list-valued kinds copy their whole list both ways, an empty list
// included.
TEST_F(AttributeBridgeTest, ListKindsCopyTheirListsBothWays) {
    // The three records point at arrays on the stack, which the nodes copy on create.
    KrSFVec3f points[] = {{1, 2, 3}, {4, 5, 6}};
    KrSFVec2f uv[] = {{0.5, 1}};
    VpCoordinate3 coordinate{};
    coordinate.point = KrMFVec3f{2, points};
    VpNormal normal{};
    VpTextureCoordinate2 textureCoordinate{};
    textureCoordinate.point = KrMFVec2f{1, uv};
    VpNodeList records[] = {handMade(krGECoordinate, &coordinate), handMade(krGENormal, &normal),
                            handMade(krGETextureCoordinate, &textureCoordinate)};
    // All three creates must succeed, and the normal record's empty list gives a node with count
    // 0. No "fail to copy" report may appear.
    for (VpNodeList& record : records)
        ASSERT_EQ(krPFcreateKrMwNode(&record), 0) << reports;
    auto* coordinateNode = reinterpret_cast<KrMwCoordinate*>(records[0].mwNode);
    auto* normalNode = reinterpret_cast<KrMwNormal*>(records[1].mwNode);
    auto* uvNode = reinterpret_cast<KrMwTextureCoordinate*>(records[2].mwNode);
    ASSERT_EQ(coordinateNode->point.count, 2);
    EXPECT_NE(coordinateNode->point.array, points);
    EXPECT_EQ(coordinateNode->point.array[1].z, 6.0);
    EXPECT_EQ(normalNode->vector.count, 0);
    ASSERT_EQ(uvNode->point.count, 1);
    EXPECT_EQ(uvNode->point.array[0].x, 0.5);
    EXPECT_EQ(reports.find("fail to copy"), std::string::npos) << reports;

    // Back: the records get lists of their own, which they then free.
    coordinate.point = {};
    // The records' lists are detached from the stack arrays before writing back, so the clears at
    // the end free only the lists the bridge makes.
    textureCoordinate.point = {};
    // Gives the normal node one vector, 0 0 1, so the normal record gets a non-empty list back.
    ASSERT_EQ(krGFinitMFVec3f(&normalNode->vector, 1), 0);
    normalNode->vector.array[0] = KrSFVec3f{0, 0, 1};
    for (VpNodeList& record : records)
        ASSERT_EQ(krPFsetKrMwNodeKr2Vp(&record, record.mwNode), 0);
    EXPECT_EQ(coordinate.point.count, 2);
    EXPECT_NE(coordinate.point.array, coordinateNode->point.array);
    ASSERT_EQ(normal.vector.count, 1);
    EXPECT_EQ(normal.vector.array[0].z, 1.0);
    EXPECT_EQ(textureCoordinate.point.count, 1);
    krGFclearMFVec3f(&coordinate.point);
    krGFclearMFVec3f(&normal.vector);
    krGFclearMFVec2f(&textureCoordinate.point);
}

// One texture kind and the Appearance slot it should land in, if any.
struct TexturePlaceCase {
    const char* name;
    int textureType;
    bool inImagePlace;
    bool inMoviePlace;
};

void PrintTo(const TexturePlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class AppearanceTexturePlace : public AttributeBridgeTest,
                               public ::testing::WithParamInterface<TexturePlaceCase> {};

// The texture record carries only a type and an mwNode pointing at a local KrNode. Whether that
// node shows up as imageTexture or movieTexture depends only on the record's type. The Appearance
// has no material, so its material slot stays null.
TEST_P(AppearanceTexturePlace, FollowsTheTextureRecordsType) {
    const TexturePlaceCase& test = GetParam();
    KrNode textureNode{};
    VpNodeList texture = handMade(test.textureType, nullptr);
    texture.mwNode = &textureNode;
    VpAppearance data{};
    data.texture = VpSFNode{1, &texture, 0};
    VpNodeList appearance = handMade(krGEAppearance, &data);
    ASSERT_EQ(krPFcreateKrMwNode(&appearance), 0) << reports;
    auto* node = reinterpret_cast<KrMwAppearance*>(appearance.mwNode);
    EXPECT_EQ(node->imageTexture == reinterpret_cast<KrMwImageTexture*>(&textureNode),
              test.inImagePlace);
    EXPECT_EQ(node->movieTexture == reinterpret_cast<KrMwMovieTexture*>(&textureNode),
              test.inMoviePlace);
    EXPECT_EQ(node->material, nullptr);
    // The stand-in texture node is not the world's to free.
    node->imageTexture = nullptr;
    node->movieTexture = nullptr;
}

// ImageTexture fills the image slot and MovieTexture the movie slot. PixelTexture fills neither.
INSTANTIATE_TEST_SUITE_P(
    AttributeBridge, AppearanceTexturePlace,
    ::testing::Values(TexturePlaceCase{"ImageTexture", krGEImageTexture, true, false},
                      TexturePlaceCase{"MovieTexture", krGEMovieTexture, false, true},
                      TexturePlaceCase{"PixelTexture", krGEPixelTexture, false, false}),
    [](const ::testing::TestParamInfo<TexturePlaceCase>& info) { return info.param.name; });

// Scalar and vector fields copy both ways: center, rotation and scale go in, and translation and
// repeatS come back after being edited on the node. The image record's url list is cleared at the
// end because writing back leaves the record holding a url list.
TEST_F(AttributeBridgeTest, TextureTransformAndImageTextureValuesGoBothWays) {
    VpTexture2Transform transform{};
    transform.center = KrSFVec2f{0.5, 0.5};
    transform.rotation = 1.5;
    transform.scale = KrSFVec2f{2, 3};
    VpImageTexture image{};
    image.repeatS = 0;
    image.repeatT = 1;
    VpNodeList records[] = {handMade(krGETextureTransform, &transform),
                            handMade(krGEImageTexture, &image)};
    for (VpNodeList& record : records)
        ASSERT_EQ(krPFcreateKrMwNode(&record), 0) << reports;
    auto* transformNode = reinterpret_cast<KrMwTextureTransform*>(records[0].mwNode);
    auto* imageNode = reinterpret_cast<KrMwImageTexture*>(records[1].mwNode);
    EXPECT_EQ(transformNode->center.x, 0.5);
    EXPECT_EQ(transformNode->rotation, 1.5);
    EXPECT_EQ(transformNode->scale.y, 3.0);
    EXPECT_EQ(imageNode->repeatS, 0);
    EXPECT_EQ(imageNode->repeatT, 1);
    EXPECT_EQ(imageNode->url.count, 0);

    transformNode->translation = KrSFVec2f{7, 8};
    imageNode->repeatS = 1;
    for (VpNodeList& record : records)
        ASSERT_EQ(krPFsetKrMwNodeKr2Vp(&record, record.mwNode), 0);
    EXPECT_EQ(transform.translation.y, 8.0);
    EXPECT_EQ(image.repeatS, 1);
    krGFclearMFString(&image.url);
}

} // namespace

namespace {

// Urls are loaded into the current world's cache.
class CurrentWorld {
  public:
    // Sets the current world for the scope of one test and resets it to nullptr on exit, so no
    // later test sees a deleted world. Copying is deleted so the reset happens once.
    explicit CurrentWorld(KrWorld* world) { krSetCurrentWorld(world); }
    ~CurrentWorld() { krSetCurrentWorld(nullptr); }
    CurrentWorld(const CurrentWorld&) = delete;
    CurrentWorld& operator=(const CurrentWorld&) = delete;
};

// The clip's fields come across as read, and its two urls are held as entries that krGetUrl turns
// back into text. The node heads the world's audioClipNodes list and is found under "Chime".
// Edited loop and pitch go back into the record, which still holds both urls, and deleting the
// node empties the world's clip list.
TEST_F(AttributeBridgeTest, AudioClipGoesIntoTheWorldAndComesBack) {
    CurrentWorld current(world);
    std::vector<VpNodeList*> all = readVrml2(
        "DEF Chime AudioClip { description \"bell\" loop TRUE pitch 1.5 startTime 2 stopTime 4 "
        "url [ \"file:///sounds/a.wav\" \"file:///sounds/b.wav\" ] }\n");
    ASSERT_EQ(krPFcreateKrMwNode(all[0]), 0) << reports;
    auto* clip = reinterpret_cast<KrMwAudioClip*>(all[0]->mwNode);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->description, "bell");
    EXPECT_EQ(clip->loop, 1);
    EXPECT_EQ(clip->pitch, 1.5f);
    EXPECT_EQ(clip->startTime, 2.0);
    EXPECT_EQ(clip->stopTime, 4.0);
    ASSERT_EQ(clip->url.count, 2);
    EXPECT_STREQ(krGetUrl(clip->url.entries[1]), "file:///sounds/b.wav");
    ASSERT_NE(world->audioClipNodes, nullptr);
    EXPECT_EQ(world->audioClipNodes->data, clip);
    EXPECT_EQ(krGFlookupNodeName("Chime"), &clip->head.head);

    // A change in the world goes back into the record.
    clip->loop = 0;
    clip->pitch = 0.5f;
    ASSERT_EQ(krPFsetKrMwNodeKr2Vp(all[0], &clip->head.head), 0);
    const auto* data = static_cast<const VpAudioClip*>(all[0]->nodeData);
    EXPECT_EQ(data->loop, 0);
    EXPECT_EQ(data->pitch, 0.5);
    ASSERT_EQ(data->url.count, 2);
    EXPECT_STREQ(data->url.array[0], "file:///sounds/a.wav");

    KrNode* node = all[0]->mwNode;
    EXPECT_EQ(krPFdeleteKrMwNode(&node, all[0]), 0);
    EXPECT_EQ(world->audioClipNodes, nullptr);
}

// Fields not given keep defaults, so repeatT is 1. declaringEntry is the value krPFgetKrUrlHash
// returns at that point. After the node is attached to a shape, deleting it also empties the
// shape's movie slot.
TEST_F(AttributeBridgeTest, MovieTextureGoesIntoTheWorldWithItsFileAsBase) {
    CurrentWorld current(world);
    std::vector<VpNodeList*> all =
        readVrml2("MovieTexture { loop TRUE speed 2 startTime 1 stopTime 3 repeatS FALSE "
                  "url \"file:///films/a.avi\" }\n");
    ASSERT_EQ(krPFcreateKrMwNode(all[0]), 0) << reports;
    auto* movie = reinterpret_cast<KrMwMovieTexture*>(all[0]->mwNode);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->loop, 1);
    EXPECT_EQ(movie->speed, 2.0f);
    EXPECT_EQ(movie->startTime, 1.0);
    EXPECT_EQ(movie->stopTime, 3.0);
    EXPECT_EQ(movie->repeatS, 0);
    EXPECT_EQ(movie->repeatT, 1);
    EXPECT_EQ(movie->declaringEntry, krPFgetKrUrlHash());
    ASSERT_EQ(movie->url.count, 1);
    EXPECT_STREQ(krGetUrl(movie->url.entries[0]), "file:///films/a.avi");
    KrObj* shape = newObject();
    ASSERT_EQ(krPFattachKrMwNodeToShape(shape, &movie->head.head, all[0]), 0);
    EXPECT_EQ(shape->slots.get().pMovieTexture, movie);
    KrNode* node = all[0]->mwNode;
    EXPECT_EQ(krPFdeleteKrMwNode(&node, all[0]), 0);
    EXPECT_EQ(shape->slots.get().pMovieTexture, nullptr);
}

} // namespace
