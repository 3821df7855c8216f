/*
 * Decides whether a pick line meets flat geometry: polygons, segments, faces, polylines and
 * elevation grids. Each three-dimensional test becomes a two-dimensional one by dropping the axis
 * along which a normal is largest. It then uses a crossing count for point in polygon, and a
 * two-line solve for line against segment. The leaf tests carry the line into the leaf's frame
 * with rt and test each face, segment or triangle against the shared hit parameter, which every
 * accepted hit tightens. The best hit point is carried back to world coordinates at the end, and
 * face normals found on the way are cached in their leaves.
 */
#include "query/planar_picking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/diagnostics.h"
#include "nodes/shape.h"
#include "query/intersect.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"

namespace {

// The two axes a planar test works on after projecting along a normal.
struct Plane2D {
    int u, v;
};

// Counts the edges that pass above the point in v at the point's u; an odd count means inside, and
// a point on the border counts as inside. Example: square (0,0), (2,0), (2,2), (0,2) and point
// (1,1): the bottom edge passes below, both upright edges are skipped, and the top edge passes
// above at 2. That is one crossing, so the result is 1.
int pointInPolygonOnAxes(const KrVec3& p, std::span<const KrVec3> polygon, Plane2D axes) {
    const std::size_t n = polygon.size();
    // An empty polygon holds no point.
    if (n == 0)
        return 0;
    const double px = krAxis(p, axes.u), py = krAxis(p, axes.v);
    int crossings = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const KrVec3& a = polygon[i];
        const KrVec3& b = polygon[(i + 1) % n];
        const double ax = krAxis(a, axes.u), ay = krAxis(a, axes.v);
        const double bx = krAxis(b, axes.u), by = krAxis(b, axes.v);
        if (krIsSmall(bx - ax)) {
            // An upright edge only matters when the point lies on it.
            if (krIsSmall(ax - px) && py > std::min(ay, by) - kKrSpatialEpsilon &&
                py < std::max(ay, by) + kKrSpatialEpsilon)
                return 1;
            continue;
        }
        // Half-open spans count a vertex where the border passes on once.
        if (!(px > std::min(ax, bx) - kKrSpatialEpsilon &&
              px <= std::max(ax, bx) - kKrSpatialEpsilon))
            continue;
        // The edge's v at the point's u, by linear interpolation along the edge.
        const double y = ay + (by - ay) / (bx - ax) * (px - ax);
        if (krIsSmall(y - py))
            return 1;
        // Only crossings above the point count, as for a ray running from it toward growing v.
        if (y >= py + kKrSpatialEpsilon)
            ++crossings;
    }
    return crossings % 2;
}

// The plane a polygon with this normal is projected on, or false when the
// normal is too short to choose one. exchange picks the axis pairs of the
// point-in-polygon test ((z, y) and (x, z)); otherwise the cyclic ones of the
// segment test ((y, z) and (z, x)).
bool projectionAlong(const KrVec3& normal, bool exchange, Plane2D& axes) {
    // The axis where the normal is largest is dropped. Ties go to z over x and y, and to x over y.
    // For example, normal (0.2, -3, 1) drops y.
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (az >= ax && az >= ay) {
        axes = {0, 1};
        return az >= kKrSpatialEpsilon;
    }
    if (ax >= ay) {
        axes = exchange ? Plane2D{2, 1} : Plane2D{1, 2};
        return ax >= kKrSpatialEpsilon;
    }
    axes = exchange ? Plane2D{0, 2} : Plane2D{2, 0};
    return ay >= kKrSpatialEpsilon;
}

// Accepts a hit at t with the hit point.
int acceptHit(double* hit, double t, KrVec3* hitPoint, const KrVec3& point) {
    *hit = t;
    if (hitPoint != nullptr)
        *hitPoint = point;
    return 1;
}

// A line and a segment on one line: the nearer end ahead, or the start when
// it lies on the segment.
int collinearLineAndSegment(const KrVec3& q0, const KrVec3& lineDir, double* hit, const KrVec3& a,
                            const KrVec3& b, Plane2D axes, KrVec3* hitPoint) {
    // Each end's parameter is read on the projected axis the line moves on, u before v; a line
    // still on both axes cannot place the ends.
    const double lu = krAxis(lineDir, axes.u), lv = krAxis(lineDir, axes.v);
    double ta = 0.0, tb = 0.0;
    if (krIsSmall(lu)) {
        if (krIsSmall(lv))
            return 0;
        ta = (krAxis(a, axes.v) - krAxis(q0, axes.v)) / lv;
        tb = (krAxis(b, axes.v) - krAxis(q0, axes.v)) / lv;
    } else {
        ta = (krAxis(a, axes.u) - krAxis(q0, axes.u)) / lu;
        tb = (krAxis(b, axes.u) - krAxis(q0, axes.u)) / lu;
    }
    // near is the end the line reaches first, far the other one.
    const bool aFirst = tb > ta - kKrSpatialEpsilon;
    const double tNear = aFirst ? ta : tb, tFar = aFirst ? tb : ta;
    const KrVec3& nearEnd = aFirst ? a : b;
    // Both ends lie behind the start, so the segment is behind the line.
    if (tFar <= -kKrSpatialEpsilon)
        return 0;
    // The near end at or behind the start while the far end is ahead means the start lies on the
    // segment. That hit is taken at 0.0 with no check against the best so far. Example: ends at
    // parameters -1 and 2 give a hit at 0.0 at q0; ends at 3 and 5 give a hit at 3 at the nearer
    // end.
    if (tNear < kKrSpatialEpsilon)
        return acceptHit(hit, 0.0, hitPoint, q0);
    if (!krBeatsHit(tNear, *hit))
        return 0;
    return acceptHit(hit, tNear, hitPoint, nearEnd);
}

int lineAndSegmentOnAxes(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& a,
                         const KrVec3& b, Plane2D axes, KrVec3* hitPoint) {
    KrVec3 lineDir{}, segment{};
    krSubV3(q1, q0, lineDir);
    krSubV3(b, a, segment);
    const double lu = krAxis(lineDir, axes.u), lv = krAxis(lineDir, axes.v);
    const double su = krAxis(segment, axes.u), sv = krAxis(segment, axes.v);
    const double du = krAxis(a, axes.u) - krAxis(q0, axes.u);
    const double dv = krAxis(a, axes.v) - krAxis(q0, axes.v);
    // Solves q0 + t*line = a + s*segment in the two projected coordinates by Cramer's rule; denom
    // is the determinant, near zero when line and segment are parallel.
    const double denom = su * lv - sv * lu;
    if (krIsSmall(denom)) {
        // Parallel and apart: a does not lie on the projected line.
        if (!krIsSmall(lv * du - lu * dv))
            return 0;
        return collinearLineAndSegment(q0, lineDir, hit, a, b, axes, hitPoint);
    }
    const double t = (su * dv - sv * du) / denom;
    if (t <= -kKrSpatialEpsilon || !krBeatsHit(t, *hit))
        return 0;
    double s = 0.0;
    // s, the place along the segment from a (0) to b (1), is read from whichever projected
    // component of the segment is not small.
    if (!krIsSmall(su))
        s = (lu * t - du) / su;
    else if (!krIsSmall(sv))
        s = (lv * t - dv) / sv;
    // Both ends count, with a little room past b.
    if (!(s > -kKrSpatialEpsilon && s < 1.00001))
        return 0;
    // The hit point is taken on the 3D line, so the dropped coordinate comes from the line, not
    // from the segment.
    return acceptHit(hit, t, hitPoint, krPointOnLine(q0, q1, t));
}

} // namespace

int krIsPointInPolygon2D(const KrVec3& point, std::span<const KrVec3> polygon) {
    // Plain x and y, with no normal.
    return pointInPolygonOnAxes(point, polygon, {0, 1});
}

int krIsPointInPolygon(const KrVec3& point, std::span<const KrVec3> polygon, const KrVec3& normal) {
    Plane2D axes{};
    // A normal too short to choose a plane gives 0.
    if (!projectionAlong(normal, true, axes))
        return 0;
    return pointInPolygonOnAxes(point, polygon, axes);
}

int krIntersectLineAndSegment2D(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& a,
                                const KrVec3& b, KrVec3* hitPoint) {
    return lineAndSegmentOnAxes(q0, q1, hit, a, b, {0, 1}, hitPoint);
}

int krIntersectLineAndSegment(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& a,
                              const KrVec3& b, const KrVec3& normal, KrVec3* hitPoint) {
    Plane2D axes{};
    if (!projectionAlong(normal, false, axes))
        return 0;
    return lineAndSegmentOnAxes(q0, q1, hit, a, b, axes, hitPoint);
}

int krIntersectLineAndPolygonInPlane(const KrVec3& q0, const KrVec3& q1, double* hit,
                                     std::span<const KrVec3> polygon, const KrVec3& normal,
                                     KrVec3* hitPoint) {
    // A start inside the polygon is a hit at 0.0, with no check against the best so far.
    if (krIsPointInPolygon(q0, polygon, normal))
        return acceptHit(hit, 0.0, hitPoint, q0);
    // A line of no length can meet the polygon only at its start, which was already tested.
    if (krIsSmall(q1.x - q0.x) && krIsSmall(q1.y - q0.y) && krIsSmall(q1.z - q0.z))
        return 0;
    const std::size_t n = polygon.size();
    int found = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const KrVec3& a = polygon[i];
        const KrVec3& b = polygon[(i + 1) % n];
        // Zero-length edges, as from repeated vertices, are skipped.
        if (krIsSmall(b.x - a.x) && krIsSmall(b.y - a.y) && krIsSmall(b.z - a.z))
            continue;
        // Each edge hit tightens *hit, so the nearest border crossing is the one kept; without a
        // hit point the first crossing ends the search.
        if (krIntersectLineAndSegment(q0, q1, hit, a, b, normal, hitPoint) == 0)
            continue;
        if (hitPoint == nullptr)
            return 1;
        found = 1;
    }
    return found;
}

namespace {

// The vertices a face or line leaf names in its coordinate list; false when
// the list is missing or an index lies outside it.
bool gatherVertices(const KrMFInt32& indices, const KrExtIndexedFaceSet* faceSet,
                    std::vector<KrVec3>& vertices) {
    vertices.clear();
    // A missing face set is a failure; an empty index list succeeds with no vertices.
    if (faceSet == nullptr || indices.count <= 0)
        return faceSet != nullptr;
    const KrMFVec3f& coordinates = faceSet->vertices;
    vertices.reserve(std::size_t(indices.count));
    for (int32_t i = 0; i < indices.count; ++i) {
        const int32_t index = indices.array[i];
        // A negative or too large index, or a coordinate list without an array, fails the whole
        // leaf.
        if (index < 0 || index >= coordinates.count || coordinates.array == nullptr)
            return false;
        vertices.push_back(coordinates.array[index]);
    }
    return true;
}

// The face's normal: the cached one, else the first corner that is not
// degenerate, kept in the leaf. False when every corner is degenerate.
bool faceNormal(KrFace& face, const std::vector<KrVec3>& v, KrVec3& normal) {
    if (const KrFaceNormal& known = face.computedNormal.get(); known.faceNormalValid == 1) {
        normal = known.faceNormal;
        return true;
    }
    const std::size_t n = v.size();
    for (std::size_t e = 0; e < n; ++e) {
        KrVec3 u{}, w{};
        // The cross product of the two edges leaving corner e, not normalized. Example: (0,0,0),
        // (1,0,0), (0,1,0) give (1,0,0) x (0,1,0) = (0,0,1) at the first corner.
        krSubV3(v[(e + 1) % n], v[e], u);
        krSubV3(v[(e + 2) % n], v[e], w);
        krCrossProduct(u, w, normal);
        if (krIsSmall(normal.x) && krIsSmall(normal.y) && krIsSmall(normal.z))
            continue;
        // Stored with its valid flag, so later picks of this face take the cached branch above.
        face.computedNormal.edit() = {normal, 1};
        return true;
    }
    return false;
}

// One face, or one triangle of a grid, against the line in the leaf's frame.
int intersectLineAndFace(const KrVec3& q0, const KrVec3& q1, double* hit,
                         std::span<const KrVec3> vertices, const KrVec3& normal, KrVec3* hitPoint) {
    KrVec3 lineDir{}, toFace{};
    krSubV3(q1, q0, lineDir);
    krSubV3(vertices[0], q0, toFace);
    // h is the normal's share of the line direction; near zero, the line runs parallel to the
    // plane.
    const double h = krDotProduct(normal, lineDir);
    if (krIsSmall(h)) {
        // Parallel: only a line lying in the face's plane can meet it.
        if (!krIsSmall(krDotProduct(normal, toFace)))
            return 0;
        return krIntersectLineAndPolygonInPlane(q0, q1, hit, vertices, normal, hitPoint);
    }
    // The plane's parameter is n.(v0 - q0) / n.(q1 - q0), in which the normal's length cancels.
    const double t = krDotProduct(normal, toFace) / h;
    if (!krIsAhead(t) || !krBeatsHit(t, *hit))
        return 0;
    const KrVec3 p = krPointOnLine(q0, q1, t);
    // The plane point is then tested against the polygon, projected along the same normal.
    if (krIsPointInPolygon(p, vertices, normal) == 0)
        return 0;
    return acceptHit(hit, t, hitPoint, p);
}

void carryHitPointToWorld(const KrRotateTrans& rt, KrVec3* hitPoint) {
    if (hitPoint != nullptr)
        krMultTransRT1(rt, *hitPoint);
}

} // namespace

int krIntersectLineAndFaceLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* first,
                               const KrRotateTrans& rt, KrLeaf** leafHit, KrVec3* hitPoint) {
    KrVec3 q0{}, q1{};
    if (first == nullptr || !krCarryLineIntoFrame(rt, p0, p1, q0, q1))
        return 0;
    int found = 0;
    KrVec3 point{};
    std::vector<KrVec3> vertices;
    // Face leaves are chained by next; a leaf of any other type in the chain ends the test with 0.
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType != krFaceLeaf) {
            krError("krIntersectLineAndFaceLeaf: KrFace is linked to another type of leaf");
            return 0;
        }
        auto& face = *reinterpret_cast<KrFace*>(leaf);
        // A face whose indices fail, or that has fewer than three vertices, is skipped.
        if (!gatherVertices(face.indexedVertex, face.faceSet, vertices) || vertices.size() < 3)
            continue;
        // The unsigned cast makes a negative binding fail this check too.
        if (static_cast<uint32_t>(face.normalBinding) > 7) {
            krError("krIntersectLineAndFaceLeaf: wrong normal binding");
            return 0;
        }
        KrVec3 normal{};
        if (!faceNormal(face, vertices, normal))
            continue;
        // Each accepted face tightens hit, so leafHit ends on the nearest face; point stays in the
        // leaf's frame.
        if (intersectLineAndFace(q0, q1, hit, vertices, normal, hitPoint ? &point : nullptr) == 0)
            continue;
        if (leafHit != nullptr)
            *leafHit = leaf;
        if (hitPoint == nullptr)
            return 1;
        found = 1;
    }
    // Only the best point is carried to world coordinates, once.
    if (found) {
        *hitPoint = point;
        carryHitPointToWorld(rt, hitPoint);
    }
    return found;
}

int krIntersectLineAndLineLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* first,
                               const KrRotateTrans& rt, KrLeaf** leafHit, long* segment,
                               KrVec3* hitPoint) {
    KrVec3 q0{}, q1{};
    if (first == nullptr || !krCarryLineIntoFrame(rt, p0, p1, q0, q1))
        return 0;
    KrVec3 lineDir{};
    krSubV3(q1, q0, lineDir);
    int found = 0;
    KrVec3 point{};
    std::vector<KrVec3> vertices;
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType != krLineLeaf) {
            krError("krIntersectLineAndLineLeaf: KrLine is linked to another type of leaf");
            return 0;
        }
        const auto& line = *reinterpret_cast<const KrLine*>(leaf);
        if (!gatherVertices(line.indexedVertex, line.faceSet, vertices))
            continue;
        // Consecutive vertices form the segments of a polyline; segment receives the index of the
        // first end.
        for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
            const KrVec3& a = vertices[i];
            const KrVec3& b = vertices[i + 1];
            KrVec3 toA{}, toB{}, n{};
            krSubV3(a, q0, toA);
            krSubV3(b, q0, toB);
            // n is normal to the plane through the line and a, and the segment is tested projected
            // along n. Example: q0 at the origin, direction (1,0,0), a (2,1,0), b (2,-1,0.2): n =
            // (0,0,1) and the volume is 0.2, within reach. The projection onto x and y then meets
            // the segment at t = 2.
            krCrossProduct(lineDir, toA, n);
            // Six times the volume of (q0, q1, a, b): near zero when the
            // segment lies close to a plane through the line.
            const double volume = krDotProduct(n, toB);
            // When the volume is 0.5 or more in size, the segment is taken as missed.
            if (!(volume > -0.5 && volume < 0.5))
                continue;
            if (krIntersectLineAndSegment(q0, q1, hit, a, b, n, hitPoint ? &point : nullptr) == 0)
                continue;
            if (leafHit != nullptr)
                *leafHit = leaf;
            if (segment != nullptr)
                *segment = long(i);
            if (hitPoint == nullptr)
                return 1;
            found = 1;
        }
    }
    if (found) {
        *hitPoint = point;
        carryHitPointToWorld(rt, hitPoint);
    }
    return found;
}

namespace {

struct GridView {
    const KrMwElevationGrid& grid;
    // Vertex j of the row-major grid: column j % columns along x, row j / columns along z, height
    // as y. Example: with 3 columns, j = 4 is column 1 of row 1, at (xSpacing, height[4],
    // zSpacing).
    KrVec3 vertex(int64_t j) const {
        const int64_t columns = grid.xDimension;
        return {double(j % columns) * grid.xSpacing, grid.height.array[j],
                double(j / columns) * grid.zSpacing};
    }
};

// The cells from the truncated smaller coordinate to the larger one rounded,
// kept inside [0, cells - 1]; false when no cell remains.
bool cellRange(double g0, double g1, int cells, int& lo, int& hi) {
    // Example: coordinates 1.7 and 3.2 with 4 cells give 1 to 3.7, so cells 1 to 3. With -5 and
    // -2, both ends clamp to -1, giving lo 0 and hi -1, so the result is false.
    const double low = std::min(g0, g1), high = std::max(g0, g1) + 0.5;
    if (std::isnan(low) || std::isnan(high))
        return false;
    // Clamped before converting, so a far end cannot overflow an int.
    lo = int(std::trunc(std::clamp(low, -1.0, double(cells))));
    hi = int(std::trunc(std::clamp(high, -1.0, double(cells))));
    lo = std::max(lo, 0);
    hi = std::min(hi, cells - 1);
    return lo <= hi;
}

// One triangle of a cell; its hit ends the grid's test.
int intersectLineAndTriangle(const KrVec3& q0, const KrVec3& q1, double* hit,
                             const KrVec3 (&triangle)[3], KrVec3* hitPoint) {
    KrVec3 u{}, w{}, nu{}, nw{}, cross{}, normal{};
    // The normal is built around the middle vertex and normalized; grid triangles do not use the
    // face normal cache.
    krSubV3(triangle[2], triangle[1], u);
    krSubV3(triangle[0], triangle[1], w);
    krNormalize(u, nu);
    krNormalize(w, nw);
    krCrossProduct(nu, nw, cross);
    krNormalize(cross, normal);
    return intersectLineAndFace(q0, q1, hit, triangle, normal, hitPoint);
}

} // namespace

int krIntersectLineAndElevationGridLeaf(const KrVec3& p0, const KrVec3& p1, double* hit,
                                        KrLeaf* leaf, const KrRotateTrans& rt, KrVec3* hitPoint) {
    if (leaf == nullptr)
        return 0;
    const auto& grid = *reinterpret_cast<const KrMwElevationGrid*>(leaf);
    const int columns = grid.xDimension, rows = grid.zDimension;
    // At least two columns and two rows, with a height for every vertex; the product is taken in
    // 64 bits, so it cannot overflow.
    if (columns < 2 || rows < 2 || grid.height.array == nullptr ||
        int64_t(grid.height.count) < int64_t(columns) * rows)
        return 0;
    if (!(grid.xSpacing != 0.0) || !(grid.zSpacing != 0.0))
        return 0;
    KrVec3 q0{}, q1{};
    if (!krCarryLineIntoFrame(rt, p0, p1, q0, q1))
        return 0;
    int colLo = 0, colHi = 0, rowLo = 0, rowHi = 0;
    // Dividing by the spacing gives grid coordinates. Only cells between q0 and q1 along x and z
    // are searched, none beyond q1.
    if (!cellRange(q0.x / grid.xSpacing, q1.x / grid.xSpacing, columns - 1, colLo, colHi) ||
        !cellRange(q0.z / grid.zSpacing, q1.z / grid.zSpacing, rows - 1, rowLo, rowHi))
        return 0;
    const GridView view{grid};
    KrVec3 point{};
    for (int c = colLo; c <= colHi; ++c) {
        for (int r = rowLo; r <= rowHi; ++r) {
            // Index of the cell's near corner; the other three corners are i + 1 and the two
            // vertices one row further on.
            const int64_t i = int64_t(r) * columns + c;
            const KrVec3 vi = view.vertex(i), vi1 = view.vertex(i + 1);
            const KrVec3 va = view.vertex(i + columns), vc = view.vertex(i + columns + 1);
            // The diagonal alternates like a chessboard.
            const bool crossed = ((c ^ r) & 1) != 0;
            const KrVec3 triangles[2][3] = {
                {crossed ? vc : vi1, crossed ? vi : vi, crossed ? va : va},
                {crossed ? vc : vi1, crossed ? vi1 : va, crossed ? vi : vc}};
            for (const auto& triangle : triangles) {
                // Cells are visited column by column, and by row within each column. The first
                // triangle met is returned, which is not always the nearest in the grid.
                if (intersectLineAndTriangle(q0, q1, hit, triangle, hitPoint ? &point : nullptr) ==
                    0)
                    continue;
                if (hitPoint != nullptr)
                    krMultTransRT(rt, point, *hitPoint);
                return 1;
            }
        }
    }
    return 0;
}
