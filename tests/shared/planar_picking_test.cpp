/*
 * Tests the planar picking routines one at a time: face chains, line chains, a 2D line-and-segment
 * test, point-in-polygon and elevation grids. Each routine takes a line p0→p1 and a t measured in
 * lengths of that line. The caller starts t at -1, or at a best hit so far that a farther hit does
 * not replace. A miss leaves t and the other outputs as given. The PlanarPicking fixture installs
 * a fatal handler that records the status, so error paths return and can be checked. Chain frees a
 * whole leaf chain from its head, and PrintTo names each parameterised case.
 */
#include "query/planar_picking.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "spatial_scene.h"

namespace {

// Frees every leaf linked through next from the first one, so a test that links leaves gives
// ownership of all of them to the head's Chain.
struct ChainDeleter {
    void operator()(KrLeaf* first) const { krDeleteAllLeaf(first); }
};
using Chain = std::unique_ptr<KrLeaf, ChainDeleter>;

int fatalStatus = 0;
// Fatal handler that stores the status instead of ending the process; SetUp clears fatalStatus
// before each test.
void recordFatal(int status) {
    fatalStatus = status;
}

// Reports through krError return instead of ending the tests.
class PlanarPicking : public SpatialScene {
  protected:
    void SetUp() override {
        SpatialScene::SetUp();
        // The handler in place before is kept so that TearDown can put it back.
        previous = krSetFatalHandler(recordFatal);
        fatalStatus = 0;
    }
    void TearDown() override {
        krSetFatalHandler(previous);
        SpatialScene::TearDown();
    }

    // The square of side 2 about the origin in the plane z = 0, then a
    // second square at z = -1, then a line of three collinear corners.
    KrExtIndexedFaceSet* squares() {
        // Corners 0-3 and 4-7 run counter-clockwise seen from +z. Corner 8 is the middle of edge
        // 0-1, so a face can start with three collinear corners.
        return vertices({{-1, -1, 0},
                         {1, -1, 0},
                         {1, 1, 0},
                         {-1, 1, 0},
                         {-1, -1, -1},
                         {1, -1, -1},
                         {1, 1, -1},
                         {-1, 1, -1},
                         {0, -1, 0}});
    }

    KrFatalHandler previous = nullptr;
};

// One face-chain case. Each inner vector holds one face's corner indices into squares(). want is
// the expected return value, and wantT, wantPoint and wantFace apply only when want is 1.
struct FaceCase {
    std::string name;
    std::vector<std::vector<int>> faces;
    KrVec3 p0, p1;
    int want;
    double wantT;
    KrVec3 wantPoint;
    int wantFace; // position of the face hit in the chain
};

// gtest prints a case by its name through this overload.
void PrintTo(const FaceCase& c, std::ostream* out) {
    *out << c.name;
}

class FaceLeaves : public PlanarPicking, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceLeaves, NearestFaceOfTheChainIsReported) {
    const FaceCase& c = GetParam();
    KrExtIndexedFaceSet* set = squares();
    // Faces are linked in the given order, and all of them share one coordinate set.
    std::vector<KrLeaf*> leaves;
    for (const auto& indices : c.faces) {
        auto* face = reinterpret_cast<KrFace*>(krNewFaceLeaf());
        // An empty index list leaves the face without an index array.
        if (!indices.empty()) {
            ASSERT_EQ(krGFinitMFInt32(&face->indexedVertex, int(indices.size())), 0);
            std::copy(indices.begin(), indices.end(), face->indexedVertex.array);
        }
        face->faceSet = set;
        if (!leaves.empty())
            leaves.back()->next = &face->shape.head;
        leaves.push_back(&face->shape.head);
    }
    // From here the chain owns every face; leaves keeps only raw pointers for finding which face
    // was hit.
    Chain chain(leaves.front());
    double t = -1.0;
    KrLeaf* hitLeaf = nullptr;
    KrVec3 point{};
    ASSERT_EQ(krIntersectLineAndFaceLeaf(c.p0, c.p1, &t, chain.get(), placedAt({0, 0, 0}), &hitLeaf,
                                         &point),
              c.want);
    // A miss leaves t at its starting -1 and writes no leaf.
    if (c.want == 0) {
        EXPECT_EQ(hitLeaf, nullptr);
        EXPECT_EQ(t, -1.0);
        return;
    }
    EXPECT_NEAR(t, c.wantT, 1e-9);
    expectPoint(point, c.wantPoint);
    EXPECT_EQ(hitLeaf, leaves[c.wantFace]);
}

// Each line here is one unit long. A line from z=5 therefore meets z=0 at t=5 and z=-1 at t=6.
// Edges and vertices count as inside, while x=1.01 misses. A line lying in the plane gets t=0 when
// it starts inside. From x=5 it meets the border x=1 at t=4. The nearer face wins wherever it sits
// in the chain, and of two faces at one depth the later one wins. Faces with two corners, index 99
// or index -1 are passed over. A line heading away misses.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaceLeaves,
    ::testing::Values(
        FaceCase{"LineAlongTheNormalHitsTheCentre",
                 {{0, 1, 2, 3}},
                 {0, 0, 5},
                 {0, 0, 4},
                 1,
                 5.0,
                 {0, 0, 0},
                 0},
        FaceCase{
            "EdgeCountsAsInside", {{0, 1, 2, 3}}, {1, 0.3, 5}, {1, 0.3, 4}, 1, 5.0, {1, 0.3, 0}, 0},
        FaceCase{
            "VertexCountsAsInside", {{0, 1, 2, 3}}, {1, 1, 5}, {1, 1, 4}, 1, 5.0, {1, 1, 0}, 0},
        FaceCase{"JustOutsideIsMissed", {{0, 1, 2, 3}}, {1.01, 0, 5}, {1.01, 0, 4}, 0, 0, {}, 0},
        FaceCase{"CollinearFirstCornersTakeTheNormalFurtherOn",
                 {{0, 8, 1, 2, 3}},
                 {0.5, 0.5, 5},
                 {0.5, 0.5, 4},
                 1,
                 5.0,
                 {0.5, 0.5, 0},
                 0},
        FaceCase{"LineInThePlaneStartingInsideIsHitAtItsStart",
                 {{0, 1, 2, 3}},
                 {0.5, 0, 0},
                 {0.5, 1, 0},
                 1,
                 0.0,
                 {0.5, 0, 0},
                 0},
        FaceCase{"LineInThePlaneFromOutsideMeetsTheNearestBorder",
                 {{0, 1, 2, 3}},
                 {5, 0, 0},
                 {4, 0, 0},
                 1,
                 4.0,
                 {1, 0, 0},
                 0},
        FaceCase{"NearerFaceWinsWhateverItsPlaceInTheChain",
                 {{4, 5, 6, 7}, {0, 1, 2, 3}},
                 {0, 0, 5},
                 {0, 0, 4},
                 1,
                 5.0,
                 {0, 0, 0},
                 1},
        FaceCase{"LaterOfTwoFacesAtOneDepthIsReported",
                 {{0, 1, 2, 3}, {3, 2, 1, 0}},
                 {0, 0, 5},
                 {0, 0, 4},
                 1,
                 5.0,
                 {0, 0, 0},
                 1},
        FaceCase{"FaceWithTwoVerticesIsPassedOver",
                 {{0, 1, 2, 3}, {0, 1}},
                 {0, 0, 5},
                 {0, 0, 4},
                 1,
                 5.0,
                 {0, 0, 0},
                 0},
        FaceCase{"IndexOutsideTheCoordinatesIsPassedOver",
                 {{0, 1, 99}, {4, 5, 6, 7}},
                 {0, 0, 5},
                 {0, 0, 4},
                 1,
                 6.0,
                 {0, 0, -1},
                 1},
        FaceCase{"NegativeIndexIsPassedOver", {{0, 1, -1, 3}}, {0, 0, 5}, {0, 0, 4}, 0, 0, {}, 0},
        FaceCase{"FaceBehindTheStartIsMissed", {{0, 1, 2, 3}}, {0, 0, 5}, {0, 0, 6}, 0, 0, {}, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(PlanarPicking, FaceNormalIsComputedOnceAndKept) {
    Chain chain(faces(squares(), {{0, 1, 2, 3}}));
    auto* face = reinterpret_cast<KrFace*>(chain.get());
    double t = -1.0;
    KrLeaf* hitLeaf = nullptr;
    // Without a hit point the test stops at the first hit, but still ranks it.
    ASSERT_EQ(krIntersectLineAndFaceLeaf({0, 0, 5}, {0, 0, 4}, &t, chain.get(), placedAt({0, 0, 3}),
                                         &hitLeaf, nullptr),
              1);
    EXPECT_NEAR(t, 2.0, 1e-12);
    // The kept normal (0,0,4) equals the unnormalised cross product of the square's first two
    // edges, (2,0,0)×(0,2,0). The face placed at z=3 is met at t=2.
    EXPECT_EQ(face->computedNormal.get().faceNormalValid, 1);
    expectPoint(face->computedNormal.get().faceNormal, {0, 0, 4});
    // The kept normal is what later tests use.
    ASSERT_TRUE(face->computedNormal.isMade());
    // Overwriting the kept normal with (1,0,0) turns the second call into a miss, so the stored
    // normal is read back rather than computed again.
    face->computedNormal.made()->faceNormal = {1, 0, 0};
    t = -1.0;
    EXPECT_EQ(krIntersectLineAndFaceLeaf({0, 0, 5}, {0, 0, 4}, &t, chain.get(), placedAt({0, 0, 0}),
                                         &hitLeaf, nullptr),
              0);
}

TEST_F(PlanarPicking, MissingCoordinatesAreAMissAndMalformedChainsAnError) {
    // A chain whose faces have no coordinate set is a plain miss.
    Chain chain(faces(nullptr, {{0, 1, 2}}));
    double t = -1.0;
    KrLeaf* hitLeaf = nullptr;
    EXPECT_EQ(krIntersectLineAndFaceLeaf({0, 0, 5}, {0, 0, 4}, &t, chain.get(), placedAt({0, 0, 0}),
                                         &hitLeaf, nullptr),
              0);

    KrDiagnosticCapture capture;
    Chain bound(faces(squares(), {{0, 1, 2, 3}}));
    // A normal binding of 8 is reported as an error, and the call returns 0.
    reinterpret_cast<KrFace*>(bound.get())->normalBinding = 8;
    EXPECT_EQ(krIntersectLineAndFaceLeaf({0, 0, 5}, {0, 0, 4}, &t, bound.get(), placedAt({0, 0, 0}),
                                         &hitLeaf, nullptr),
              0);
    EXPECT_EQ(capture.take(), "KrError: krIntersectLineAndFaceLeaf: wrong normal binding\n");

    // The face is missed, so the test reaches the line leaf behind it.
    Chain mixed(faces(squares(), {{4, 5, 6, 7}}));
    // A line leaf linked behind a face makes the chain mixed. The face test reports this when it
    // reaches that leaf, and the line test reports it at once for the face at the head.
    mixed->next = lines(squares(), {{0, 1}});
    EXPECT_EQ(krIntersectLineAndFaceLeaf({5, 5, 5}, {5, 5, 4}, &t, mixed.get(), placedAt({0, 0, 0}),
                                         &hitLeaf, nullptr),
              0);
    EXPECT_EQ(capture.take(),
              "KrError: krIntersectLineAndFaceLeaf: KrFace is linked to another type of leaf\n");
    long segment = 0;
    EXPECT_EQ(krIntersectLineAndLineLeaf({0, 0, 5}, {0, 0, 4}, &t, mixed.get(), placedAt({0, 0, 0}),
                                         &hitLeaf, &segment, nullptr),
              0);
    EXPECT_EQ(capture.take(),
              "KrError: krIntersectLineAndLineLeaf: KrLine is linked to another type of leaf\n");
    // The recording handler received status 1, and t stayed at -1 through all four calls.
    EXPECT_EQ(fatalStatus, 1);
    EXPECT_EQ(t, -1.0);
}

// One polyline case. points are the vertices in order, and wantSegment is the zero-based segment
// from point i to point i+1.
struct LineCase {
    std::string name;
    std::vector<KrVec3> points;
    KrVec3 p0, p1;
    int want;
    double wantT;
    KrVec3 wantPoint;
    long wantSegment;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class LineLeaves : public PlanarPicking, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineLeaves, SegmentCloseToTheLineIsFound) {
    const LineCase& c = GetParam();
    // The set starts empty and is sized here, so a case can give any number of points, even a
    // single one.
    KrExtIndexedFaceSet* set = vertices({});
    ASSERT_EQ(krGFinitMFVec3f(&set->vertices, int(c.points.size())), 0);
    std::copy(c.points.begin(), c.points.end(), set->vertices.array);
    auto* line = reinterpret_cast<KrLine*>(krNewLineLeaf());
    Chain chain(&line->shape.head);
    ASSERT_EQ(krGFinitMFInt32(&line->indexedVertex, int(c.points.size())), 0);
    // Each point is indexed once, in order, so segment i runs from point i to point i+1.
    for (int i = 0; i < int(c.points.size()); ++i)
        line->indexedVertex.array[i] = i;
    line->faceSet = set;
    double t = -1.0;
    KrLeaf* hitLeaf = nullptr;
    // -5 marks a segment number never written, as on a miss.
    long segment = -5;
    KrVec3 point{};
    ASSERT_EQ(krIntersectLineAndLineLeaf(c.p0, c.p1, &t, chain.get(), placedAt({0, 0, 0}), &hitLeaf,
                                         &segment, &point),
              c.want);
    if (c.want == 0) {
        EXPECT_EQ(segment, -5);
        return;
    }
    EXPECT_NEAR(t, c.wantT, 1e-9);
    expectPoint(point, c.wantPoint);
    EXPECT_EQ(segment, c.wantSegment);
    EXPECT_EQ(hitLeaf, chain.get());
}

// A segment passing 0.1 from the line counts, and the reported point lies on the picking line at
// (0,0,0), not on the segment. A segment 1 away is not tried. A segment in the plane z=0 spanning
// x from 10 to 11 is rejected. Vertex (1,0,0), shared by segments 0 and 1, is reported as segment
// 0. A single vertex gives no segment, and segment keeps -5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineLeaves,
    ::testing::Values(
        LineCase{
            "CrossingSegment", {{-1, 0, 0}, {1, 0, 0}}, {0, 0, 5}, {0, 0, 4}, 1, 5.0, {0, 0, 0}, 0},
        LineCase{"SecondSegmentOfAPolyline",
                 {{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}},
                 {1, 1, 5},
                 {1, 1, 4},
                 1,
                 5.0,
                 {1, 1, 0},
                 1},
        LineCase{"SegmentPassingCloseCounts",
                 {{-1, 0.1, 0}, {1, 0.1, 0}},
                 {0, 0, 5},
                 {0, 0, 4},
                 1,
                 5.0,
                 {0, 0, 0},
                 0},
        LineCase{"SegmentPassingFarIsNotTried",
                 {{-1, 1, 0}, {1, 1, 0}},
                 {0, 0, 5},
                 {0, 0, 4},
                 0,
                 0,
                 {},
                 0},
        LineCase{"FarSegmentInThePlaneIsRejected",
                 {{10, 0, 0}, {11, 0, 0}},
                 {0, 0, 5},
                 {0, 0, 4},
                 0,
                 0,
                 {},
                 0},
        LineCase{"VertexOnTheLineIsReportedByTheSegmentEndingThere",
                 {{-1, 0, 0}, {1, 0, 0}, {3, 0, 0}},
                 {1, 0, 5},
                 {1, 0, 4},
                 1,
                 5.0,
                 {1, 0, 0},
                 0},
        LineCase{"SingleVertexHasNoSegment", {{0, 0, 0}}, {0, 0, 5}, {0, 0, 4}, 0, 0, {}, 0}),
    [](const auto& info) { return info.param.name; });

// The segment lies at z=7 and the lines at z=0, yet they meet: the test works in x and y, and the
// reported point keeps the segment end's own z.
TEST(Segment2D, CollinearLineReportsTheNearerEndOrItsStart) {
    const KrVec3 a{-1, 0, 7}, b{1, 0, 7};
    double t = -1.0;
    KrVec3 point{};
    // From x=-5 the line reaches end a at x=-1 after 4 lengths; from x=5 it reaches b at x=1,
    // again at t=4.
    ASSERT_EQ(krIntersectLineAndSegment2D({-5, 0, 0}, {-4, 0, 0}, &t, a, b, &point), 1);
    EXPECT_NEAR(t, 4.0, 1e-12);
    expectPoint(point, a);
    t = -1.0;
    ASSERT_EQ(krIntersectLineAndSegment2D({5, 0, 0}, {4, 0, 0}, &t, a, b, &point), 1);
    EXPECT_NEAR(t, 4.0, 1e-12);
    expectPoint(point, b);
    t = 3.0;
    // A line that starts on the segment is met at its start, with t=0, which beats the given 3.
    ASSERT_EQ(krIntersectLineAndSegment2D({0.5, 0, 0}, {1.5, 0, 0}, &t, a, b, &point), 1);
    EXPECT_EQ(t, 0.0);
    expectPoint(point, {0.5, 0, 0});
    t = 3.0;
    // The hit at 4 is no better than the given 3, so 0 is returned and t is kept.
    EXPECT_EQ(krIntersectLineAndSegment2D({-5, 0, 0}, {-4, 0, 0}, &t, a, b, &point), 0);
    EXPECT_EQ(t, 3.0);
}

TEST(PointInPolygon, VertexWhereTheBorderPassesOnCountsOnce) {
    // A diamond: the point's x equals that of the left and right vertices.
    const std::vector<KrVec3> diamond{{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    // Every point here shares x=0 with the diamond's top and bottom vertices. Points inside give 1
    // and those above and below give 0.
    EXPECT_EQ(krIsPointInPolygon2D({0, 0, 0}, diamond), 1);
    EXPECT_EQ(krIsPointInPolygon2D({0, 0.5, 0}, diamond), 1);
    EXPECT_EQ(krIsPointInPolygon2D({0, 2, 0}, diamond), 0);
    EXPECT_EQ(krIsPointInPolygon2D({0, -2, 0}, diamond), 0);
    // A border that passes on through the vertex at x = 1.
    const std::vector<KrVec3> step{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
    // (1,0.5) lies below the notch vertex (1,1) and is outside, while (1,2) above it is inside.
    EXPECT_EQ(krIsPointInPolygon2D({1, 0.5, 0}, step), 0);
    EXPECT_EQ(krIsPointInPolygon2D({1, 2, 0}, step), 1);
    // Projected along the normal's largest component.
    const std::vector<KrVec3> upright{{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
    // With normal (1,0,0) the square is tested in y and z, where z=1.5 falls beyond its range of
    // -1 to 1. A zero normal gives 0, as does an empty polygon.
    EXPECT_EQ(krIsPointInPolygon({0, 0.5, 0.5}, upright, {1, 0, 0}), 1);
    EXPECT_EQ(krIsPointInPolygon({0, 0.5, 1.5}, upright, {1, 0, 0}), 0);
    EXPECT_EQ(krIsPointInPolygon({0, 0.5, 0.5}, upright, {0, 0, 0}), 0);
    EXPECT_EQ(krIsPointInPolygon2D({0, 0, 0}, {}), 0);
}

// ElevationGrid records built directly, as the reader would leave them.
struct GridDeleter {
    void operator()(KrMwElevationGrid* grid) const {
        // A record made outside a world has no DEF-name table to leave.
        KrDiagnosticCapture quiet;
        krGFdeleteKrMwElevationGrid(grid);
    }
};
using Grid = std::unique_ptr<KrMwElevationGrid, GridDeleter>;

// Builds a grid with columns along x and rows along z. EXPECT is used rather than ASSERT because
// gtest's ASSERT macros need a function returning void. An empty height list leaves grid->height
// unset.
Grid makeGrid(int columns, int rows, double xSpacing, double zSpacing,
              std::vector<double> heights) {
    Grid grid(krGFnewKrMwElevationGrid());
    grid->xDimension = columns;
    grid->zDimension = rows;
    grid->xSpacing = xSpacing;
    grid->zSpacing = zSpacing;
    if (!heights.empty()) {
        EXPECT_EQ(krGFinitMFFloat(&grid->height, int(heights.size())), 0);
        std::copy(heights.begin(), heights.end(), grid->height.array);
    }
    return grid;
}

// One grid case: heights are given row after row with x varying fastest, and at is where the grid
// is placed.
struct GridCase {
    std::string name;
    int columns, rows;
    double xSpacing, zSpacing;
    std::vector<double> heights;
    KrVec3 at;
    KrVec3 p0, p1;
    int want;
    double wantT;
    KrVec3 wantPoint;
};

void PrintTo(const GridCase& c, std::ostream* out) {
    *out << c.name;
}

class ElevationGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(ElevationGrid, LineMeetsTheTriangleBelowIt) {
    const GridCase& c = GetParam();
    Grid grid = makeGrid(c.columns, c.rows, c.xSpacing, c.zSpacing, c.heights);
    double t = -1.0;
    KrVec3 point{};
    ASSERT_EQ(krIntersectLineAndElevationGridLeaf(c.p0, c.p1, &t, &grid->shape.head, placedAt(c.at),
                                                  &point),
              c.want);
    // A miss leaves t at its starting -1.
    if (c.want == 0) {
        EXPECT_EQ(t, -1.0);
        return;
    }
    EXPECT_NEAR(t, c.wantT, 1e-9);
    expectPoint(point, c.wantPoint);
}

// Heights rising by one per column: the surface y = x.
const std::vector<double> kRamp{0, 1, 2, 0, 1, 2, 0, 1, 2};

// The flat cell is met at y=0, 5 below the start. On the ramp, x=1.5 stands 1.5 high, giving
// t=3.5. With spacing 2 and the grid placed at x=10, x=13 is 1.5 columns in and again 1.5 high.
// From y=-2 rising to height 1 gives t=3. A line from x=0.2 to 0.4 would meet y=0 at x=1.2, in a
// cell it does not reach. Ends at ±1e300 meet y=0 halfway, at t=0.5.
INSTANTIATE_TEST_SUITE_P(Cases, ElevationGrid,
                         ::testing::Values(GridCase{"OneCellOfFourVertices",
                                                    2,
                                                    2,
                                                    1,
                                                    1,
                                                    {0, 0, 0, 0},
                                                    {0, 0, 0},
                                                    {0.5, 5, 0.25},
                                                    {0.5, 4, 0.25},
                                                    1,
                                                    5.0,
                                                    {0.5, 0, 0.25}},
                                           GridCase{"SlopedCellOfALargerGrid",
                                                    3,
                                                    3,
                                                    1,
                                                    1,
                                                    kRamp,
                                                    {0, 0, 0},
                                                    {1.5, 5, 1.2},
                                                    {1.5, 4, 1.2},
                                                    1,
                                                    3.5,
                                                    {1.5, 1.5, 1.2}},
                                           GridCase{"SpacingAndPlace",
                                                    3,
                                                    3,
                                                    2,
                                                    0.5,
                                                    kRamp,
                                                    {10, 0, 0},
                                                    {13, 5, 0.7},
                                                    {13, 4, 0.7},
                                                    1,
                                                    3.5,
                                                    {13, 1.5, 0.7}},
                                           GridCase{"RisingLineFromBelow",
                                                    2,
                                                    2,
                                                    1,
                                                    1,
                                                    {1, 1, 1, 1},
                                                    {0, 0, 0},
                                                    {0.3, -2, 0.6},
                                                    {0.3, -1, 0.6},
                                                    1,
                                                    3.0,
                                                    {0.3, 1, 0.6}},
                                           GridCase{"HitBeyondTheSecondPointsCellIsNotFound",
                                                    4,
                                                    2,
                                                    1,
                                                    1,
                                                    {0, 0, 0, 0, 0, 0, 0, 0},
                                                    {0, 0, 0},
                                                    {0.2, 5, 0.5},
                                                    {0.4, 4, 0.5},
                                                    0,
                                                    0,
                                                    {}},
                                           GridCase{"OutsideTheGridIsMissed",
                                                    2,
                                                    2,
                                                    1,
                                                    1,
                                                    {0, 0, 0, 0},
                                                    {0, 0, 0},
                                                    {3, 5, 3},
                                                    {3, 4, 3},
                                                    0,
                                                    0,
                                                    {}},
                                           GridCase{"OneColumnHasNoCell",
                                                    1,
                                                    3,
                                                    1,
                                                    1,
                                                    {0, 0, 0},
                                                    {0, 0, 0},
                                                    {0, 5, 0.5},
                                                    {0, 4, 0.5},
                                                    0,
                                                    0,
                                                    {}},
                                           GridCase{"ShortHeightListIsMissed",
                                                    2,
                                                    2,
                                                    1,
                                                    1,
                                                    {0, 0, 0},
                                                    {0, 0, 0},
                                                    {0.5, 5, 0.5},
                                                    {0.5, 4, 0.5},
                                                    0,
                                                    0,
                                                    {}},
                                           GridCase{"NoHeightListIsMissed",
                                                    2,
                                                    2,
                                                    1,
                                                    1,
                                                    {},
                                                    {0, 0, 0},
                                                    {0.5, 5, 0.5},
                                                    {0.5, 4, 0.5},
                                                    0,
                                                    0,
                                                    {}},
                                           GridCase{"ZeroSpacingIsMissed",
                                                    2,
                                                    2,
                                                    0,
                                                    1,
                                                    {0, 0, 0, 0},
                                                    {0, 0, 0},
                                                    {0, 5, 0.5},
                                                    {0, 4, 0.5},
                                                    0,
                                                    0,
                                                    {}},
                                           GridCase{"FarEndsDoNotOverflowTheCellRange",
                                                    2,
                                                    2,
                                                    1,
                                                    1,
                                                    {0, 0, 0, 0},
                                                    {0, 0, 0},
                                                    {0.5, 1e300, 0.5},
                                                    {0.5, -1e300, 0.5},
                                                    1,
                                                    0.5,
                                                    {0.5, 0, 0.5}}),
                         [](const auto& info) { return info.param.name; });

TEST(ElevationGridOrder, FirstTriangleInVisitingOrderEndsTheTest) {
    // A line that passes through two cells' surfaces: along x through a
    // ridge. Cell 0 is met first in visiting order though cell 1 is nearer.
    Grid grid = makeGrid(3, 2, 1, 1, {0, 1, 0, 0, 1, 0});
    double t = -1.0;
    KrVec3 point{};
    ASSERT_EQ(krIntersectLineAndElevationGridLeaf({2.5, 0.4, 0.5}, {-0.5, 0.4, 0.5}, &t,
                                                  &grid->shape.head, placedAt({0, 0, 0}), &point),
              1);
    // Cell 0's hit, the farther one at t=0.7, ends the search.
    EXPECT_NEAR(point.x, 0.4, 1e-9);
    EXPECT_NEAR(t, 0.7, 1e-9);
    // A better hit coming in passes over cell 0's, and cell 1's is found.
    t = 0.5;
    // Cell 0's 0.7 does not improve on the given 0.5, so the search reaches cell 1's 0.3.
    ASSERT_EQ(krIntersectLineAndElevationGridLeaf({2.5, 0.4, 0.5}, {-0.5, 0.4, 0.5}, &t,
                                                  &grid->shape.head, placedAt({0, 0, 0}), &point),
              1);
    EXPECT_NEAR(point.x, 1.6, 1e-9);
    EXPECT_NEAR(t, 0.3, 1e-9);
}

} // namespace
