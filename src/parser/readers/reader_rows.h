// The rows the node reader files export, one per VRML node type they read.
// The dispatch table points its built-in rows at them.
#pragma once

#include "dispatch.h"

extern const VpNodeReader krPFMatrixTransformReader;
extern const VpNodeReader krPFRotationReader;
extern const VpNodeReader krPFScaleReader;
extern const VpNodeReader krPFTranslationReader;
