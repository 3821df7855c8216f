// Conversions between VRML's axis-angle rotations and placement fields and
// the matrices of the scene model: builders of rotation matrices, and
// reductions that take a matrix apart into rotation, scale and translation.
//
// Matrices follow rotate_trans.h: stored by rows, points as row vectors, so
// Rx(a)*Ry(b) applies Rx first. A transform with center c and scale
// orientation O maps p to (p - c)*O^-1*S*O*R + c + t, and the reductions take
// it apart in that same order. Angles are radians.
#pragma once

#include "base/rotate_trans.h"
#include "base/sf_values.h"

// Builders. The first angle is always about X, the second about Y, the third
// about Z; the name gives the order in which they apply.
void krAngleXYZ2Rotate(double x, double y, double z, KrMatrix3& out); // Rx*Ry*Rz
void krAngleYXZ2Rotate(double x, double y, double z, KrMatrix3& out); // Ry*Rx*Rz
void krEulerXYZ2Rotate(double x, double y, double z, KrMatrix3& out); // Rz*Ry*Rx
void krEulerYXZ2Rotate(double x, double y, double z, KrMatrix3& out); // Rz*Rx*Ry
// The axis is used as given; only a unit axis gives a rotation.
void krAxisRot2Rotate(const KrVec3& axis, double angle, KrMatrix3& out);
void krScaleXYZ2Rotate(double x, double y, double z, KrMatrix3& out);

// rt becomes the rotation with zero translation. An axis that is not of unit
// length is normalised first; a zero axis gives the identity.
void krGFconvKrSFRotationToKrRotateTrans(const KrSFRotation& rotation, KrRotateTrans& rt);

// Axis and angle (0 to 2*pi) of a rotation matrix: 0, or -1 with
// (0, 0, 1, 0) when the trace describes no rotation. m is not changed.
int krGFReduceRotate(const KrMatrix3& m, KrSFRotation& rotation);

// m = S*R with S diagonal: a mirror image shows as a negative scale.x.
void krGFRedRotateScale(const KrMatrix3& m, KrSFRotation& rotation, KrSFVec3f& scale);
void krGFRedTransRotateScale(const KrRotateTrans& rt, KrSFVec3f& translation,
                             KrSFRotation& rotation, KrSFVec3f& scale);
// The translation field of a transform with this center whose effect is rt.
void krGFRedTransCenter(const KrRotateTrans& rt, const KrSFVec3f& center, KrSFVec3f& translation);
// m = O^-1*S*O*R, O being the scale orientation's matrix. A mirror image
// shows as a negative scale.x.
void krGFRedRotateScaleScaleOrientation(const KrMatrix3& m, const KrSFRotation& scaleOrientation,
                                        KrSFRotation& rotation, KrSFVec3f& scale);
// The translation, rotation and scale fields of a transform with the given
// center and scale orientation whose whole effect is rt.
void krGFRedTRSCO(const KrRotateTrans& rt, const KrSFVec3f& center,
                  const KrSFRotation& scaleOrientation, KrSFVec3f& translation,
                  KrSFRotation& rotation, KrSFVec3f& scale);

// The scale orientation under which m can be taken apart, the one turned
// least of those that can: every invertible m is some rotation after a scale
// along turned axes, which is how a scale along the axes of one transform
// followed by a rotation, or any shear, is written as a single transform.
// 0, or -1 with scaleOrientation unchanged when m is singular or not finite.
int fitScaleOrientation(const KrMatrix3& m, KrSFRotation& scaleOrientation);

// Inspection tests, 1 or 0. Off-diagonal entries count as zero below 0.001.
int krGFInspectDiagonalMatrix(const KrMatrix3& m);
int krGFInspectPositiveDiagonalMatrix(const KrMatrix3& m);
// The rows of m are nearly orthogonal and none is zero.
int krGFInspectScaleOrientation(const KrMatrix3& m);
// m can be taken apart with this scale orientation.
int krGFInspectRTMatrix(const KrMatrix3& m, const KrSFRotation& scaleOrientation);
