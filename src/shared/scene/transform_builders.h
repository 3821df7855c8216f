// Transforms built from a single placement value: a light's direction and the
// parts of a texture transform.
#pragma once

#include "base/rotate_trans.h"

// rt becomes the rotation, without translation, that turns (0, 0, -1) into
// the direction; a zero direction gives the identity.
void krPFsetKrRTForDirection(const double direction[3], KrRotateTrans& rt);

// Each sets rt to the identity and then puts the one value in place.
void krPFsetRTtranslation2D(const double vector[2], KrRotateTrans2D& rt);
void krPFsetRTcenter2D(const double vector[2], KrRotateTrans2D& rt);
// A counter-clockwise turn by angle (radians) of row vectors.
void krPFsetRTrotation2D(double angle, KrRotateTrans2D& rt);
void krPFsetRTscaleFactor2D(const double scale[2], KrRotateTrans2D& rt);
