#include "readers/line_set_reader.h"

#include "world_reader_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/node_types.h"
#include "nodes/shape.h"
#include "readers/indexed_set_table.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "writer_notices.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;

class LineSetWorld : public world_test::WorldReaderTest {
  protected:
    void SetUp() override {
        WorldReaderTest::SetUp();
        for (int type : world_test::kShapeTypes)
            krPFreplaceNodeReader(type, nullptr);
        krPFreplaceNodeReader(krGEMaterial, nullptr);
    }
    void TearDown() override {
        krPFdumpDeleteUseList();
        WorldReaderTest::TearDown();
    }

    // Only krLineLeaf leaves are collected, in the object's leaf order; leaves of other kinds are
    // skipped.
    static std::vector<const KrLine*> lines(const KrObj* object) {
        std::vector<const KrLine*> list;
        for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
            if (leaf->leafType == krLineLeaf)
                list.push_back(reinterpret_cast<const KrLine*>(leaf));
        return list;
    }

    // Copies the count entries of the list into a vector that can be compared.
    static std::vector<int32_t> values(const KrMFInt32& list) {
        return std::vector<int32_t>(list.array, list.array + list.count);
    }

    // The line set data is stored under the IndexedFaceSet extension kind and has the
    // KrExtIndexedFaceSet layout.
    static KrExtIndexedFaceSet* lineSetOf(KrObj* object) {
        return static_cast<KrExtIndexedFaceSet*>(krGetObjExtension(object, krIndexedFaceSetNode));
    }

    // The red component of every material entry of the leaf.
    static std::vector<double> reds(const KrLine* line) {
        std::vector<double> list;
        const KrMFColor& diffuse = line->shape.material.get().diffuseColor;
        for (int i = 0; i < diffuse.count; ++i)
            list.push_back(diffuse.array[i].r);
        return list;
    }

    // The line set object of the last top object, found down its last children.
    KrObj* lastLineSet() const {
        std::vector<KrObj*> objects = tops();
        if (objects.empty())
            return nullptr;
        KrLeaf* leaf = krGetFirstSpecifiedLeaf(objects.back(), krLineLeaf);
        return leaf != nullptr ? leaf->owner : nullptr;
    }
};

// Five points. The last one, 5 5 5, is never indexed by any test here, so it must never reach a
// compacted vertex list.
constexpr const char* kPoints = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 5 5 5 ] }\n";

// With coordIndex 3 1 2 -1 2 3, the used points are numbered in order of first use: 3 becomes 0, 1
// becomes 1 and 2 becomes 2. The first line is therefore 0 1 2 and the second 2 0. Compacted
// vertex 0 is point 3, which is 0 1 0.
TEST_F(LineSetWorld, PolylinesBecomeLeavesOverTheUsedPointsOnly) {
    ASSERT_EQ(read(std::string(kVrml1) + kPoints +
                   "IndexedLineSet { coordIndex [ 3, 1, 2, -1, 2, 3 ] }\n"),
              0)
        << capture.text();
    KrObj* object = lastLineSet();
    ASSERT_NE(object, nullptr) << capture.text();
    EXPECT_EQ(object->head.vrmlType, krGEIndexedLineSet);
    std::vector<const KrLine*> leaves = lines(object);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(values(leaves[0]->indexedVertex), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(values(leaves[1]->indexedVertex), (std::vector<int32_t>{2, 0}));
    KrExtIndexedFaceSet* lineSet = lineSetOf(object);
    ASSERT_NE(lineSet, nullptr);
    EXPECT_EQ(leaves[0]->faceSet, lineSet);
    ASSERT_EQ(lineSet->vertices.count, 3);
    EXPECT_THAT(lineSet->vertices.array[0], world_test::NearPoint(0, 1, 0));
    // The crease angle, ccw and solid values of a line set are fixed and do not come from the
    // file.
    EXPECT_EQ(lineSet->creaseAngle, 0.5);
    EXPECT_EQ(lineSet->ccw, 0);
    EXPECT_EQ(lineSet->solid, 0);
    // Without a binding node one material serves the whole set, counted.
    EXPECT_EQ(leaves[0]->materialBinding, 1);
    EXPECT_EQ(leaves[0]->shape.material.get().entryCount, 1);
    // The leaf records normal binding code 7 and carries one normal for each of its three
    // vertices.
    EXPECT_EQ(leaves[0]->normalBinding, 7);
    ASSERT_EQ(leaves[0]->normal.count, 3);
    EXPECT_THAT(leaves[0]->normal.array[0], world_test::NearPoint(1, 1, 1));
}

// The first run has only one vertex and the second indexes point 9 of five, so each is refused
// with its own notice. Only the run 1 2 survives, renumbered to 0 1.
TEST_F(LineSetWorld, ShortAndInvalidLinesMakeNoLeafButTheOthersStay) {
    ASSERT_EQ(read(std::string(kVrml1) + kPoints +
                   "IndexedLineSet { coordIndex [ 0, -1, 0, 9, -1, 1, 2 ] }\n"),
              0);
    EXPECT_NE(capture.text().find("1 found a line with less than two vertices."),
              std::string::npos);
    EXPECT_NE(capture.text().find("Invalid coordIndex."), std::string::npos);
    KrObj* object = lastLineSet();
    ASSERT_NE(object, nullptr);
    std::vector<const KrLine*> leaves = lines(object);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(values(leaves[0]->indexedVertex), (std::vector<int32_t>{0, 1}));
}

// An empty line set reports a notice and adds no top object, and the reading carries on to the
// next node, so exactly one object with one line results.
TEST_F(LineSetWorld, ALineSetWithoutLinesMakesNoObjectAndTheFileReadsOn) {
    ASSERT_EQ(read(std::string(kVrml1) + kPoints + "IndexedLineSet { }\n" +
                   "IndexedLineSet { coordIndex [ 0, 1 ] }\n"),
              0);
    EXPECT_NE(capture.text().find("no line generated."), std::string::npos);
    ASSERT_EQ(tops().size(), 1u);
    EXPECT_EQ(lines(tops()[0]).size(), 1u);
}

// reds holds one list of expected red values per leaf, in leaf order, and leafBinding is the
// binding code every leaf should record.
struct MaterialCase {
    const char* name;
    const char* binding;
    const char* coordIndex;
    std::vector<std::vector<double>> reds; // per leaf
    int leafBinding;
};

void PrintTo(const MaterialCase& c, std::ostream* out) {
    *out << c.name;
}

class LineSetMaterials : public LineSetWorld, public ::testing::WithParamInterface<MaterialCase> {};

// The four diffuse colours have reds .1 to .4, so each leaf's reds show exactly which entries it
// received. Each leaf's entryCount must equal the length of its own list.
TEST_P(LineSetMaterials, ReachTheLinesTheBindingNames) {
    const MaterialCase& c = GetParam();
    ASSERT_EQ(read(std::string(kVrml1) + kPoints +
                   "Material { diffuseColor [ .1 0 0, .2 0 0, .3 0 0, .4 0 0 ] }\n" +
                   "MaterialBinding { value " + c.binding + " }\n" +
                   "IndexedLineSet { coordIndex [ " + c.coordIndex + " ] }\n"),
              0)
        << capture.text();
    KrObj* object = lastLineSet();
    ASSERT_NE(object, nullptr) << capture.text();
    std::vector<const KrLine*> leaves = lines(object);
    ASSERT_EQ(leaves.size(), c.reds.size());
    for (std::size_t l = 0; l < leaves.size(); ++l) {
        EXPECT_EQ(reds(leaves[l]), c.reds[l]) << "line " << l;
        EXPECT_EQ(leaves[l]->shape.material.get().entryCount, static_cast<int32_t>(c.reds[l].size()));
        EXPECT_EQ(leaves[l]->materialBinding, c.leafBinding);
    }
}

// Under DEFAULT every leaf gets entry .1. PER_FACE and PER_PART both give line i the entry i and
// record the same code, 5. Under PER_VERTEX the vertices are counted across all lines and wrap
// after four entries: the first line takes .1 .2 .3 and the second takes .4, then .1. Under
// PER_VERTEX_INDEXED each vertex takes the entry its coordIndex names, so 3 1 gives .4 .2 and 2 0
// gives .3 .1.
INSTANTIATE_TEST_SUITE_P(
    Bindings, LineSetMaterials,
    ::testing::Values(
        MaterialCase{"Default", "DEFAULT", "0, 1, -1, 2, 3", {{.1}, {.1}}, 1},
        MaterialCase{"PerLine", "PER_FACE", "0, 1, -1, 2, 3", {{.1}, {.2}}, 5},
        MaterialCase{"PerPart", "PER_PART", "0, 1, -1, 2, 3", {{.1}, {.2}}, 5},
        MaterialCase{"PerVertexWrapsRoundTheMaterials", "PER_VERTEX", "0, 1, 2, -1, 3, 0",
                     {{.1, .2, .3}, {.4, .1}}, 7},
        MaterialCase{"PerVertexIndexedByCoordIndex", "PER_VERTEX_INDEXED", "3, 1, -1, 2, 0",
                     {{.4, .2}, {.3, .1}}, 7}));

// With colorPerVertex FALSE, colorIndex 2 0 1 is consumed one entry per line, and the -1
// terminators in coordIndex consume none, so the leaves get 2, then 0, then 1. The second Shape
// has a single-vertex line, so it yields no line and no object. The third Shape is still read,
// which leaves two top objects.
TEST_F(LineSetWorld, Vrml2PerLineColorsTakeOneIndexPerLineAndSkipNothing) {
    ASSERT_EQ(read(std::string(kVrml2) +
                   "Shape {\n"
                   "  appearance Appearance { material Material { diffuseColor 0.5 0.5 0.5 } }\n"
                   "  geometry IndexedLineSet {\n"
                   "    coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                   "    color Color { color [ .1 0 0, .2 0 0, .3 0 0 ] }\n"
                   "    colorPerVertex FALSE colorIndex [ 2, 0, 1 ]\n"
                   "    coordIndex [ 0, 1, -1, 1, 2, -1, 2, 3, -1 ]\n"
                   "  }\n"
                   "}\n"
                   "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0 ] }\n"
                   "                                  coordIndex [ 0 ] } }\n"
                   "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] }\n"
                   "                                  coordIndex [ 1, 0 ] } }\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_FALSE(objects.empty()) << capture.text();
    KrLeaf* first = krGetFirstSpecifiedLeaf(objects[0], krLineLeaf);
    ASSERT_NE(first, nullptr) << capture.text();
    std::vector<const KrLine*> leaves = lines(first->owner);
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(values(leaves[0]->colorIndex), (std::vector<int32_t>{2}));
    EXPECT_EQ(values(leaves[1]->colorIndex), (std::vector<int32_t>{0}));
    EXPECT_EQ(values(leaves[2]->colorIndex), (std::vector<int32_t>{1}));
    EXPECT_EQ(leaves[0]->materialBinding, 5);
    EXPECT_EQ(leaves[0]->shape.material.get().entryCount, 1);
    // A line set of no line is skipped, and the one after it is still read.
    EXPECT_NE(capture.text().find("no line generated."), std::string::npos);
    ASSERT_EQ(objects.size(), 2u) << capture.text();
    EXPECT_NE(krGetFirstSpecifiedLeaf(objects[1], krLineLeaf), nullptr) << capture.text();
}

} // namespace
