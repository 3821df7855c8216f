#include "attribute_bridge.h"

#include <string>
#include <vector>

#include "base/sf_values.h"
#include "element_stack.h"
#include "nodes/appearance.h"
#include "reader_fixture.h"
#include "readers/material_readers.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"
#include "writer_notices.h"

namespace {

using reader_test::ReaderTest;

class AttributeBridgeTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        krGFpushNodeNameTable();
        names = krGFgetCurrentNodeNameTable();
        world = krNewWorld(nullptr);
        krPFsetKrWorld(world);
        krPFaddStackVpElement(1);
    }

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
        EXPECT_EQ(read("#VRML V2.0 utf8\n" + body), 0) << reports;
        return records();
    }

    std::vector<KrMwMaterial*> worldMaterials() const {
        std::vector<KrMwMaterial*> nodes;
        for (tagSNode* cell = world->materialNodes; cell != nullptr; cell = cell->next)
            nodes.push_back(static_cast<KrMwMaterial*>(cell->data));
        return nodes;
    }

    KrObj* newObject() {
        KrObj* object = nullptr;
        EXPECT_EQ(krNewKrObj(world, &object, 0), 0);
        objects.push_back(object);
        return object;
    }

    static KrMwMaterial* materialOf(const VpNodeList* record) {
        return reinterpret_cast<KrMwMaterial*>(record->mwNode);
    }

    KrNodeNameTable* names = nullptr;
    KrWorld* world = nullptr;
    std::vector<KrObj*> objects;
};

std::string color(const KrSFColor& value) {
    return reader_test::formatTuple(value);
}

std::string colors(const KrMFColor& list) {
    return reader_test::formatList<KrMFColor>(&list, reader_test::formatTuple<KrSFColor>);
}

std::string floats(const KrMFFloat& list) {
    return reader_test::formatList<KrMFFloat>(&list, reader_test::formatNumber);
}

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

TEST_F(AttributeBridgeTest, RecordWithoutDataGivesADefaultNodeWithAWarning) {
    VpNodeList record{};
    record.type = krGEMaterial;
    record.version = krGEversionMovingWorlds;
    ASSERT_EQ(krPFcreateKrMwNode(&record), 0);
    EXPECT_NE(reports.find("Material has no data."), std::string::npos) << reports;
    ASSERT_NE(materialOf(&record), nullptr);
    EXPECT_EQ(color(materialOf(&record)->diffuseColor), "0.8 0.8 0.8");
}

struct RefusedCase {
    const char* name;
    int type;
    bool withWorld;
    int result;
    const char* report;
};

class RefusedNode : public AttributeBridgeTest,
                    public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedNode, LeavesNothingBehind) {
    const RefusedCase& test = GetParam();
    VpNodeList record{};
    record.type = test.type;
    record.version = krGEversionMovingWorlds;
    if (!test.withWorld)
        krPFclrKrWorld();
    EXPECT_EQ(krPFcreateKrMwNode(&record), test.result);
    EXPECT_EQ(record.mwNode, nullptr);
    EXPECT_TRUE(worldMaterials().empty());
    EXPECT_NE(reports.find(test.report), std::string::npos) << reports;
}

INSTANTIATE_TEST_SUITE_P(AttributeBridge, RefusedNode,
                         ::testing::Values(RefusedCase{"NoWorld", krGEMaterial, false, -1, ""},
                                           RefusedCase{"NotAnAttributeNode", krGECube, true, -5,
                                                       "'Cube' is unsupported yet."},
                                           RefusedCase{"NoWorldNodeYet", krGEAudioClip, true, -5,
                                                       "krPFnewKrMwNode( ) failed."}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

TEST_F(AttributeBridgeTest, DeletedNodeLeavesNoObjectListOrNamePointingAtIt) {
    std::vector<VpNodeList*> all = readVrml2("DEF Paint Material { }\n");
    ASSERT_EQ(krPFcreateKrMwNode(all[0]), 0) << reports;
    KrNode* node = all[0]->mwNode;
    KrObj* first = newObject();
    KrObj* second = newObject();
    ASSERT_EQ(krPFattachKrMwNodeToShape(first, node, all[0]), 0);
    ASSERT_EQ(krPFattachKrMwNodeToShape(second, node, all[0]), 0);
    ASSERT_EQ(second->pMaterial, materialOf(all[0]));

    EXPECT_EQ(krPFdeleteKrMwNode(&node, all[0]), 0);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(all[0]->mwNode, nullptr);
    EXPECT_EQ(first->pMaterial, nullptr);
    EXPECT_EQ(second->pMaterial, nullptr);
    EXPECT_TRUE(worldMaterials().empty());
    EXPECT_EQ(krGFlookupNodeName("Paint"), nullptr);
    KrNode* none = nullptr;
    EXPECT_EQ(krPFdeleteKrMwNode(&none, all[0]), 0);
}

TEST_F(AttributeBridgeTest, RecordInForceComesFromTheTypesSlot) {
    std::vector<VpNodeList*> all = readVrml2("Material { }\n");
    ASSERT_EQ(krPFaddVpElement(krPEelementMaterial, all[0]), 0);
    EXPECT_EQ(krPFgetVpNodeListForKrMwNode(krGEMaterial), all[0]);
    EXPECT_EQ(krPFgetVpNodeListForKrMwNode(krGEColor), nullptr);
    ASSERT_EQ(krPFaddVpElement(krPEelementColor, all[0]), 0);
    EXPECT_EQ(krPFgetVpNodeListForKrMwNode(krGEColor), all[0]);
    EXPECT_EQ(krPFgetVpNodeListForKrMwNode(krGECube), nullptr);
}

} // namespace
