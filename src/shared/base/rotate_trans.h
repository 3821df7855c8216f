// Affine transforms of the scene model: a 3x3 linear part followed by a
// translation, with a two-dimensional twin for texture coordinates.
//
// Points are row vectors: a transform maps p to p*R + t. The transform that
// applies A first and B second has R = R_A*R_B and t = t_A*R_B + t_B.
//
// These functions run for every vertex and object, so they neither check
// their arguments nor allocate. Every one of them works through temporaries,
// so an output may be the same record as an input.
#pragma once

#include "base/sf_values.h"

// The vectors are the SFVec3f and SFVec2f records themselves, so field values
// feed these functions directly.
using KrVec3 = KrSFVec3f;
using KrVec2 = KrSFVec2f;

// A 3x3 matrix stored by rows, m[row][column].
using KrMatrix3 = double[3][3];
using KrMatrix2 = double[2][2];

// The matrix comes first so that the layout matches a bare 3x3 matrix
// followed by a translation; matrix operations take `rt.m`.
struct KrRotateTrans {
    KrMatrix3 m;
    KrVec3 t;
};

struct KrRotateTrans2D {
    KrMatrix2 m;
    KrVec2 t;
};

// Transforms. krRTMult(a, b, out): out applies b first, then a.
// The in-place variants overwrite their second argument: ...1 keeps `a` as
// the later step, ...2 keeps `a` as the earlier step.
void krRTMult(const KrRotateTrans& a, const KrRotateTrans& b, KrRotateTrans& out);
void krRTMult1(const KrRotateTrans& a, KrRotateTrans& b);
void krRTMult2(const KrRotateTrans& a, KrRotateTrans& b);
void krRTInverse(const KrRotateTrans& src, KrRotateTrans& out);
void krRTInverse1(KrRotateTrans& rt);
void krRTIdentity(KrRotateTrans& rt);
void krMultTransRT(const KrRotateTrans& rt, const KrVec3& v, KrVec3& out);
void krMultTransRT1(const KrRotateTrans& rt, KrVec3& v);
void krMultTransRTN(int n, const KrRotateTrans& rt, const KrVec3* in, KrVec3* out);

void krRTMult2D(const KrRotateTrans2D& a, const KrRotateTrans2D& b, KrRotateTrans2D& out);
void krRTMult2D1(const KrRotateTrans2D& a, KrRotateTrans2D& b);
void krRTMult2D2(const KrRotateTrans2D& a, KrRotateTrans2D& b);
void krRTInverse2D(const KrRotateTrans2D& src, KrRotateTrans2D& out);
void krRTInverse2D1(KrRotateTrans2D& rt);
void krRTIdentity2D(KrRotateTrans2D& rt);
void krMultTransRT2D(const KrRotateTrans2D& rt, const KrVec2& v, KrVec2& out);
void krMultTransRT2D1(const KrRotateTrans2D& rt, KrVec2& v);
void krMultTransRTN2D(int n, const KrRotateTrans2D& rt, const KrVec2* in, KrVec2* out);

// Matrices. krRotateMult(a, b, out): out = b*a, so a row vector is mapped by
// b first and a second. Inverses do not test the determinant: a singular
// matrix yields infinities or NaNs.
void krRotateMult(const KrMatrix3& a, const KrMatrix3& b, KrMatrix3& out);
void krRotateMult1(const KrMatrix3& a, KrMatrix3& b); // b = b*a
void krRotateMult2(const KrMatrix3& a, KrMatrix3& b); // b = a*b
void krRotateInverse(const KrMatrix3& src, KrMatrix3& out);
void krRotateInverse1(KrMatrix3& m);
void krRotateTransverse(const KrMatrix3& src, KrMatrix3& out);
void krRotateIdentity(KrMatrix3& m);
void krGFRotateDeterminant(const KrMatrix3& m, double& out);
void krMultTransRotate(const KrMatrix3& m, const KrVec3& v, KrVec3& out); // out = v*m
void krMultTransRotate1(const KrMatrix3& m, KrVec3& v);

void krRotateMult2D(const KrMatrix2& a, const KrMatrix2& b, KrMatrix2& out);
void krRotateMult2D1(const KrMatrix2& a, KrMatrix2& b);
void krRotateMult2D2(const KrMatrix2& a, KrMatrix2& b);
void krRotateInverse2D(const KrMatrix2& src, KrMatrix2& out);
void krRotateInverse2D1(KrMatrix2& m);
void krRotateTransverse2D(const KrMatrix2& src, KrMatrix2& out);
void krRotateIdentity2D(KrMatrix2& m);
void krMultTransRotate2D(const KrMatrix2& m, const KrVec2& v, KrVec2& out);
void krMultTransRotate2D1(const KrMatrix2& m, KrVec2& v);

// Translations.
void krTransAdd(const KrVec3& a, const KrVec3& b, KrVec3& out);
void krTransAdd1(const KrVec3& a, KrVec3& b); // b = b + a
void krTransInverse(const KrVec3& v, KrVec3& out);
void krTransInverse1(KrVec3& v);
double krTransMult(const KrVec3& a, const KrVec3& b); // dot product
void krTransIdentity(KrVec3& v);

void krTransAdd2D(const KrVec2& a, const KrVec2& b, KrVec2& out);
void krTransAdd2D1(const KrVec2& a, KrVec2& b);
void krTransInverse2D(const KrVec2& v, KrVec2& out);
void krTransInverse2D1(KrVec2& v);
double krTransMult2D(const KrVec2& a, const KrVec2& b);
void krTransIdentity2D(KrVec2& v);

// 3-vectors.
void krCrossProduct(const KrVec3& a, const KrVec3& b, KrVec3& out);
double krDotProduct(const KrVec3& a, const KrVec3& b);
void krAddV3(const KrVec3& a, const KrVec3& b, KrVec3& out);
void krSubV3(const KrVec3& a, const KrVec3& b, KrVec3& out);
// A zero-length vector normalises to (0, 0, 0) rather than dividing by zero.
void krNormalize(const KrVec3& v, KrVec3& out);
// Unit normal of the triangle p0 p1 p2; (0, 0, 0) for a degenerate one.
void krMakeNormal(const KrVec3& p0, const KrVec3& p1, const KrVec3& p2, KrVec3& out);
// Componentwise bounds of n vertices. With n below 1 there is nothing to read,
// and the outputs are left as they were.
void krMinVertex(const KrVec3* vertices, int n, KrVec3& out);
void krMaxVertex(const KrVec3* vertices, int n, KrVec3& out);
void krMinMaxVertex(const KrVec3* vertices, int n, KrVec3& max, KrVec3& min);
