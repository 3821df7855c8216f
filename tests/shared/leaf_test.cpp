/*
 * Tests the leaf chains that hang off scene objects: the size per leaf type, the shape builders,
 * appending and deleting leaves, the group predicates, the searches, the head copy and clear, and
 * the object dump. Each leaf begins with a KrLeaf head that holds its type, its owner and two
 * links, and the tests reach a shape's own fields by casting the head pointer. LeafTest makes a
 * fresh world for each test and deletes its objects before the world. Leaves never added to an
 * object are freed by the test itself with krDeleteLeaf or krDeleteAllLeaf.
 */
#include "scene/leaf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "nodes/shape.h"
#include "scene/object.h"
#include "scene/object_dump.h"
#include "scene/world.h"

namespace {

class LeafTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // krResetFlags runs at both ends, so each test starts and finishes from the same flag
        // state.
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    }
    void TearDown() override {
        // Objects are deleted before the world that made them, and krDeleteWorld must then report
        // 0.
        for (KrObj* obj : objects)
            krDeleteKrObj(obj);
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // Children are added to their parent and not recorded, so TearDown deletes only the parentless
    // objects.
    KrObj* make(KrObj* parent = nullptr) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        if (parent != nullptr)
            EXPECT_EQ(krAddChild(parent, obj), 0);
        else
            objects.push_back(obj);
        return obj;
    }

    // Lists the leafType of each leaf from first along next, so a whole chain compares as one
    // vector.
    static std::vector<int> chainTypes(const KrLeaf* first) {
        std::vector<int> types;
        for (const KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next)
            types.push_back(leaf->leafType);
        return types;
    }

    KrWorld* world = nullptr;
    std::vector<KrObj*> objects;
};

TEST_F(LeafTest, SizeOfAnUndefinedTypeWarnsAndIsZero) {
    KrDiagnosticCapture capture;
    // Each undefined type returns size 0 and warns once; take() empties the capture, so every
    // warning is checked on its own.
    for (int type : {0, 12, 13, 14, 24, 27, 36}) {
        EXPECT_EQ(krLeafSizeof(type), 0u) << type;
        EXPECT_EQ(capture.take(), "KrWarning: Undefined KR leaf " + std::to_string(type) + "\n");
    }
    // Each defined type is larger than the bare head because it adds its own fields after the
    // head.
    for (int type : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 22, 23, 35})
        EXPECT_GT(krLeafSizeof(type), sizeof(KrLeaf)) << type;
    // A circle may be retagged as a cone side's partner: both share one size.
    EXPECT_EQ(krLeafSizeof(2), krLeafSizeof(7));
}

TEST_F(LeafTest, NewShapeWithoutSizeEndsTheProcess) {
    KrFatalTrap trap;
    KrDiagnosticCapture capture;
    // Type 14 has size 0, so the allocation fails and krNewShape ends the process; KrFatalTrap
    // turns that end into a KrFatalExit throw the test can catch.
    EXPECT_THROW(krNewShape(14), KrFatalExit);
    EXPECT_NE(capture.text().find("KrError: krNewShape: krMalloc failed\n 14\n"),
              std::string::npos);
}

TEST_F(LeafTest, BuildersSetTheirDefaults) {
    auto* sphere = reinterpret_cast<KrSphere*>(krNewSphereLeaf());
    EXPECT_EQ(sphere->shape.head.leafType, krSphereLeaf);
    EXPECT_EQ(sphere->radius, 1.0);
    // The texture is a lazy part: get() reads its default, with a scale factor of 1, without
    // making the part.
    EXPECT_EQ(sphere->shape.texture.get().scaleFactor.x, 1.0);
    krDeleteLeaf(&sphere->shape.head);

    auto* face = reinterpret_cast<KrFace*>(krNewFaceLeaf());
    EXPECT_EQ(face->convex, 1);
    EXPECT_EQ(face->computedNormal.get().faceNormalValid, 0);
    EXPECT_EQ(face->indexedVertex.count, 0);
    krDeleteLeaf(&face->shape.head);

    // Text version 2 gets font size 10 and version 1 gets 1; spacing and max extent are the same
    // for both.
    for (int version : {2, 1}) {
        auto* text = reinterpret_cast<KrAsciiText*>(krNewAsciiTextLeaf(version));
        EXPECT_EQ(text->fontStyle.size, version == 2 ? 10.0 : 1.0);
        EXPECT_EQ(text->spacing, 1.0);
        EXPECT_EQ(text->maxExtent, 0.0);
        krDeleteLeaf(&text->shape.head);
    }
}

TEST_F(LeafTest, CubeFacesNameTheCornersAndNormals) {
    struct Face {
        std::vector<int> corners;
        KrSFVec3f normal;
    };
    // Each entry lists a face's four corner indices and the unit normal the face should carry.
    const Face expected[6] = {
        {{1, 2, 3, 0}, {0, 0, 1}}, {{5, 6, 7, 4}, {0, 0, -1}}, {{6, 1, 0, 7}, {-1, 0, 0}},
        {{2, 5, 4, 3}, {1, 0, 0}}, {{0, 3, 4, 7}, {0, 1, 0}},  {{2, 1, 6, 5}, {0, -1, 0}},
    };
    // krNewCubeLeaf gives a chain of six face leaves in this order, and the last one has a null
    // next.
    KrLeaf* cube = krNewCubeLeaf();
    KrLeaf* leaf = cube;
    for (const Face& want : expected) {
        ASSERT_NE(leaf, nullptr);
        auto* face = reinterpret_cast<KrFace*>(leaf);
        EXPECT_EQ(leaf->leafType, krFaceLeaf);
        EXPECT_EQ(std::vector<int>(face->indexedVertex.array, face->indexedVertex.array + 4),
                  want.corners);
        ASSERT_EQ(face->normal.count, 1);
        // Only z of the stored normal and x and y of the computed one are compared here; the copy
        // below checks the computed z.
        EXPECT_EQ(face->normal.array[0].z, want.normal.z);
        EXPECT_EQ(face->computedNormal.get().faceNormal.x, want.normal.x);
        EXPECT_EQ(face->computedNormal.get().faceNormal.y, want.normal.y);
        EXPECT_EQ(face->computedNormal.get().faceNormalValid, 1);
        // Every Cube reads the same normals: none makes a part for them, and
        // neither do copies of its faces.
        EXPECT_FALSE(face->computedNormal.isMade());
        // The copy still reads the shared normal, but it must still be deleted on its own.
        KrFace* copy = krGFnewCopyKrFace(face);
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->computedNormal.isMade());
        EXPECT_EQ(copy->computedNormal.get().faceNormal.z, want.normal.z);
        EXPECT_EQ(krGFdeleteKrFace(copy), 0);
        leaf = leaf->next;
    }
    EXPECT_EQ(leaf, nullptr);
    krDeleteAllLeaf(cube);
}

// Each part whose bit is set is built, in the order side, top, bottom.
struct PartsCase {
    const char* name;
    bool cone;
    // From the cases: 1 asks for every part, 2 for the side, 4 for the top and 8 for the bottom,
    // while 16 alone builds nothing; a cone has no top, so cone bit 4 builds nothing.
    int parts;
    // The expected leafType of each leaf, in chain order.
    std::vector<int> types;
};

// Makes gtest print each parameter by its label instead of as raw bytes.
void PrintTo(const PartsCase& c, std::ostream* out) {
    *out << c.name;
}

class PartsTest : public LeafTest, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(PartsTest, BuildEveryPartWhoseBitIsSet) {
    const PartsCase& c = GetParam();
    // The cone gets radius 2 and height 4; the cylinder gets top radius 1, bottom radius 2 and
    // height 3, and the switch below checks these on each part.
    KrLeaf* chain =
        c.cone ? krNewConeLeaf(c.parts, 2.0, 4.0) : krNewCylinderLeaf(c.parts, 1.0, 2.0, 3.0);
    EXPECT_EQ(chainTypes(chain), c.types);
    for (KrLeaf* leaf = chain; leaf != nullptr; leaf = leaf->next) {
        // Leaf types with no case here are not checked field by field.
        switch (leaf->leafType) {
        case krConeBottomLeaf:
            EXPECT_EQ(reinterpret_cast<KrCircle*>(leaf)->radius, 2.0);
            EXPECT_EQ(reinterpret_cast<KrCircle*>(leaf)->height, 4.0);
            break;
        case krConeSideLeaf:
            EXPECT_EQ(reinterpret_cast<KrConeSide*>(leaf)->bottomRadius, 2.0);
            break;
        case krCylinderTopLeaf:
            EXPECT_EQ(reinterpret_cast<KrCircle*>(leaf)->radius, 1.0);
            EXPECT_EQ(reinterpret_cast<KrCircle*>(leaf)->height, 3.0);
            break;
        case krCylinderBottomLeaf:
            EXPECT_EQ(reinterpret_cast<KrCircle*>(leaf)->radius, 2.0);
            break;
        case krCylinderSideLeaf:
            EXPECT_EQ(reinterpret_cast<KrCylinderSide*>(leaf)->topRadius, 1.0);
            EXPECT_EQ(reinterpret_cast<KrCylinderSide*>(leaf)->bottomRadius, 2.0);
            EXPECT_EQ(reinterpret_cast<KrCylinderSide*>(leaf)->height, 3.0);
            break;
        }
    }
    // When no part is built the chain is null, and krDeleteAllLeaf(nullptr) warns, so the delete
    // is skipped.
    if (chain != nullptr)
        krDeleteAllLeaf(chain);
}

// 5 = 1|4 for a cone and 14 = 2|4|8 for a cylinder both build every part, and so does the all bit
// alone.
INSTANTIATE_TEST_SUITE_P(Cases, PartsTest,
                         ::testing::Values(PartsCase{"ConeAll", true, 1, {2, 3}},
                                           PartsCase{"ConeSide", true, 2, {2}},
                                           PartsCase{"ConeBottom", true, 8, {3}},
                                           PartsCase{"ConeSideAndBottom", true, 10, {2, 3}},
                                           PartsCase{"ConeAllWithOthers", true, 5, {2, 3}},
                                           PartsCase{"ConeNoPart", true, 4, {}},
                                           PartsCase{"ConeZero", true, 0, {}},
                                           PartsCase{"CylinderAll", false, 1, {4, 6, 5}},
                                           PartsCase{"CylinderSide", false, 2, {4}},
                                           PartsCase{"CylinderTop", false, 4, {6}},
                                           PartsCase{"CylinderBottom", false, 8, {5}},
                                           PartsCase{"CylinderTopAndBottom", false, 12, {6, 5}},
                                           PartsCase{"CylinderSideAndBottom", false, 10, {4, 5}},
                                           PartsCase{"CylinderSideAndTop", false, 6, {4, 6}},
                                           PartsCase{"CylinderEveryBit", false, 14, {4, 6, 5}},
                                           PartsCase{"CylinderNoPart", false, 16, {}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LeafTest, AddLeafAppendsChainsAndSetsOwners) {
    KrObj* obj = make();
    // A cube followed by a sphere gives six faces (type 8) and then the sphere (type 11), all
    // owned by obj, with lastLeaf on the sphere.
    krAddLeaf(obj, 0, krNewCubeLeaf());
    krAddLeaf(obj, 0, krNewSphereLeaf());
    EXPECT_EQ(chainTypes(obj->firstLeaf), (std::vector<int>{8, 8, 8, 8, 8, 8, 11}));
    EXPECT_EQ(obj->lastLeaf->leafType, krSphereLeaf);
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next)
        EXPECT_EQ(leaf->owner, obj);

    KrDiagnosticCapture capture;
    KrLeaf* refused = krNewSphereLeaf();
    // Index 1 is refused with a warning: the chain doesn't change and the leaf stays unowned, so
    // the test deletes it.
    krAddLeaf(obj, 1, refused);
    EXPECT_EQ(capture.take(),
              "KrWarning: krAddLeaf : leaf[1] is specified, which is prohibited.\n");
    EXPECT_EQ(obj->lastLeaf->leafType, krSphereLeaf);
    EXPECT_EQ(refused->owner, nullptr);
    krDeleteLeaf(refused);
    // A null chain adds nothing, so seven leaves remain.
    krAddLeaf(obj, 0, nullptr);
    EXPECT_EQ(chainTypes(obj->firstLeaf).size(), 7u);
}

TEST_F(LeafTest, DeleteLeafGivesTheNextAndReportsWhatItCannotDelete) {
    // With every part the chain runs side, top, bottom; the sphere is spliced in after the bottom,
    // so deleting the bottom must return the sphere.
    KrLeaf* chain = krNewCylinderLeaf(1, 1, 1, 1);
    KrLeaf* fourth = krNewSphereLeaf();
    KrLeaf* third = chain->next->next;
    third->next = fourth;
    EXPECT_EQ(krDeleteLeaf(third), fourth);
    // The top's next still points at the freed bottom, so it is relinked to the sphere before the
    // whole chain is freed.
    chain->next->next = fourth;
    krDeleteAllLeaf(chain);

    struct Case {
        int type;
        const char* warning;
    };
    const Case cases[] = {
        {24, "KrWarning: krDeleteLeaf : an instance of KrViewPoint must not exist.\n"},
        {30, "KrWarning: krDeleteLeaf : geometric sensors other than TouchSensorare not supported "
             "yet.\n"},
        {20, "KrWarning: krDeleteLeaf: unknown leaf type (20).\n"},
    };
    KrDiagnosticCapture capture;
    for (const Case& c : cases) {
        // A stack leaf of a type that krDeleteLeaf won't delete: the call returns null and warns,
        // and the leaf is left as it was.
        KrLeaf kept{c.type, nullptr, nullptr, nullptr};
        EXPECT_EQ(krDeleteLeaf(&kept), nullptr);
        EXPECT_EQ(capture.take(), c.warning);
    }
    EXPECT_EQ(krDeleteLeaf(nullptr), nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: krDeleteLeaf: NULL leaf pointer argument.\n");
    // A null chain warns too, and its text ends in an extra newline.
    krDeleteAllLeaf(nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: krDeleteAllLeaf: NULL specified.\n\n");
}

TEST_F(LeafTest, PredicatesTellTheGroups) {
    struct Case {
        int type;
        int shape, light, camera;
    };
    // Each row gives the expected shape, light and camera answers; types 0, 14, 20, 25 and 36 fall
    // in no group.
    const Case cases[] = {{0, 0, 0, 0},  {1, 1, 0, 0},  {13, 1, 0, 0}, {14, 0, 0, 0},
                          {16, 0, 1, 0}, {19, 0, 1, 0}, {20, 0, 0, 0}, {22, 0, 0, 1},
                          {24, 0, 0, 1}, {25, 0, 0, 0}, {36, 0, 0, 0}};
    for (const Case& c : cases) {
        KrLeaf leaf{c.type, nullptr, nullptr, nullptr};
        EXPECT_EQ(krIsShapeLeaf(&leaf), c.shape) << c.type;
        EXPECT_EQ(krIsLightLeaf(&leaf), c.light) << c.type;
        EXPECT_EQ(krIsCameraLeaf(&leaf), c.camera) << c.type;
    }
    EXPECT_EQ(krIsShapeLeaf(nullptr), 0);
    KrObj* obj = make();
    // An object counts as a shape only once it holds a shape leaf.
    EXPECT_EQ(krIsShapeObj(obj), 0);
    krAddLeaf(obj, 0, krNewSphereLeaf());
    EXPECT_EQ(krIsShapeObj(obj), 1);
    EXPECT_EQ(krIsLightObj(obj), 0);
}

TEST_F(LeafTest, SearchesLookAtTheChainThenTheChildrenDepthFirst) {
    KrObj* top = make();
    KrObj* first = make(top);
    KrObj* grandchild = make(first);
    KrObj* second = make(top);
    krAddLeaf(top, 0, krNewCircleLeaf());
    krAddLeaf(grandchild, 0, krNewCylinderLeaf(1, 1, 1, 1));
    krAddLeaf(second, 0, krNewCubeLeaf());
    krAddLeaf(second, 0, krNewSphereLeaf());

    EXPECT_EQ(krGetIndexedLeaf(top, 0), top->firstLeaf);
    EXPECT_EQ(krGetIndexedLeaf(top, 2), grandchild->firstLeaf->next->next);
    EXPECT_EQ(krGetIndexedLeaf(top, 6), second->lastLeaf);
    // Indexes past the last leaf that can be reached, and negative ones, give null.
    EXPECT_EQ(krGetIndexedLeaf(top, 7), nullptr);
    EXPECT_EQ(krGetIndexedLeaf(top, -1), nullptr);

    // The object's own chain is searched before its children: the circle is in top, the cylinder
    // bottom ends grandchild's chain, and the first cube face is in second.
    EXPECT_EQ(krGetFirstSpecifiedLeaf(top, krCircleLeaf), top->firstLeaf);
    EXPECT_EQ(krGetFirstSpecifiedLeaf(top, krCylinderBottomLeaf), grandchild->lastLeaf);
    EXPECT_EQ(krGetFirstSpecifiedLeaf(top, krFaceLeaf), second->firstLeaf);
    // A search from first reaches only grandchild, so no face is found there.
    EXPECT_EQ(krGetFirstSpecifiedLeaf(first, krFaceLeaf), nullptr);
}

TEST_F(LeafTest, HeadOperationsNeverCopyThePlaceInAChain) {
    KrObj* obj = make();
    // Both heads point their links at src, so the test can see that the copy clears them instead
    // of keeping them.
    KrLeaf src{krSphereLeaf, obj, &src, &src};
    KrLeaf dst{krFaceLeaf, obj, &src, &src};
    // The copy carries only the type across; owner and both links become null.
    EXPECT_EQ(krGFcopyKrLeaf(&dst, &src), 0);
    EXPECT_EQ(dst.leafType, krSphereLeaf);
    EXPECT_EQ(dst.owner, nullptr);
    EXPECT_EQ(dst.next, nullptr);
    EXPECT_EQ(dst.rendering, nullptr);
    // Clearing zeroes the type and the owner.
    EXPECT_EQ(krGFclearKrLeaf(&src), 0);
    EXPECT_EQ(src.leafType, 0);
    EXPECT_EQ(src.owner, nullptr);
}

TEST_F(LeafTest, ObjectDumpListsTheLeaves) {
    KrObj* obj = make();
    krAddLeaf(obj, 0, krNewConeLeaf(1, 1.5, 2.0));
    krAddLeaf(obj, 0, krNewSphereLeaf());
    const std::string dump = krFormatKrObjDump(obj);
    // The dump is compared from the first leaf on, so the object's own header lines don't affect
    // this test.
    const std::string leaves = dump.substr(dump.find("<pConeSide"));
    char expected[512];
    // Leaf addresses change from run to run, so they are filled into the expected text with %p; a
    // cone with every part dumps its side, then its bottom circle, then the sphere's line.
    std::snprintf(expected, sizeof expected,
                  "<pConeSide = %p>\nbottom_radius = 1.500000\nheight = 2.000000\nrendering = "
                  "(nil)\n<pCircle = %p>\nradius = 1.500000\nrendering = (nil)\n<a KrLeaf .... "
                  "(dump routine does not support yet)>\n",
                  static_cast<void*>(obj->firstLeaf), static_cast<void*>(obj->firstLeaf->next));
    EXPECT_EQ(leaves, expected);
}

} // namespace
