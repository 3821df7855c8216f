// The VRML 1.0 transform property nodes: Translation, Rotation and
// MatrixTransform compose their transform into the current element level, so
// that every object made after them at that level (or below it) is placed by
// it; Scale waits on its element slot for the next object to take its factor.
#pragma once

#include "base/rotate_trans.h"
#include "base/sf_values.h"
#include "dispatch.h"

struct VpNodeList;

// Node data of the four records.
struct VpMatrixTransform {
    KrSFMatrix matrix; // row vectors: rows 1 to 3 the linear part, row 4 the translation
};

struct VpRotation {
    KrSFRotation rotation;
};

struct VpScale {
    KrSFVec3f scaleFactor;
};

struct VpTranslation {
    KrSFVec3f translation;
};

// A scale component of exactly 0 would make the transform singular: each one
// becomes 0.000001. 1 when a component changed, else 0.
int krPFjudgeScale(KrSFVec3f* scale);

// Makes `transform` act first on everything that follows at the current
// level, before the transforms already in force there (both the level's
// WorldRT and its LocalRT). Nothing happens without an element level.
void composeIntoCurrentLevel(const KrRotateTrans& transform);

// Sets the record's next-after-subtree word for a node read without children.
void skipOwnSubtree(VpNodeList* record);

void* krPFnewMatrixTransform();
void krPFdelMatrixTransform(void* data);
int krPFsetMatrixTransform(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhMatrixTransform(VpFieldList* field);
int krPFtrvMatrixTransform(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoMatrixTransform();

void* krPFnewRotation();
void krPFdelRotation(void* data);
int krPFsetRotation(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhRotation(VpFieldList* field);
int krPFtrvRotation(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoRotation();

void* krPFnewScale();
void krPFdelScale(void* data);
int krPFsetScale(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhScale(VpFieldList* field);
int krPFtrvScale(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoScale();

void* krPFnewTranslation();
void krPFdelTranslation(void* data);
int krPFsetTranslation(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhTranslation(VpFieldList* field);
int krPFtrvTranslation(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoTranslation();
