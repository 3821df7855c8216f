// The six VRML 2.0 interpolator readers. They differ only in their node type
// and the data type of their key values; each keeps its keys and key values
// and, when traversed, makes an interpolator node of the world holding its
// own copies, registered under its DEF name so that ROUTEs reach it.
#pragma once

#include "base/mf_values.h"
#include "declarations.h"

template <typename ValueList> struct VpInterpolator {
    KrMFFloat key;
    ValueList keyValue;
    VpSFEvent setFraction;
    VpSFEvent valueChanged;
    VpMFIS isList;
};

using VpColorInterpolator = VpInterpolator<KrMFColor>;
using VpCoordinate3Interpolator = VpInterpolator<KrMFVec3f>;
using VpNormalInterpolator = VpInterpolator<KrMFVec3f>;
using VpOrientationInterpolator = VpInterpolator<KrMFRotation>;
using VpPositionInterpolator = VpInterpolator<KrMFVec3f>;
using VpScalarInterpolator = VpInterpolator<KrMFFloat>;
