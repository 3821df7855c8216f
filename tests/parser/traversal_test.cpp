#include "traversal.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/rotate_trans.h"
#include "element_stack.h"
#include "reader_fixture.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"
#include "value_readers.h"

namespace {

using reader_test::ReaderTest;

constexpr const char* kV1 = "#VRML V1.0 ascii\n";
constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// Test readers: a Separator and a Group make an object and walk their
// children, a Cube makes an object and notes the Material it sees, a Material
// pushes itself onto the element stack.
struct GroupData {
    VpMFNode children;
};

std::map<const KrObj*, const VpNodeList*> materialSeen;

void* createGroup() {
    auto* data = new GroupData{};
    krPFinitMFNode(&data->children);
    return data;
}

void destroyGroup(void* value) {
    auto* data = static_cast<GroupData*>(value);
    if (data != nullptr)
        krPFclearMFNode(&data->children);
    delete data;
}

int setGroup(VpNodeList* record, VpFieldList*, void* value) {
    auto* data = static_cast<GroupData*>(record->nodeData);
    krPFclearMFNode(&data->children);
    data->children = *static_cast<VpMFNode*>(value);
    return 0;
}

constexpr VpFieldInfo kGroupFields[] = {{1, krGEmfNode, krGEfieldChildren, "children"},
                                        {0, 0, 0, ""}};
int searchGroup(VpFieldList* field) {
    return krPFsearchFieldInfo(kGroupFields, field);
}
int searchNothing(VpFieldList*) {
    return -1;
}

int traverseSeparator(VpNodeList* record) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    return krPFtrvStacking10(record);
}

int traverseGroup(VpNodeList* record) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    return krPFtrvStackingMFNodeMW(record, &static_cast<GroupData*>(record->nodeData)->children);
}

int traverseCube(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    materialSeen[record->obj] =
        static_cast<const VpNodeList*>(krPFgetDataInVpElement(krPEelementMaterial));
    return 0;
}

int traverseMaterial(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    return krPFaddVpElement(krPEelementMaterial, record);
}

constexpr VpNodeReader kSeparatorReader = {createGroup,   destroyGroup,      setGroup,
                                           searchNothing, traverseSeparator, nullptr,
                                           nullptr,       nullptr,           nullptr};
constexpr VpNodeReader kGroupReader = {createGroup, destroyGroup,  setGroup,
                                       searchGroup, traverseGroup, nullptr,
                                       nullptr,     nullptr,       nullptr};
constexpr VpNodeReader kCubeReader = {createGroup,   destroyGroup, setGroup,
                                      searchNothing, traverseCube, nullptr,
                                      nullptr,       nullptr,      nullptr};
constexpr VpNodeReader kMaterialReader = {createGroup,   destroyGroup,     setGroup,
                                          searchNothing, traverseMaterial, nullptr,
                                          nullptr,       nullptr,          nullptr};

class TraversalTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        krPFreplaceNodeReader(krGESeparator, &kSeparatorReader);
        krPFreplaceNodeReader(krGEGroup, &kGroupReader);
        krPFreplaceNodeReader(krGECube, &kCubeReader);
        krPFreplaceNodeReader(krGEMaterial, &kMaterialReader);
        world = krNewWorld(nullptr);
        krPFsetKrWorld(world);
        materialSeen.clear();
    }

    void TearDown() override {
        for (KrObj* object : tops)
            krDeleteKrObj(object);
        krPFdelStackVpElement();
        krPFclrKrWorld();
        krDeleteWorld(world);
        ReaderTest::TearDown();
        krPFreplaceNodeReader(krGEMaterial, nullptr);
    }

    // Reads the text and traverses it as a file is: one element level, the
    // top records walked by their next-after-subtree words.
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

    static std::vector<int> childTypes(const KrObj* object) {
        std::vector<int> types;
        for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
            types.push_back(cell->obj->head.vrmlType);
        return types;
    }

    KrWorld* world = nullptr;
    std::vector<KrObj*> tops;
};

TEST_F(TraversalTest, UseBuildsItsOwnCopyOfTheDefinedSubtree) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) + "DEF A Separator { Cube { } }\nUSE A\n"), 0)
        << reports;
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NE(tops[0], tops[1]);
    EXPECT_EQ(tops[0]->head.carriedWord, 1);
    EXPECT_EQ(tops[1]->head.carriedWord, 2);
    EXPECT_EQ(childTypes(tops[0]), std::vector<int>{krGECube});
    EXPECT_EQ(childTypes(tops[1]), std::vector<int>{krGECube});
    EXPECT_NE(tops[0]->firstChild->obj, tops[1]->firstChild->obj);
    EXPECT_STREQ(tops[0]->head.comment[1], "A");
}

TEST_F(TraversalTest, PropertiesStayInsideTheirSeparator) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) +
                              "Separator { Material { } Separator { Material { } Cube { } } "
                              "Cube { } }\n"),
              0)
        << reports;
    std::vector<VpNodeList*> all = records();
    ASSERT_EQ(all.size(), 6u);
    ASSERT_EQ(tops.size(), 1u);
    // The outer Separator holds the inner one and its own Cube, not the Material.
    EXPECT_EQ(childTypes(tops[0]), (std::vector<int>{krGESeparator, krGECube}));
    EXPECT_EQ(materialSeen[all[4]->obj], all[3]);
    EXPECT_EQ(materialSeen[all[5]->obj], all[1]);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), nullptr);
}

struct SelfUseCase {
    const char* name;
    std::string text;
};

class SelfUse : public TraversalTest, public ::testing::WithParamInterface<SelfUseCase> {};

TEST_P(SelfUse, IsSkippedWithWarningInsteadOfRecursing) {
    ASSERT_EQ(readAndTraverse(GetParam().text), 0) << reports;
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_TRUE(childTypes(tops[0]).empty());
    EXPECT_NE(reports.find("USE 'A' inside its own definition, ignored."), std::string::npos)
        << reports;
}

INSTANTIATE_TEST_SUITE_P(
    Traversal, SelfUse,
    ::testing::Values(SelfUseCase{"Vrml1Group", std::string(kV1) + "DEF A Separator { USE A }\n"},
                      SelfUseCase{"Vrml2Children",
                                  std::string(kV2) + "DEF A Group { children [ USE A ] }\n"}),
    [](const ::testing::TestParamInfo<SelfUseCase>& info) { return info.param.name; });

TEST_F(TraversalTest, Vrml2ChildrenHangUnderTheirGroup) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Group { children [ Group { } Group { children Group { } } ] }\n"),
              0)
        << reports;
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(childTypes(tops[0]), (std::vector<int>{krGEGroup, krGEGroup}));
    EXPECT_EQ(childTypes(tops[0]->lastChild->obj), std::vector<int>{krGEGroup});
    EXPECT_EQ(records()[0]->nextAfterSubtree, nullptr);
}

} // namespace

namespace {

// The local -Z axis taken through the matrix as a row vector.
KrSFVec3f turnedMinusZ(const KrRotateTrans& rt) {
    return KrSFVec3f{-rt.m[2][0], -rt.m[2][1], -rt.m[2][2]};
}

class DirectionTest : public ::testing::TestWithParam<KrSFVec3f> {};

TEST_P(DirectionTest, TurnsMinusZToTheDirection) {
    KrSFVec3f direction = GetParam();
    KrRotateTrans rt;
    krPFsetKrRTForDirection(&direction, &rt);
    double length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                              direction.z * direction.z);
    KrSFVec3f turned = turnedMinusZ(rt);
    EXPECT_NEAR(turned.x, direction.x / length, 1e-9);
    EXPECT_NEAR(turned.y, direction.y / length, 1e-9);
    EXPECT_NEAR(turned.z, direction.z / length, 1e-9);
    for (int row = 0; row < 3; ++row) // a rotation: rows of unit length
        EXPECT_NEAR(rt.m[row][0] * rt.m[row][0] + rt.m[row][1] * rt.m[row][1] +
                        rt.m[row][2] * rt.m[row][2],
                    1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Traversal, DirectionTest,
                         ::testing::Values(KrSFVec3f{0, 0, -1}, KrSFVec3f{1, 0, 0},
                                           KrSFVec3f{1, -2, 3}, KrSFVec3f{0, 5, 0},
                                           KrSFVec3f{0, -1, 0}));

TEST(TransformBuilders, ZeroDirectionAndAxisGiveIdentity) {
    KrRotateTrans rt;
    KrSFVec3f zero{0, 0, 0};
    krPFsetKrRTForDirection(&zero, &rt);
    EXPECT_EQ(rt.m[0][0], 1.0);
    EXPECT_EQ(rt.m[2][2], 1.0);
    KrSFRotation noAxis{0, 0, 0, 1.0};
    krPFsetKrRTForRotation(&noAxis, &rt);
    EXPECT_EQ(rt.m[1][1], 1.0);
    EXPECT_EQ(rt.m[0][1], 0.0);
}

} // namespace

namespace {

class PendingScaleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world = krNewWorld(nullptr);
        krPFsetKrWorld(world);
        record.type = krGETransform;
        record.version = krGEversionMovingWorlds;
    }
    void TearDown() override {
        for (KrObj* object : made)
            krDeleteKrObj(object);
        krPFclrKrWorld();
        krDeleteWorld(world);
    }

    KrSFVec3f scaleOfNextObject() {
        EXPECT_EQ(krPFnewKrObj(&record), 0);
        made.push_back(record.obj);
        return krGFgetKrObjScale(record.obj);
    }

    KrWorld* world = nullptr;
    VpNodeList record{};
    std::vector<KrObj*> made;
};

TEST_F(PendingScaleTest, GoesToTheNextObjectOnly) {
    const double scale[3] = {1, 2, 0};
    krPFsetScaleInTransform(scale);
    KrSFVec3f first = scaleOfNextObject();
    EXPECT_EQ(first.y, 2.0);
    EXPECT_EQ(first.z, 0.000001) << "a zero component would make the transform singular";
    EXPECT_EQ(scaleOfNextObject().y, 1.0);
    const double unit[3] = {1, 1, 1};
    krPFsetScaleInTransform(unit);
    EXPECT_EQ(scaleOfNextObject().z, 1.0);
}

} // namespace
