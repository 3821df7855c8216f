#include "readers/material_readers.h"

#include <map>
#include <string>
#include <vector>

#include "base/sf_values.h"
#include "element_stack.h"
#include "nodes/appearance.h"
#include "nodes/shape.h"
#include "nodes/shape_material.h"
#include "reader_fixture.h"
#include "route_statements.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"
#include "writer_notices.h"

namespace {

using reader_test::ReaderTest;

constexpr const char* kV1 = "#VRML V1.0 ascii\n";
constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// VRML 1.0 files are read with the real Separator and Cube readers. The
// readers that do not exist yet stand in: an IndexedFaceSet (VRML 1.0) notes
// the bindings in force, as the face table does; a Box (VRML 2.0) makes an
// object with one shape leaf whose material comes from the Material in force
// and attaches the VRML 2.0 Material node, as the Appearance attach of a
// geometry does; a Shape walks its appearance and geometry, an Appearance its
// material.
struct NodeFields {
    VpSFNode appearance;
    VpSFNode geometry;
    VpSFNode material;
};

// Both values start at -1 in traverseFaceSet, so a binding that is never set shows as -1 instead
// of a real code.
struct Bindings {
    int32_t material;
    int32_t normal;
};
std::map<const KrObj*, Bindings> bindingsSeen;

void* createFields() {
    return new NodeFields{};
}

void destroyFields(void* value) {
    auto* fields = static_cast<NodeFields*>(value);
    if (fields == nullptr)
        return;
    krPFclearSFNode(&fields->appearance);
    krPFclearSFNode(&fields->geometry);
    krPFclearSFNode(&fields->material);
    delete fields;
}

VpSFNode* fieldSlot(NodeFields* fields, int fieldId) {
    switch (fieldId) {
    case krGEfieldAppearance:
        return &fields->appearance;
    case krGEfieldGeometry:
        return &fields->geometry;
    case krGEfieldMaterial:
        return &fields->material;
    default:
        return nullptr;
    }
}

// The slot is cleared before the new value is copied in, so a field given twice releases the node
// it held first.
int setFields(VpNodeList* record, VpFieldList* field, void* value) {
    VpSFNode* slot = fieldSlot(static_cast<NodeFields*>(record->nodeData), field->fieldId);
    if (slot == nullptr)
        return -1;
    krPFclearSFNode(slot);
    *slot = *static_cast<VpSFNode*>(value);
    return 0;
}

// The row of zeros and the empty name end the table for krPFsearchFieldInfo.
constexpr VpFieldInfo kNodeFields[] = {{1, krGEsfNode, krGEfieldAppearance, "appearance"},
                                       {1, krGEsfNode, krGEfieldGeometry, "geometry"},
                                       {1, krGEsfNode, krGEfieldMaterial, "material"},
                                       {0, 0, 0, ""}};
int searchFields(VpFieldList* field) {
    return krPFsearchFieldInfo(kNodeFields, field);
}

NodeFields& fieldsOf(VpNodeList* record) {
    return *static_cast<NodeFields*>(record->nodeData);
}

// A face set has no subtree, so the walk resumes at the next record. After making its object, it
// reads the material and normal binding codes in force into its own copy.
int traverseFaceSet(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    Bindings bindings{-1, -1};
    krPFsetKrMaterialBinding(&bindings.material);
    krPFsetKrNormalBinding(&bindings.normal);
    bindingsSeen[record->obj] = bindings;
    return 0;
}

int traverseBox(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    KrLeaf* leaf = krNewSphereLeaf();
    int result = krPFsetKrMaterial(&reinterpret_cast<KrShape*>(leaf)->material);
    krAddLeaf(record->obj, 0, leaf);
    if (result != 0)
        return result;
    return krPFattachMaterialToShape(record->obj);
}

int traverseShape(VpNodeList* record) {
    if (int result = krPFtrvStackingSFNodeMW(record, &fieldsOf(record).appearance); result != 0)
        return result;
    return krPFtrvStackingSFNodeMW(record, &fieldsOf(record).geometry);
}

int traverseAppearance(VpNodeList* record) {
    return krPFtrvStackingSFNodeMW(record, &fieldsOf(record).material);
}

// The first five reader entries are the shared field functions plus the given traverse function;
// the remaining four entries are null.
constexpr VpNodeReader standIn(int (*traverse)(VpNodeList*)) {
    return {createFields, destroyFields, setFields, searchFields, traverse,
            nullptr,      nullptr,       nullptr,   nullptr};
}

constexpr VpNodeReader kFaceSetReader = standIn(traverseFaceSet);
constexpr VpNodeReader kBoxReader = standIn(traverseBox);
constexpr VpNodeReader kShapeReader = standIn(traverseShape);
constexpr VpNodeReader kAppearanceReader = standIn(traverseAppearance);

struct StandIn {
    int type;
    const VpNodeReader* reader;
};
constexpr StandIn kStandIns[] = {{krGEIndexedFaceSet, &kFaceSetReader},
                                 {krGESeparator, nullptr},
                                 {krGECube, nullptr},
                                 {krGEBox, &kBoxReader},
                                 {krGEShape, &kShapeReader},
                                 {krGEAppearance, &kAppearanceReader}};

class MaterialReaderTest : public ReaderTest {
  protected:
    // A fresh name table for DEF names and a fresh world are made current for every test.
    void SetUp() override {
        ReaderTest::SetUp();
        for (const StandIn& standIn : kStandIns)
            krPFreplaceNodeReader(standIn.type, standIn.reader);
        krGFpushNodeNameTable();
        names = krGFgetCurrentNodeNameTable();
        world = krNewWorld(nullptr);
        krPFsetKrWorld(world);
        bindingsSeen.clear();
    }

    // The collected objects are deleted before the element stack, the world and the name table
    // they may still refer to.
    void TearDown() override {
        for (KrObj* object : tops)
            krDeleteKrObj(object);
        krPFdelStackVpElement();
        krPFclrKrWorld();
        krDeleteWorld(world);
        krGFdeleteNodeNameTable(names);
        krPFdumpDeleteUseList(); // the USE records of the text filled it
        ReaderTest::TearDown();
        for (const StandIn& standIn : kStandIns)
            krPFreplaceNodeReader(standIn.type, nullptr);
    }

    // Reads and traverses the text as a file is: one element level, the top
    // records walked by their next-after-subtree words.
    int readAndTraverse(const std::string& text) {
        if (int result = read(text); result != 0)
            return result;
        krPFaddStackVpElement(1);
        for (VpNodeList* record = krPFgetHeadVpNodeList(); record != nullptr;
             record = record->nextAfterSubtree) {
            if (int result = krPFtrvNode(record); result != 0)
                return result;
            if (record->obj != nullptr)
                tops.push_back(record->obj);
        }
        return 0;
    }

    // The objects that carry a shape leaf, in file order; a VRML 2.0 Shape
    // holds its geometry's object.
    std::vector<KrObj*> shapes() const {
        std::vector<KrObj*> found;
        for (VpNodeList* record : records())
            if (record->obj != nullptr && record->obj->firstLeaf != nullptr &&
                (found.empty() || found.back() != record->obj))
                found.push_back(record->obj);
        return found;
    }

    static std::vector<const KrLeaf*> leavesOf(const std::vector<KrObj*>& objects) {
        std::vector<const KrLeaf*> leaves;
        for (const KrObj* object : objects)
            for (const KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
                leaves.push_back(leaf);
        return leaves;
    }

    // Assumes the first leaf is a shape leaf, which is true of the Cube and Box objects these
    // tests build.
    static const KrMaterial& materialOf(const KrObj* object) {
        return reinterpret_cast<const KrShape*>(object->firstLeaf)->material.get();
    }

    // The world's VRML 2.0 Material nodes, in the order its list holds them.
    std::vector<KrMwMaterial*> worldMaterials() const {
        std::vector<KrMwMaterial*> nodes;
        for (tagSNode* cell = world->materialNodes; cell != nullptr; cell = cell->next)
            nodes.push_back(static_cast<KrMwMaterial*>(cell->data));
        return nodes;
    }

    KrNodeNameTable* names = nullptr;
    KrWorld* world = nullptr;
    std::vector<KrObj*> tops;
};

std::string colors(const KrMFColor& list) {
    return reader_test::formatList<KrMFColor>(&list, reader_test::formatTuple<KrSFColor>);
}

std::string floats(const KrMFFloat& list) {
    return reader_test::formatList<KrMFFloat>(&list, reader_test::formatNumber);
}

// Three diffuse colours give an entryCount of 3. VRML 1.0 leaves ambientColor at its default of
// 0.2 even when ambientIntensity 0.25 is given, and the DEF name reaches every leaf.
TEST_F(MaterialReaderTest, Vrml1MaterialWithThreeDiffuseColoursReachesTheLeaves) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) +
                              "Separator {\n"
                              "  DEF Paint Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ]\n"
                              "                       transparency 0.5 ambientIntensity 0.25 }\n"
                              "  Cube { } Cube { }\n"
                              "}\n"),
              0)
        << reports;
    ASSERT_EQ(shapes().size(), 2u);
    for (const KrLeaf* leaf : leavesOf(shapes())) {
        const KrMaterial& material = reinterpret_cast<const KrShape*>(leaf)->material.get();
        EXPECT_EQ(colors(material.diffuseColor), "1 0 0 0 1 0 0 0 1");
        EXPECT_EQ(floats(material.transparency), "0.5");
        EXPECT_EQ(colors(material.ambientColor), "0.2 0.2 0.2") << "VRML 1.0 keeps ambientColor";
        EXPECT_EQ(material.ambientIntensity, 0.25);
        EXPECT_EQ(material.entryCount, 3);
        EXPECT_EQ(material.givenAs, 0);
        ASSERT_NE(material.defName, nullptr);
        EXPECT_STREQ(material.defName, "Paint");
    }
    // The leaves of equal values read one record, name included: the writer
    // drops the name of the leaf it writes from that leaf alone.
    EXPECT_EQ(&materialOf(shapes()[0]), &materialOf(shapes()[1]));
    // The lists are read-only and shared between the leaves of equal values.
    EXPECT_EQ(materialOf(shapes()[0]).diffuseColor.array,
              materialOf(shapes()[1]).diffuseColor.array);
    // The shared list is marked, so it is known not to belong to one leaf alone.
    EXPECT_EQ(krIsSharedMaterialList(materialOf(shapes()[0]).diffuseColor.array), 1);
}

TEST_F(MaterialReaderTest, ShapeWithoutMaterialGetsTheVrml1Defaults) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) + "Cube { }\n"), 0) << reports;
    ASSERT_EQ(shapes().size(), 1u);
    const KrMaterial& material = materialOf(shapes()[0]);
    EXPECT_EQ(colors(material.diffuseColor), "0.8 0.8 0.8");
    EXPECT_EQ(colors(material.ambientColor), "0.2 0.2 0.2");
    EXPECT_EQ(colors(material.specularColor), "0 0 0");
    EXPECT_EQ(colors(material.emissiveColor), "0 0 0");
    EXPECT_EQ(floats(material.shininess), "0.2");
    EXPECT_EQ(floats(material.transparency), "0");
    EXPECT_EQ(floats(material.specularPower), "0");
    EXPECT_EQ(material.ambientIntensity, 0.0);
    EXPECT_EQ(material.entryCount, 1);
    EXPECT_EQ(material.givenAs, 0);
    EXPECT_EQ(material.defName, nullptr);
}

// entryCount follows the longest list, here diffuseColor with two entries. An emissiveColor given
// as an empty list stays empty, with count 0 and a null array, instead of taking the default.
TEST_F(MaterialReaderTest, CountIsTheLongestListAndEmptyListsStayEmpty) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) +
                              "Material { diffuseColor [ 1 0 0, 0 1 0 ] transparency 0.5\n"
                              "           emissiveColor [ ] }\n"
                              "Cube { }\n"),
              0)
        << reports;
    ASSERT_EQ(shapes().size(), 1u);
    const KrMaterial& material = materialOf(shapes()[0]);
    EXPECT_EQ(material.entryCount, 2);
    EXPECT_EQ(colors(material.diffuseColor), "1 0 0 0 1 0");
    EXPECT_EQ(floats(material.transparency), "0.5");
    EXPECT_EQ(material.emissiveColor.count, 0);
    EXPECT_EQ(material.emissiveColor.array, nullptr);
}

// Traced expectations: the Cube after the DEF gets givenAs 1 and the name M. The Cube after the
// unnamed Material gets 0 and no name. The Cube after USE M gets 2, the name M, and the DEF's
// colour back.
TEST_F(MaterialReaderTest, DefStateTellsShapesBetweenDefAndUseFromShapesAfterTheUse) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) + "DEF M Material { diffuseColor 1 1 0 }\n"
                                                 "Cube { }\n"
                                                 "Material { diffuseColor 0 0 1 }\n"
                                                 "Cube { }\n"
                                                 "USE M\n"
                                                 "Cube { }\n"),
              0)
        << reports;
    struct Expected {
        int32_t givenAs;
        const char* name;
        const char* diffuse;
    };
    const Expected expected[] = {{1, "M", "1 1 0"}, {0, nullptr, "0 0 1"}, {2, "M", "1 1 0"}};
    std::vector<KrObj*> found = shapes();
    ASSERT_EQ(found.size(), 3u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        const KrMaterial& material = materialOf(found[i]);
        EXPECT_EQ(material.givenAs, expected[i].givenAs);
        EXPECT_EQ(colors(material.diffuseColor), expected[i].diffuse);
        if (expected[i].name == nullptr) {
            EXPECT_EQ(material.defName, nullptr);
        } else {
            EXPECT_STREQ(material.defName, expected[i].name);
        }
    }
}

// The Separator's material ends with the Separator, so the Cube after it gets the outer red again.
TEST_F(MaterialReaderTest, MaterialEndsWithItsSeparator) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) +
                              "Material { diffuseColor 1 0 0 }\n"
                              "Separator { Material { diffuseColor 0 1 0 } Cube { } }\n"
                              "Cube { }\n"),
              0)
        << reports;
    std::vector<KrObj*> found = shapes();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(colors(materialOf(found[0]).diffuseColor), "0 1 0");
    EXPECT_EQ(colors(materialOf(found[1]).diffuseColor), "1 0 0");
}

// material and normal are the binding codes the face set must see.
struct BindingCase {
    const char* name;
    const char* text;
    int32_t material;
    int32_t normal;
};

void PrintTo(const BindingCase& c, std::ostream* out) {
    *out << c.name;
}

class BindingTest : public MaterialReaderTest, public ::testing::WithParamInterface<BindingCase> {};

// The loop keeps the last IndexedFaceSet record. In EndsWithSeparator that is the face set outside
// the Separator, which must see 0.
TEST_P(BindingTest, CodeInForceReachesTheShape) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) + GetParam().text), 0) << reports;
    const KrObj* faceSet = nullptr;
    for (VpNodeList* record : records())
        if (record->type == krGEIndexedFaceSet)
            faceSet = record->obj;
    ASSERT_NE(faceSet, nullptr);
    const Bindings& seen = bindingsSeen[faceSet];
    EXPECT_EQ(seen.material, GetParam().material);
    EXPECT_EQ(seen.normal, GetParam().normal);
}

// In ThroughUse, USE B brings back PER_PART, code 2, over the OVERALL that was read later. The
// last argument makes each case's name its test name.
INSTANTIATE_TEST_SUITE_P(
    MaterialReaders, BindingTest,
    ::testing::Values(
        BindingCase{"NoneInForce", "IndexedFaceSet { }\n", 0, 0},
        BindingCase{"PerFace", "MaterialBinding { value PER_FACE } IndexedFaceSet { }\n", 4, 0},
        BindingCase{"Normal", "NormalBinding { value PER_VERTEX_INDEXED } IndexedFaceSet { }\n", 0,
                    7},
        BindingCase{"ThroughUse",
                    "DEF B MaterialBinding { value PER_PART } "
                    "MaterialBinding { value OVERALL } USE B IndexedFaceSet { }\n",
                    2, 0},
        BindingCase{"EndsWithSeparator",
                    "Separator { MaterialBinding { value PER_VERTEX } IndexedFaceSet { } }\n"
                    "IndexedFaceSet { }\n",
                    0, 0}),
    [](const ::testing::TestParamInfo<BindingCase>& info) { return info.param.name; });

// Each face leaf of the Cube records the PER_FACE code 4 and carries the whole two-entry diffuse
// list.
TEST_F(MaterialReaderTest, CubeFacesTakeTheMaterialBindingInForce) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) + "MaterialBinding { value PER_FACE }\n"
                                                 "Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n"
                                                 "Cube { }\n"),
              0)
        << reports;
    std::vector<const KrLeaf*> leaves = leavesOf(shapes());
    ASSERT_FALSE(leaves.empty());
    for (const KrLeaf* leaf : leaves) {
        ASSERT_EQ(leaf->leafType, krFaceLeaf);
        EXPECT_EQ(reinterpret_cast<const KrFace*>(leaf)->materialBinding, 4);
        EXPECT_EQ(colors(reinterpret_cast<const KrShape*>(leaf)->material.get().diffuseColor),
                  "1 0 0 0 1 0");
    }
}

// The read alone fails; no traversal is needed to reject the keyword.
TEST_F(MaterialReaderTest, UnknownBindingKeywordFailsTheReading) {
    EXPECT_NE(read(std::string(kV1) + "MaterialBinding { value SIDEWAYS }\n"), 0);
    EXPECT_NE(reports.find("Unknown 'SIDEWAYS' binding type."), std::string::npos) << reports;
}

// The node keeps the first of the three diffuse colours. The empty shininess list leaves the
// node's default of 0.2. The DEF name is stored in comment[1], and the node's owner list begins
// with the shape object.
TEST_F(MaterialReaderTest, Vrml2MaterialBecomesANodeAttachedToTheShape) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Shape {\n"
                              "  appearance Appearance {\n"
                              "    material DEF Gold Material {\n"
                              "      diffuseColor [ 1 0.8 0, 0 1 0, 0 0 1 ] shininess [ ]\n"
                              "      ambientIntensity 0.5 transparency 0.25 }\n"
                              "  }\n"
                              "  geometry Box { }\n"
                              "}\n"),
              0)
        << reports;
    std::vector<KrMwMaterial*> nodes = worldMaterials();
    ASSERT_EQ(nodes.size(), 1u);
    const KrMwMaterial& node = *nodes[0];
    EXPECT_EQ(reader_test::formatTuple(node.diffuseColor), "1 0.8 0");
    EXPECT_EQ(node.ambientIntensity, 0.5);
    EXPECT_EQ(node.transparency, 0.25);
    EXPECT_EQ(node.shininess, 0.2) << "an empty list keeps the node's default";
    EXPECT_EQ(node.head.head.vrmlVersion, krGEversionMovingWorlds);
    EXPECT_STREQ(node.head.head.comment[1], "Gold");

    std::vector<KrObj*> found = shapes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->slots.get().pMaterial, nodes[0]);
    ASSERT_NE(node.head.owners, nullptr);
    EXPECT_EQ(node.head.owners->data, found[0]);
    // In VRML 2.0 the ambient colour follows ambientIntensity.
    EXPECT_EQ(colors(materialOf(found[0]).ambientColor), "0.5 0.5 0.5");
}

// The USE gets a second node of its own, with the same values and name as the definition.
// carriedWord tells them apart: 1 for the definition and 2 for the use.
TEST_F(MaterialReaderTest, Vrml2UseGetsANodeOfItsOwnWithTheDefinitionsValues) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Shape { appearance Appearance {\n"
                              "          material DEF M Material { diffuseColor 0 0 1 } }\n"
                              "        geometry Box { } }\n"
                              "Shape { appearance Appearance { material USE M }\n"
                              "        geometry Box { } }\n"),
              0)
        << reports;
    std::vector<KrMwMaterial*> nodes = worldMaterials();
    ASSERT_EQ(nodes.size(), 2u);
    std::vector<KrObj*> found = shapes();
    ASSERT_EQ(found.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i]->slots.get().pMaterial, nodes[i]);
        EXPECT_EQ(reader_test::formatTuple(nodes[i]->diffuseColor), "0 0 1");
        EXPECT_STREQ(nodes[i]->head.head.comment[1], "M");
    }
    EXPECT_EQ(nodes[0]->head.head.carriedWord, 1);
    EXPECT_EQ(nodes[1]->head.head.carriedWord, 2);
}

// A Material read outside an Appearance gives a notice and makes no node. The shape then has no
// material node and keeps the default diffuse colour.
TEST_F(MaterialReaderTest, Vrml2MaterialOutsideAnAppearanceIsSkipped) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) + "Material { diffuseColor 1 0 0 }\n"
                                                 "Shape { geometry Box { } }\n"),
              0)
        << reports;
    EXPECT_NE(reports.find("'Material' node should be located in 'Appearance' node's "
                           "'material' field."),
              std::string::npos)
        << reports;
    EXPECT_TRUE(worldMaterials().empty());
    std::vector<KrObj*> found = shapes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->slots.get().pMaterial, nullptr);
    EXPECT_EQ(colors(materialOf(found[0]).diffuseColor), "0.8 0.8 0.8");
}

// A field followed by IS is checked against the PROTO interface's single
// value; every other Material field is read as a list, extras included.
struct SearchCase {
    // isLookup is the value given to krPFsetRouteBool before the search; type is checked only when
    // result is 0.
    const char* name;
    int isLookup;
    int result;
    int type;
};

// With the IS flag set, a field resolves to its single-value type. ambientColor is not found under
// IS, and "color" is not found at all. The lower-case "specularpower" is accepted as a list field.
TEST(MaterialFieldSearch, TableFollowsTheIsLookupFlag) {
    const SearchCase cases[] = {
        {"diffuseColor", 0, 0, krGEmfColor},  {"diffuseColor", 1, 0, krGEsfColor},
        {"set_shininess", 0, 0, krGEmfFloat}, {"transparency", 1, 0, krGEsfFloat},
        {"ambientColor", 0, 0, krGEmfColor},  {"specularpower", 0, 0, krGEmfFloat},
        {"ambientColor", 1, -1, 0},           {"color", 0, -1, 0},
    };
    for (const SearchCase& test : cases) {
        SCOPED_TRACE(std::string(test.name) + (test.isLookup ? " IS" : ""));
        char name[32];
        // The search gets a writable copy of the name rather than the string literal.
        std::snprintf(name, sizeof name, "%s", test.name);
        VpFieldList field{};
        field.name = name;
        krPFsetRouteBool(test.isLookup);
        EXPECT_EQ(krPFsrhMaterial(&field), test.result);
        if (test.result == 0) {
            EXPECT_EQ(field.type, test.type);
        }
    }
    // Resets the flag so later tests search without the IS lookup.
    krPFsetRouteBool(0);
}

} // namespace
