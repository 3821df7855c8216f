// Readers of the coordinate, normal, colour and texture-coordinate nodes,
// and the texture-coordinate helpers of the shape readers.
#pragma once

#include "base/mf_values.h"
#include "declarations.h"

struct KrTexture;

// Each record holds one list and the IS links of a PROTO body.
struct VpCoordinate3 {
    KrMFVec3f point;
    VpMFIS isList;
};

struct VpNormal {
    KrMFVec3f vector;
    VpMFIS isList;
};

struct VpColor {
    KrMFColor color;
    VpMFIS isList;
};

struct VpTextureCoordinate2 {
    KrMFVec2f point;
    VpMFIS isList;
};

// Widens a texture's single default point (0, 0) to the four corners of the
// texture; 0, or -5.
int krPFset4PointUVInKrTexture(KrTexture* texture);
