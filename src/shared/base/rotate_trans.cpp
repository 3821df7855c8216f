/*
 * Affine arithmetic for row vectors in 2D and 3D. A transform holds a matrix m and a translation t
 * and maps p to p*m + t, so in a product the left factor acts first. Generic templates over the
 * dimension do the work on std::array values. The hot 3D transform product, point map, matrix
 * product and matrix map have overloads written on the records themselves; overload resolution
 * prefers these to the templates, and they add the same terms in the same order. krRTMult(a, b)
 * and krRotateMult(a, b) apply b first and a second; the product forms ending in 1 store that
 * product in b, and those ending in 2 store the one that applies a first.
 */
#include "base/rotate_trans.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

// The 2D and 3D families are the same algorithms at two sizes: each is
// written once over the dimension N, and the named functions wrap it.
// Everything goes through value temporaries so that outputs may alias inputs.
namespace {

// These are value types, so every helper returns a fresh result, and a caller may store it over an
// input afterwards.
template <std::size_t N> using Row = std::array<double, N>;
template <std::size_t N> using Square = std::array<Row<N>, N>;

template <std::size_t N> Square<N> load(const double (&m)[N][N]) {
    Square<N> out{};
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            out[i][j] = m[i][j];
    return out;
}

template <std::size_t N> void store(const Square<N>& src, double (&m)[N][N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            m[i][j] = src[i][j];
}

// Vectors load as rows in x, y, z order, and the overload picked by the record type fixes the
// dimension.
Row<3> load(const KrVec3& v) {
    return {v.x, v.y, v.z};
}
Row<2> load(const KrVec2& v) {
    return {v.x, v.y};
}
void store(const Row<3>& r, KrVec3& v) {
    v = {r[0], r[1], r[2]};
}
void store(const Row<2>& r, KrVec2& v) {
    v = {r[0], r[1]};
}

template <std::size_t N> Square<N> identity() {
    Square<N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i][i] = 1.0;
    return out;
}

// Row i of `rows` times column j of `columns`. The terms are added in the
// order of k from a sum of +0, so every product gives the same bits however
// it is written; the sums are spelt out term by term because these products
// run several times for each object of a world, and a loop per entry cost
// more than the arithmetic.
template <std::size_t N, std::size_t... K>
double entryOf(const Row<N>& row, const Square<N>& columns, std::size_t j,
               std::index_sequence<K...>) {
    // The comma fold expands in K order. For N = 3 it adds row[0]*columns[0][j], then
    // row[1]*columns[1][j], then row[2]*columns[2][j], the same sequence that the record overloads
    // below spell out.
    double sum = 0.0;
    ((sum += row[K] * columns[K][j]), ...);
    return sum;
}

// Row vector times matrix: entry j is the dot product of v with column j, and J expands to the N
// entries in order.
template <std::size_t N, std::size_t... J>
Row<N> rowTimes(const Row<N>& v, const Square<N>& m, std::index_sequence<J...>) {
    return {entryOf(v, m, J, std::make_index_sequence<N>{})...};
}

template <std::size_t N> Row<N> rowTimes(const Row<N>& v, const Square<N>& m) {
    return rowTimes(v, m, std::make_index_sequence<N>{});
}

// first*second: for row vectors, first is applied first.
template <std::size_t N, std::size_t... I>
Square<N> product(const Square<N>& first, const Square<N>& second, std::index_sequence<I...>) {
    return {rowTimes(first[I], second)...};
}

template <std::size_t N> Square<N> product(const Square<N>& first, const Square<N>& second) {
    return product(first, second, std::make_index_sequence<N>{});
}

template <std::size_t N> Row<N> plus(const Row<N>& a, const Row<N>& b) {
    Row<N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = a[i] + b[i];
    return out;
}

template <std::size_t N> Row<N> negated(const Row<N>& v) {
    Row<N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = -v[i];
    return out;
}

template <std::size_t N> double dot(const Row<N>& a, const Row<N>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < N; ++i)
        sum += a[i] * b[i];
    return sum;
}

template <std::size_t N> Square<N> transposed(const Square<N>& m) {
    Square<N> out{};
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            out[i][j] = m[j][i];
    return out;
}

// Cofactor expansion along the first column; the determinant is not tested.
Square<3> inverse(const Square<3>& m) {
    // c00, c01 and c02 are the minors of the first column's entries, and d expands along that
    // column with signs +, -, +. The result is the transposed cofactor matrix divided by d. For
    // diag(2, 1, 1), c00 = 1 and d = 2, so out[0][0] = 0.5.
    const double c00 = m[1][1] * m[2][2] - m[2][1] * m[1][2];
    const double c01 = m[0][1] * m[2][2] - m[2][1] * m[0][2];
    const double c02 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const double d = m[0][0] * c00 - m[1][0] * c01 + m[2][0] * c02;
    Square<3> out{};
    out[0] = {c00 / d, -c01 / d, c02 / d};
    out[1] = {-(m[1][0] * m[2][2] - m[2][0] * m[1][2]) / d,
              (m[0][0] * m[2][2] - m[2][0] * m[0][2]) / d,
              -(m[0][0] * m[1][2] - m[1][0] * m[0][2]) / d};
    out[2] = {(m[1][0] * m[2][1] - m[2][0] * m[1][1]) / d,
              -(m[0][0] * m[2][1] - m[2][0] * m[0][1]) / d,
              (m[0][0] * m[1][1] - m[1][0] * m[0][1]) / d};
    return out;
}

// Swaps the diagonal, negates the other two entries and divides by d. A quarter turn [[0, 1], [-1,
// 0]] has d = 1 and inverts to [[0, -1], [1, 0]], its transpose.
Square<2> inverse(const Square<2>& m) {
    const double d = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    Square<2> out{};
    out[0] = {m[1][1] / d, -m[0][1] / d};
    out[1] = {-m[1][0] / d, m[0][0] / d};
    return out;
}

// A transform is handled as the pair (R, t) while it is computed.
template <std::size_t N> struct Affine {
    // The pair maps p to p*r + t.
    Square<N> r;
    Row<N> t;
};

// Gives the dimension of each record type. The primary template is never defined, so any other
// type fails to compile in loadAffine.
template <class Transform> struct DimensionOf;
template <> struct DimensionOf<KrRotateTrans> : std::integral_constant<std::size_t, 3> {};
template <> struct DimensionOf<KrRotateTrans2D> : std::integral_constant<std::size_t, 2> {};

template <class Transform> Affine<DimensionOf<Transform>::value> loadAffine(const Transform& rt) {
    return {load(rt.m), load(rt.t)};
}

template <std::size_t N, class Transform> void storeAffine(const Affine<N>& a, Transform& rt) {
    store(a.r, rt.m);
    store(a.t, rt.t);
}

template <std::size_t N> Affine<N> compose(const Affine<N>& first, const Affine<N>& second) {
    // (p*R1 + t1)*R2 + t2 equals p*(R1*R2) + (t1*R2 + t2). A shift by (1, 0, 0) followed by a
    // quarter turn about z that takes x to y gives the translation (0, 1, 0).
    return {product(first.r, second.r), plus(rowTimes(first.t, second.r), second.t)};
}

template <std::size_t N> Affine<N> inverse(const Affine<N>& a) {
    // Solving q = p*R + t for p gives p = q*S - t*S, where S is the inverse of R. With R the
    // identity and t = (1, 2, 3), the new translation is (-1, -2, -3).
    const Square<N> s = inverse(a.r);
    return {s, negated(rowTimes(a.t, s))};
}

// The 3D products run for every transform of a world, several times over,
// so they are spelt out on the records themselves: the same terms in the
// same order as the general ones above (each sum from +0, k ascending), only
// without the copies into and out of the value types.
double entryOf(const KrMatrix3& rows, const KrMatrix3& columns, int i, int j) {
    double sum = 0.0;
    sum += rows[i][0] * columns[0][j];
    sum += rows[i][1] * columns[1][j];
    sum += rows[i][2] * columns[2][j];
    return sum;
}

double entryOf(const KrVec3& row, const KrMatrix3& columns, int j) {
    double sum = 0.0;
    sum += row.x * columns[0][j];
    sum += row.y * columns[1][j];
    sum += row.z * columns[2][j];
    return sum;
}

// first*second into out; out may be either input. The nine entries are
// written out one by one: as loops they cost half as much again.
void productInto(const KrMatrix3& first, const KrMatrix3& second, KrMatrix3& out) {
    // All nine entries go into locals before any is written. out may be first or second, so
    // writing out[0][0] early would change the inputs of later entries.
    const double e00 = entryOf(first, second, 0, 0), e01 = entryOf(first, second, 0, 1),
                 e02 = entryOf(first, second, 0, 2), e10 = entryOf(first, second, 1, 0),
                 e11 = entryOf(first, second, 1, 1), e12 = entryOf(first, second, 1, 2),
                 e20 = entryOf(first, second, 2, 0), e21 = entryOf(first, second, 2, 1),
                 e22 = entryOf(first, second, 2, 2);
    out[0][0] = e00;
    out[0][1] = e01;
    out[0][2] = e02;
    out[1][0] = e10;
    out[1][1] = e11;
    out[1][2] = e12;
    out[2][0] = e20;
    out[2][1] = e21;
    out[2][2] = e22;
}

void rowTimesInto(const KrVec3& v, const KrMatrix3& m, KrVec3& out) {
    // The braced value is built in full before it replaces out, so out may be v.
    out = {entryOf(v, m, 0), entryOf(v, m, 1), entryOf(v, m, 2)};
}

// The transform that applies `first` and then `second`; out may be either.
void composeInto(const KrRotateTrans& first, const KrRotateTrans& second, KrRotateTrans& out) {
    // result is a local so that out may be first or second. As in compose, first.t is turned by
    // second.m before second.t is added.
    KrRotateTrans result;
    productInto(first.m, second.m, result.m);
    rowTimesInto(first.t, second.m, result.t);
    result.t = {result.t.x + second.t.x, result.t.y + second.t.y, result.t.z + second.t.z};
    out = result;
}

// The exported order: b applies first and a second. For 3D records this non-template overload is
// preferred to the template below.
void multiplyTransforms(const KrRotateTrans& a, const KrRotateTrans& b, KrRotateTrans& out) {
    composeInto(b, a, out);
}

void mapPoint(const KrRotateTrans& rt, const KrVec3& v, KrVec3& out) {
    // turned holds v*m so that out may be v.
    KrVec3 turned;
    rowTimesInto(v, rt.m, turned);
    out = {turned.x + rt.t.x, turned.y + rt.t.y, turned.z + rt.t.z};
}

void multiplyMatrices(const KrMatrix3& a, const KrMatrix3& b, KrMatrix3& out) {
    // out = b*a, so a row vector meets b first.
    productInto(b, a, out);
}

void mapByMatrix(const KrMatrix3& m, const KrVec3& v, KrVec3& out) {
    rowTimesInto(v, m, out);
}

void invertTransform(const KrRotateTrans& src, KrRotateTrans& out) {
    KrRotateTrans result;
    // The new translation is -(t * m^-1). rowTimesInto reads result.m, which already holds the
    // inverse, not src.m.
    store(inverse(load(src.m)), result.m);
    rowTimesInto(src.t, result.m, result.t);
    result.t = {-result.t.x, -result.t.y, -result.t.z};
    out = result;
}

template <class Transform>
void multiplyTransforms(const Transform& a, const Transform& b, Transform& out) {
    // The 2D path, in the same order as the 3D overload: b applies first.
    storeAffine(compose(loadAffine(b), loadAffine(a)), out);
}

template <class Transform> void invertTransform(const Transform& src, Transform& out) {
    storeAffine(inverse(loadAffine(src)), out);
}

// Every new object and every transform built from its parts starts here:
// one copy of a ready value.
template <class Transform> constexpr Transform kIdentity = [] {
    // Value-initialised, so t and the off-diagonal entries start at zero. The lambda runs while
    // compiling because the variable is constexpr.
    Transform rt{};
    for (std::size_t i = 0; i < DimensionOf<Transform>::value; ++i)
        rt.m[i][i] = 1.0;
    return rt;
}();

template <class Transform> void setIdentity(Transform& rt) {
    rt = kIdentity<Transform>;
}

template <class Transform, class Vec> void mapPoint(const Transform& rt, const Vec& v, Vec& out) {
    const auto a = loadAffine(rt);
    store(plus(rowTimes(load(v), a.r), a.t), out);
}

template <class Transform, class Vec>
void mapPoints(int n, const Transform& rt, const Vec* in, Vec* out) {
    // Each point is mapped alone, reading in[i] before writing out[i], so out may be in itself. An
    // n of 0 or less maps nothing.
    for (int i = 0; i < n; ++i)
        mapPoint(rt, in[i], out[i]);
}

template <std::size_t N>
void multiplyMatrices(const double (&a)[N][N], const double (&b)[N][N], double (&out)[N][N]) {
    // out = b*a, as for the 3D records.
    store(product(load(b), load(a)), out);
}

template <std::size_t N, class Vec>
void mapByMatrix(const double (&m)[N][N], const Vec& v, Vec& out) {
    store(rowTimes(load(v), load(m)), out);
}

} // namespace

void krRTMult(const KrRotateTrans& a, const KrRotateTrans& b, KrRotateTrans& out) {
    // If a shifts by (1, 0, 0) and b is a quarter turn about z that takes x to y, the point (1, 0,
    // 0) goes first by b to (0, 1, 0) and then by a to (1, 1, 0).
    multiplyTransforms(a, b, out);
}
void krRTMult1(const KrRotateTrans& a, KrRotateTrans& b) {
    // b becomes b followed by a.
    multiplyTransforms(a, b, b);
}
void krRTMult2(const KrRotateTrans& a, KrRotateTrans& b) {
    // b becomes a followed by b.
    multiplyTransforms(b, a, b);
}
void krRTInverse(const KrRotateTrans& src, KrRotateTrans& out) {
    invertTransform(src, out);
}
void krRTInverse1(KrRotateTrans& rt) {
    // Works in place because invertTransform builds the inverse in a local first.
    invertTransform(rt, rt);
}
void krRTIdentity(KrRotateTrans& rt) {
    setIdentity(rt);
}
void krMultTransRT(const KrRotateTrans& rt, const KrVec3& v, KrVec3& out) {
    mapPoint(rt, v, out);
}
void krMultTransRT1(const KrRotateTrans& rt, KrVec3& v) {
    mapPoint(rt, v, v);
}
void krMultTransRTN(int n, const KrRotateTrans& rt, const KrVec3* in, KrVec3* out) {
    mapPoints(n, rt, in, out);
}

void krRTMult2D(const KrRotateTrans2D& a, const KrRotateTrans2D& b, KrRotateTrans2D& out) {
    // The 2D family keeps the 3D argument orders: b applies first here, and the 1 and 2 forms
    // store into b in the same way.
    multiplyTransforms(a, b, out);
}
void krRTMult2D1(const KrRotateTrans2D& a, KrRotateTrans2D& b) {
    multiplyTransforms(a, b, b);
}
void krRTMult2D2(const KrRotateTrans2D& a, KrRotateTrans2D& b) {
    multiplyTransforms(b, a, b);
}
void krRTInverse2D(const KrRotateTrans2D& src, KrRotateTrans2D& out) {
    invertTransform(src, out);
}
void krRTInverse2D1(KrRotateTrans2D& rt) {
    invertTransform(rt, rt);
}
void krRTIdentity2D(KrRotateTrans2D& rt) {
    setIdentity(rt);
}
void krMultTransRT2D(const KrRotateTrans2D& rt, const KrVec2& v, KrVec2& out) {
    mapPoint(rt, v, out);
}
void krMultTransRT2D1(const KrRotateTrans2D& rt, KrVec2& v) {
    mapPoint(rt, v, v);
}
void krMultTransRTN2D(int n, const KrRotateTrans2D& rt, const KrVec2* in, KrVec2* out) {
    mapPoints(n, rt, in, out);
}

void krRotateMult(const KrMatrix3& a, const KrMatrix3& b, KrMatrix3& out) {
    // out = b*a. The 1 form stores that product in b, and the 2 form stores a*b in b.
    multiplyMatrices(a, b, out);
}
void krRotateMult1(const KrMatrix3& a, KrMatrix3& b) {
    multiplyMatrices(a, b, b);
}
void krRotateMult2(const KrMatrix3& a, KrMatrix3& b) {
    multiplyMatrices(b, a, b);
}
void krRotateInverse(const KrMatrix3& src, KrMatrix3& out) {
    store(inverse(load(src)), out);
}
void krRotateInverse1(KrMatrix3& m) {
    store(inverse(load(m)), m);
}
void krRotateTransverse(const KrMatrix3& src, KrMatrix3& out) {
    // Transpose. For a rotation matrix, whose rows are orthonormal, this is also the inverse, with
    // no division.
    store(transposed(load(src)), out);
}
void krRotateIdentity(KrMatrix3& m) {
    store(identity<3>(), m);
}
void krGFRotateDeterminant(const KrMatrix3& m, double& out) {
    // The same cofactor expansion as the 3D inverse, so this equals the d that inverse divides by;
    // the identity gives 1.
    const double c00 = m[1][1] * m[2][2] - m[2][1] * m[1][2];
    const double c01 = m[0][1] * m[2][2] - m[2][1] * m[0][2];
    const double c02 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    out = m[0][0] * c00 - m[1][0] * c01 + m[2][0] * c02;
}
void krMultTransRotate(const KrMatrix3& m, const KrVec3& v, KrVec3& out) {
    // Only v*m: unlike krMultTransRT, no translation is added.
    mapByMatrix(m, v, out);
}
void krMultTransRotate1(const KrMatrix3& m, KrVec3& v) {
    mapByMatrix(m, v, v);
}

void krRotateMult2D(const KrMatrix2& a, const KrMatrix2& b, KrMatrix2& out) {
    multiplyMatrices(a, b, out);
}
void krRotateMult2D1(const KrMatrix2& a, KrMatrix2& b) {
    multiplyMatrices(a, b, b);
}
void krRotateMult2D2(const KrMatrix2& a, KrMatrix2& b) {
    multiplyMatrices(b, a, b);
}
void krRotateInverse2D(const KrMatrix2& src, KrMatrix2& out) {
    store(inverse(load(src)), out);
}
void krRotateInverse2D1(KrMatrix2& m) {
    store(inverse(load(m)), m);
}
void krRotateTransverse2D(const KrMatrix2& src, KrMatrix2& out) {
    store(transposed(load(src)), out);
}
void krRotateIdentity2D(KrMatrix2& m) {
    store(identity<2>(), m);
}
void krMultTransRotate2D(const KrMatrix2& m, const KrVec2& v, KrVec2& out) {
    mapByMatrix(m, v, out);
}
void krMultTransRotate2D1(const KrMatrix2& m, KrVec2& v) {
    mapByMatrix(m, v, v);
}

void krTransAdd(const KrVec3& a, const KrVec3& b, KrVec3& out) {
    store(plus(load(a), load(b)), out);
}
void krTransAdd1(const KrVec3& a, KrVec3& b) {
    store(plus(load(b), load(a)), b);
}
void krTransInverse(const KrVec3& v, KrVec3& out) {
    store(negated(load(v)), out);
}
void krTransInverse1(KrVec3& v) {
    store(negated(load(v)), v);
}
double krTransMult(const KrVec3& a, const KrVec3& b) {
    // A dot product, not a componentwise one: (1, 2, 3) and (4, 5, 6) give 32.
    return dot(load(a), load(b));
}
void krTransIdentity(KrVec3& v) {
    v = {0.0, 0.0, 0.0};
}

void krTransAdd2D(const KrVec2& a, const KrVec2& b, KrVec2& out) {
    store(plus(load(a), load(b)), out);
}
void krTransAdd2D1(const KrVec2& a, KrVec2& b) {
    store(plus(load(b), load(a)), b);
}
void krTransInverse2D(const KrVec2& v, KrVec2& out) {
    store(negated(load(v)), out);
}
void krTransInverse2D1(KrVec2& v) {
    store(negated(load(v)), v);
}
double krTransMult2D(const KrVec2& a, const KrVec2& b) {
    return dot(load(a), load(b));
}
void krTransIdentity2D(KrVec2& v) {
    v = {0.0, 0.0};
}

void krCrossProduct(const KrVec3& a, const KrVec3& b, KrVec3& out) {
    // Right-handed: a = (1, 0, 0) and b = (0, 1, 0) give (0, 0, 1), and swapping a and b negates
    // the result.
    out = {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}
double krDotProduct(const KrVec3& a, const KrVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
void krAddV3(const KrVec3& a, const KrVec3& b, KrVec3& out) {
    store(plus(load(a), load(b)), out);
}
void krSubV3(const KrVec3& a, const KrVec3& b, KrVec3& out) {
    out = {a.x - b.x, a.y - b.y, a.z - b.z};
}

void krNormalize(const KrVec3& v, KrVec3& out) {
    // A zero vector gives (0, 0, 0) rather than a division by zero. (3, 0, 4) has length 5 and
    // becomes (0.6, 0, 0.8).
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0) {
        out = {0.0, 0.0, 0.0};
        return;
    }
    out = {v.x / length, v.y / length, v.z / length};
}

void krMakeNormal(const KrVec3& p0, const KrVec3& p1, const KrVec3& p2, KrVec3& out) {
    KrVec3 edge1;
    KrVec3 edge2;
    // The normal is the cross product of the two edges from p0, so the points (0,0,0), (1,0,0),
    // (0,1,0) give (0, 0, 1). Collinear or repeated points give a zero cross product and so (0, 0,
    // 0).
    krSubV3(p1, p0, edge1);
    krSubV3(p2, p0, edge2);
    KrVec3 normal;
    krCrossProduct(edge1, edge2, normal);
    krNormalize(normal, out);
}

namespace {

template <class Keep> void boundVertices(const KrVec3* vertices, int n, KrVec3& out, Keep keep) {
    // With n below 1, out keeps what it held.
    if (n < 1)
        return;
    KrVec3 bound = vertices[0];
    for (int i = 1; i < n; ++i) {
        const KrVec3& v = vertices[i];
        // Each axis is kept on its own, so the bound need not be a vertex: the minimum of (1, 5,
        // 0) and (3, 2, 0) is (1, 2, 0).
        bound = {keep(v.x, bound.x), keep(v.y, bound.y), keep(v.z, bound.z)};
    }
    out = bound;
}

// A NaN candidate compares false and never replaces the current value.
double smaller(double candidate, double current) {
    return candidate < current ? candidate : current;
}
double larger(double candidate, double current) {
    return candidate > current ? candidate : current;
}

} // namespace

void krMinVertex(const KrVec3* vertices, int n, KrVec3& out) {
    boundVertices(vertices, n, out, smaller);
}
void krMaxVertex(const KrVec3* vertices, int n, KrVec3& out) {
    boundVertices(vertices, n, out, larger);
}
void krMinMaxVertex(const KrVec3* vertices, int n, KrVec3& max, KrVec3& min) {
    // Two passes over the vertices, with max before min in the argument list. Both keep their old
    // values when n is below 1.
    boundVertices(vertices, n, max, larger);
    boundVertices(vertices, n, min, smaller);
}
