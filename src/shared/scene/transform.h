// Object transforms: the five Transform fields of a scene object, the local
// transform built from them and the world transform cached per object.
//
// A cached world transform is valid while the object's
// KR_OBJ_WORLD_TRANSFORM_VALID mark is set; moving an object clears the marks
// below it, and the next read recomputes along the path to the nearest valid
// ancestor.
#pragma once

#include "base/rotate_trans.h"
#include "base/sf_values.h"

struct KrObj;

// Frames of krObjectRotateTrans.
enum KrCoordinateFrame : int {
    krObjectFrame = 0,
    krWorldFrame = 1,
    krParentFrame = 2,
};

// Setters rebuild the local transform; 0, or -1 when the renderer refuses.
KrSFVec3f krGFgetKrObjTranslation(const KrObj* obj);
int krGFsetKrObjTranslation(KrObj* obj, KrSFVec3f translation);
KrSFRotation krGFgetKrObjRotation(const KrObj* obj);
int krGFsetKrObjRotation(KrObj* obj, KrSFRotation rotation);
KrSFVec3f krGFgetKrObjScale(const KrObj* obj);
int krGFsetKrObjScale(KrObj* obj, KrSFVec3f scale);
KrSFRotation krGFgetKrObjScaleOrientation(const KrObj* obj);
int krGFsetKrObjScaleOrientation(KrObj* obj, KrSFRotation scaleOrientation);
KrSFVec3f krGFgetKrObjCenter(const KrObj* obj);
int krGFsetKrObjCenter(KrObj* obj, KrSFVec3f center);

KrRotateTrans krGFgetLocalRT(const KrObj* obj);
// Takes rt apart into translation, rotation and scale (keeping center, and
// the scale orientation unless rt needs another) and stores it; the world
// cache is left as it is.
int krGFsetLocalRT(KrObj* obj, const KrRotateTrans& rt);
// Recomputes (and caches, up the ancestors too) when the mark is clear.
KrRotateTrans krGFgetWorldRT(KrObj* obj);
// Stores rt as the cached world transform; the mark is not changed.
int krGFsetWorldRT(KrObj* obj, const KrRotateTrans& rt);

// Decomposition behind krGFsetLocalRT: fields only, the transforms untouched.
int setKrObjTransRotateScale(KrObj* obj, const KrRotateTrans& rt);

// Moves obj by rt given in the frame; with multiply 0 rt replaces the
// transform of that frame. 0 or -1.
int krObjectRotateTrans(KrObj* obj, const KrRotateTrans& rt, int frame, int multiply);
int krObjectRotate(KrObj* obj, const double rotation[3][3], int frame, int multiply);
int krObjectTranslate(KrObj* obj, KrSFVec3f translation, int frame, int multiply);

// Computes every missing world transform of the subtree; 0, or -3.
int krValidateChildWRT(KrObj* obj);
// Clears the marks below obj (and of a Collision's proxy); 0, or -3.
int invalidateChildWRT(KrObj* obj);
void krGFforceUpdateScaleUniform(KrObj* obj);
