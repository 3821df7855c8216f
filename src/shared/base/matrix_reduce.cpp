#include "base/matrix_reduce.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kTwoPi = 6.283185307179586;
// How far rounding may push the cosine of a true rotation past +-1.
constexpr double kCosineSlack = 1e-6;
constexpr double kOffDiagonalTolerance = 0.001;

// A 3x3 matrix as a value, so that intermediate results can be returned.
struct Matrix {
    KrMatrix3 m;
};

Matrix load(const KrMatrix3& src) {
    Matrix out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = src[i][j];
    return out;
}

void store(const Matrix& src, KrMatrix3& out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = src.m[i][j];
}

// The ordinary product a*b (for row vectors: a first, then b).
Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix out;
    krRotateMult(b.m, a.m, out.m);
    return out;
}

Matrix transposed(const Matrix& a) {
    Matrix out;
    krRotateTransverse(a.m, out.m);
    return out;
}

Matrix inverted(const Matrix& a) {
    Matrix out;
    krRotateInverse(a.m, out.m);
    return out;
}

Matrix diagonal(double x, double y, double z) {
    Matrix out;
    krScaleXYZ2Rotate(x, y, z, out.m);
    return out;
}

double determinant(const Matrix& a) {
    double d = 0.0;
    krGFRotateDeterminant(a.m, d);
    return d;
}

Matrix rotationMatrix(const KrSFRotation& rotation) {
    KrRotateTrans rt;
    krGFconvKrSFRotationToKrRotateTrans(rotation, rt);
    return load(rt.m);
}

KrVec3 column(const Matrix& a, int j) {
    return {a.m[0][j], a.m[1][j], a.m[2][j]};
}

double length(const KrVec3& v) {
    return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// The angle of a rotation from the cosine of its trace, or false when the
// value lies too far outside [-1, 1] (or is NaN) to be one.
bool angleFromCosine(double c, double& angle) {
    if (std::fabs(c) <= 1.0) {
        angle = std::acos(c);
        return true;
    }
    if (c > 1.0 && c < 1.0 + kCosineSlack) {
        angle = 0.0;
        return true;
    }
    if (c < -1.0 && c > -1.0 - kCosineSlack) {
        angle = std::numbers::pi;
        return true;
    }
    return false;
}

// The rotation axis is the null direction of M - I; of the three cross
// products of its columns the longest is the best conditioned. Ties go to the
// earlier candidate. False when M - I has rank below 2 (no rotation at all).
bool axisOfRotation(const Matrix& minusIdentity, KrVec3& axis) {
    const KrVec3 k0 = column(minusIdentity, 0);
    const KrVec3 k1 = column(minusIdentity, 1);
    const KrVec3 k2 = column(minusIdentity, 2);
    std::array<KrVec3, 3> candidates;
    krCrossProduct(k1, k2, candidates[0]);
    krCrossProduct(k0, k1, candidates[1]);
    krCrossProduct(k2, k0, candidates[2]);
    const std::array<double, 3> lengths = {length(candidates[0]), length(candidates[1]),
                                           length(candidates[2])};
    for (int i = 0; i < 3; ++i) {
        const bool longest =
            lengths[i] >= lengths[(i + 1) % 3] && lengths[i] >= lengths[(i + 2) % 3];
        if (lengths[i] != 0.0 && longest) {
            axis = candidates[i];
            return true;
        }
    }
    return false;
}

// Distance of the entries (1,0), (2,0), (2,1) of m from those of the rotation.
double offDiagonalDistance(const Matrix& m, const KrSFRotation& rotation) {
    const Matrix r = rotationMatrix(rotation);
    return (std::fabs(m.m[1][0] - r.m[1][0]) + std::fabs(m.m[2][0] - r.m[2][0])) +
           std::fabs(m.m[2][1] - r.m[2][1]);
}

int positiveDiagonal(const Matrix& m) {
    return krGFInspectPositiveDiagonalMatrix(m.m);
}

// Jacobi's method for a symmetric matrix: turns it by plane rotations until
// it is diagonal. Near the end each sweep squares what is left off the
// diagonal, so a handful of sweeps reach rounding and the bound is only a
// guard. The rows of the result are orthonormal eigenvectors
// of `symmetric`, in the order of the diagonal left in `symmetric`.
constexpr int kJacobiSweeps = 32;
constexpr std::pair<int, int> kPlanes[] = {{0, 1}, {0, 2}, {1, 2}};

Matrix eigenvectorsOf(Matrix& symmetric) {
    Matrix vectors = diagonal(1.0, 1.0, 1.0);
    auto& a = symmetric.m;
    for (int sweep = 0; sweep < kJacobiSweeps; ++sweep) {
        const double off = (a[0][1] * a[0][1] + a[0][2] * a[0][2]) + a[1][2] * a[1][2];
        const double on = (a[0][0] * a[0][0] + a[1][1] * a[1][1]) + a[2][2] * a[2][2];
        if (!(off > on * 1e-32))
            break;
        for (const auto& [p, q] : kPlanes) {
            if (a[p][q] == 0.0)
                continue;
            // The angle that clears a[p][q], taken as the smaller of the two.
            const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
            const double t =
                std::copysign(1.0, theta) / (std::fabs(theta) + std::hypot(theta, 1.0));
            const double c = 1.0 / std::hypot(t, 1.0);
            const double s = t * c;
            Matrix turn = diagonal(1.0, 1.0, 1.0);
            turn.m[p][p] = c;
            turn.m[q][q] = c;
            turn.m[p][q] = s;
            turn.m[q][p] = -s;
            symmetric = transposed(turn) * symmetric * turn;
            // Rounding leaves the cleared entries a hair away from zero and the
            // matrix a hair away from symmetric; both are set right.
            a[p][q] = a[q][p] = 0.0;
            for (int i = 0; i < 3; ++i)
                for (int j = i + 1; j < 3; ++j)
                    a[j][i] = a[i][j];
            vectors = vectors * turn;
        }
    }
    return transposed(vectors);
}

// Of the proper rotations whose rows are the given axes, up to order and
// sign, the one closest to the identity: the smallest scale orientation.
Matrix closestToIdentity(const Matrix& axes) {
    constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                   {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    Matrix best = axes;
    double bestTrace = -4.0;
    for (const auto& order : kOrders) {
        for (int signs = 0; signs < 8; ++signs) {
            Matrix candidate;
            for (int row = 0; row < 3; ++row) {
                const double sign = (signs >> row & 1) != 0 ? -1.0 : 1.0;
                for (int j = 0; j < 3; ++j)
                    candidate.m[row][j] = sign * axes.m[order[row]][j];
            }
            const double trace = (candidate.m[0][0] + candidate.m[1][1]) + candidate.m[2][2];
            if (determinant(candidate) > 0.0 && trace > bestTrace) {
                best = candidate;
                bestTrace = trace;
            }
        }
    }
    return best;
}

} // namespace

void krAngleXYZ2Rotate(double x, double y, double z, KrMatrix3& out) {
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    const KrMatrix3 m = {{cz * cy, sz * cy, -sy},
                         {cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx},
                         {cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx}};
    store(load(m), out);
}

void krAngleYXZ2Rotate(double x, double y, double z, KrMatrix3& out) {
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    const KrMatrix3 m = {{cz * cy - sz * sx * sy, cz * sx * sy + sz * cy, -cx * sy},
                         {-sz * cx, cz * cx, sx},
                         {sz * sx * cy + cz * sy, sz * sy - cz * sx * cy, cx * cy}};
    store(load(m), out);
}

void krEulerXYZ2Rotate(double x, double y, double z, KrMatrix3& out) {
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    const KrMatrix3 m = {{cz * cy, cz * sy * sx + sz * cx, sz * sx - cz * sy * cx},
                         {-sz * cy, cz * cx - sz * sy * sx, sz * sy * cx + cz * sx},
                         {sy, -cy * sx, cy * cx}};
    store(load(m), out);
}

void krEulerYXZ2Rotate(double x, double y, double z, KrMatrix3& out) {
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    const KrMatrix3 m = {{sy * sx * sz + cy * cz, cx * sz, cy * sx * sz - sy * cz},
                         {sy * sx * cz - cy * sz, cx * cz, cy * sx * cz + sy * sz},
                         {sy * cx, -sx, cy * cx}};
    store(load(m), out);
}

void krAxisRot2Rotate(const KrVec3& axis, double angle, KrMatrix3& out) {
    const double x = axis.x, y = axis.y, z = axis.z;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const KrMatrix3 m = {{x * x * t + c, x * y * t + z * s, x * z * t - y * s},
                         {x * y * t - z * s, y * y * t + c, y * z * t + x * s},
                         {x * z * t + y * s, y * z * t - x * s, z * z * t + c}};
    store(load(m), out);
}

void krScaleXYZ2Rotate(double x, double y, double z, KrMatrix3& out) {
    const KrMatrix3 m = {{x, 0.0, 0.0}, {0.0, y, 0.0}, {0.0, 0.0, z}};
    store(load(m), out);
}

// The axis enters through its z component and the direction of its (x, y)
// part, which keeps the matrix exact for rotations about z.
void krGFconvKrSFRotationToKrRotateTrans(const KrSFRotation& rotation, KrRotateTrans& rt) {
    krRTIdentity(rt);
    double x = rotation.x, y = rotation.y, z = rotation.z;
    const double axisLength = std::sqrt(x * x + y * y + z * z);
    if (axisLength == 0.0)
        return;
    if (axisLength != 1.0) {
        x /= axisLength;
        y /= axisLength;
        z /= axisLength;
    }
    const double c = std::cos(rotation.angle), s = std::sin(rotation.angle);
    // The length of the axis's (x, y) part, taken from x and y themselves:
    // as 1 - z*z it would lose every digit for an axis close to z, and the
    // matrix would then scale as well as turn.
    const double r = std::sqrt(x * x + y * y);
    const double b = r != 0.0 ? x / r : 1.0;
    const double a = r != 0.0 ? y / r : 0.0;
    auto& m = rt.m;
    m[0][0] = c * z * z * b * b + c * a * a + r * r * b * b;
    m[0][1] = c * z * z * b * a + s * z * a * a + s * z * b * b - c * b * a + r * r * b * a;
    m[0][2] = -c * z * r * b - s * r * a + r * z * b;
    m[1][0] = c * z * z * b * a - s * z * b * b - s * z * a * a - c * b * a + r * r * b * a;
    m[1][1] = c * z * z * a * a + c * b * b + r * r * a * a;
    m[1][2] = -c * z * r * a + s * r * b + r * z * a;
    m[2][0] = -c * z * r * b + s * r * a + r * z * b;
    m[2][1] = -c * z * r * a - s * r * b + r * z * a;
    m[2][2] = c * r * r + z * z;
}

int krGFReduceRotate(const KrMatrix3& m, KrSFRotation& rotation) {
    const Matrix input = load(m);
    const double c = ((m[0][0] + m[1][1]) + m[2][2] - 1.0) * 0.5;
    double angle = 0.0;
    if (!angleFromCosine(c, angle)) {
        rotation = {0.0, 0.0, 1.0, 0.0};
        return -1;
    }
    Matrix minusIdentity = input;
    for (int i = 0; i < 3; ++i)
        minusIdentity.m[i][i] -= 1.0;

    KrVec3 axis;
    if (!axisOfRotation(minusIdentity, axis)) {
        rotation = {0.0, 0.0, 1.0, 0.0};
        return 0;
    }
    const double n = length(axis);
    axis = {axis.x / n, axis.y / n, axis.z / n};

    // The cross product fixes the axis only up to its sign; the angle takes
    // whichever sign reproduces the input.
    if (angle != 0.0) {
        const double plus = offDiagonalDistance(input, {axis.x, axis.y, axis.z, angle});
        const double minus = offDiagonalDistance(input, {axis.x, axis.y, axis.z, -angle});
        if (plus > minus)
            angle = kTwoPi - angle;
    }
    rotation = {axis.x, axis.y, axis.z, angle};
    return 0;
}

void krGFRedRotateScale(const KrMatrix3& m, KrSFRotation& rotation, KrSFVec3f& scale) {
    const Matrix input = load(m);
    const Matrix squares = input * transposed(input);
    scale = {std::sqrt(squares.m[0][0]), std::sqrt(squares.m[1][1]), std::sqrt(squares.m[2][2])};
    double dx = std::sqrt(1.0 / squares.m[0][0]);
    const double dy = std::sqrt(1.0 / squares.m[1][1]);
    const double dz = std::sqrt(1.0 / squares.m[2][2]);
    Matrix unscaled = diagonal(dx, dy, dz) * input;
    if (determinant(unscaled) < 0.0) {
        // A mirror image: keep the rotation proper and put the flip in x.
        dx = -dx;
        scale.x = -scale.x;
        unscaled = diagonal(dx, dy, dz) * input;
    }
    krGFReduceRotate(unscaled.m, rotation);
}

void krGFRedTransRotateScale(const KrRotateTrans& rt, KrSFVec3f& translation,
                             KrSFRotation& rotation, KrSFVec3f& scale) {
    translation = rt.t;
    krGFRedRotateScale(rt.m, rotation, scale);
}

void krGFRedTransCenter(const KrRotateTrans& rt, const KrSFVec3f& center, KrSFVec3f& translation) {
    KrVec3 turned;
    krMultTransRotate(rt.m, center, turned);
    translation = {rt.t.x + turned.x - center.x, rt.t.y + turned.y - center.y,
                   rt.t.z + turned.z - center.z};
}

void krGFRedRotateScaleScaleOrientation(const KrMatrix3& m, const KrSFRotation& scaleOrientation,
                                        KrSFRotation& rotation, KrSFVec3f& scale) {
    const Matrix input = load(m);
    const Matrix orientation = rotationMatrix(scaleOrientation);
    const Matrix back = inverted(orientation);
    const Matrix squares = orientation * (input * transposed(input)) * back;
    scale = {std::sqrt(squares.m[0][0]), std::sqrt(squares.m[1][1]), std::sqrt(squares.m[2][2])};
    Matrix unscaled =
        back * diagonal(1.0 / scale.x, 1.0 / scale.y, 1.0 / scale.z) * orientation * input;
    if (determinant(unscaled) < 0.0) {
        // A mirror image: keep the rotation proper and put the flip in the
        // scale along the orientation's first axis.
        scale.x = -scale.x;
        unscaled =
            back * diagonal(1.0 / scale.x, 1.0 / scale.y, 1.0 / scale.z) * orientation * input;
    }
    krGFReduceRotate(unscaled.m, rotation);
}

void krGFRedTRSCO(const KrRotateTrans& rt, const KrSFVec3f& center,
                  const KrSFRotation& scaleOrientation, KrSFVec3f& translation,
                  KrSFRotation& rotation, KrSFVec3f& scale) {
    krGFRedTransCenter(rt, center, translation);
    if (scaleOrientation.angle == 0.0) {
        krGFRedRotateScale(rt.m, rotation, scale);
        return;
    }
    krGFRedRotateScaleScaleOrientation(rt.m, scaleOrientation, rotation, scale);
}

int fitScaleOrientation(const KrMatrix3& m, KrSFRotation& scaleOrientation) {
    // m = O^-1*S*O*R gives m*m^T = O^-1*S^2*O: the rows of O are the
    // eigenvectors of m*m^T, which is symmetric, and S^2 its eigenvalues.
    const Matrix input = load(m);
    Matrix squares = input * transposed(input);
    const Matrix orientation = closestToIdentity(eigenvectorsOf(squares));
    KrSFRotation found;
    if (krGFReduceRotate(orientation.m, found) != 0 || krGFInspectRTMatrix(m, found) != 1)
        return -1;
    // The same turn the other way round about the opposite axis reads better
    // than an angle past a half turn.
    if (found.angle > std::numbers::pi)
        found = {0.0 - found.x, 0.0 - found.y, 0.0 - found.z, kTwoPi - found.angle};
    scaleOrientation = found;
    return 0;
}

int krGFInspectDiagonalMatrix(const KrMatrix3& m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j && !(std::fabs(m[i][j]) < kOffDiagonalTolerance))
                return 0;
    return 1;
}

int krGFInspectPositiveDiagonalMatrix(const KrMatrix3& m) {
    if (!krGFInspectDiagonalMatrix(m))
        return 0;
    return m[0][0] > 0.0 && m[1][1] > 0.0 && m[2][2] > 0.0 ? 1 : 0;
}

int krGFInspectScaleOrientation(const KrMatrix3& m) {
    const Matrix input = load(m);
    return positiveDiagonal(input * transposed(input));
}

int krGFInspectRTMatrix(const KrMatrix3& m, const KrSFRotation& scaleOrientation) {
    const Matrix input = load(m);
    const Matrix orientation = rotationMatrix(scaleOrientation);
    return positiveDiagonal(orientation * (input * transposed(input)) * inverted(orientation));
}
