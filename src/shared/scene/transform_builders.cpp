#include "scene/transform_builders.h"

#include <cmath>
#include <numbers>

void krPFsetKrRTForDirection(const double direction[3], KrRotateTrans& rt) {
    krRTIdentity(rt);
    const double x = direction[0], y = direction[1], z = direction[2];
    // Lengths are tested after squaring, so a direction too short to square
    // counts as zero instead of dividing by zero.
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) {
        return;
    }
    const double nx = x / length, ny = y / length, nz = z / length;
    const double h = std::sqrt(nx * nx + nz * nz);
    if (h == 0.0) {
        // Straight up or down: a quarter turn about x; the general rows below
        // would divide by a zero horizontal length.
        const double angle = ny >= 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
        const double c = std::cos(angle), s = std::sin(angle);
        rt.m[1][1] = c;
        rt.m[1][2] = s;
        rt.m[2][1] = -s;
        rt.m[2][2] = c;
        return;
    }
    const double rows[3][3] = {
        {-nz / h, 0.0, nx / h},
        {-nx * ny / h, h, -ny * nz / h},
        {-nx, -ny, -nz},
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            rt.m[row][column] = rows[row][column];
        }
    }
}

void krPFsetRTtranslation2D(const double vector[2], KrRotateTrans2D& rt) {
    krRTIdentity2D(rt);
    rt.t = {vector[0], vector[1]};
}

void krPFsetRTcenter2D(const double vector[2], KrRotateTrans2D& rt) {
    krPFsetRTtranslation2D(vector, rt);
}

void krPFsetRTrotation2D(double angle, KrRotateTrans2D& rt) {
    krRTIdentity2D(rt);
    const double c = std::cos(angle), s = std::sin(angle);
    rt.m[0][0] = c;
    rt.m[0][1] = s;
    rt.m[1][0] = -s;
    rt.m[1][1] = c;
}

void krPFsetRTscaleFactor2D(const double scale[2], KrRotateTrans2D& rt) {
    krRTIdentity2D(rt);
    rt.m[0][0] = scale[0];
    rt.m[1][1] = scale[1];
}
