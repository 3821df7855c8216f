// Readers of the texture nodes, and the filling of a shape leaf's texture
// from the textures in force.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "declarations.h"

struct KrTexture;

// Texture2Transform (VRML 1.0) and TextureTransform (VRML 2.0); scaleFactor
// is the VRML 1.0 name of the scale.
struct VpTexture2Transform {
    KrSFVec2f center;
    double rotation;
    KrSFVec2f scale;
    KrSFVec2f translation;
    KrSFVec2f scaleFactor;
    VpMFIS isList;
};

struct VpImageTexture {
    KrMFString url;
    int32_t repeatS;
    int32_t repeatT;
    VpMFIS isList;
};

// VRML 1.0 shape leaf; 0, -1 or -5.
int krPFsetKrTexture(KrTexture* texture);
// VRML 2.0 shape leaf; 0, -1 or -5.
int krPFsetKrImageTexture(KrTexture* texture);
