// The IndexedFaceSet reader of both VRML versions. At traversal the face set
// becomes one scene object with one face leaf per valid face, built through
// the face table, and the face-set extension (object extension 12) that holds
// its vertices and shape hints; a VRML 2.0 face set also gets its Appearance,
// Coordinate, Color, Normal and TextureCoordinate nodes attached.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct VpFieldList;
struct VpNodeList;

// Index lists are MFInt32; booleans are 1 TRUE, 0 FALSE. texCoordIndex also
// holds the VRML 1.0 textureCoordIndex; materialIndex is the VRML 1.0 field,
// which a VRML 2.0 face set fills from colorIndex.
struct VpIndexedFaceSet {
    VpSFNode color;
    VpSFNode coord;
    VpSFNode normal;
    VpSFNode texCoord;
    int32_t ccw;
    KrMFInt32 colorIndex;
    int32_t colorPerVertex;
    int32_t convex;
    KrMFInt32 coordIndex;
    double creaseAngle;
    KrMFInt32 normalIndex;
    int32_t normalPerVertex;
    int32_t solid;
    KrMFInt32 texCoordIndex;
    KrMFInt32 materialIndex;
    VpSFEvent set_colorIndex;
    VpSFEvent set_coordIndex;
    VpSFEvent set_normalIndex;
    VpSFEvent set_texCoordIndex;
    VpMFIS isList;
};

void* krPFnewIndexedFaceSet();
void krPFdelIndexedFaceSet(void* data);
int krPFsetIndexedFaceSet(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhIndexedFaceSet(VpFieldList* field);
int krPFtrvIndexedFaceSet(VpNodeList* record);
int krPFnewLeafIndexedFaceSet(VpNodeList* record);
int krPFtrvRestIndexedFaceSet(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoIndexedFaceSet();

// Makes sure the list ends with -1; 0, or -5 with the list emptied.
int reallocFieldIndex(KrMFInt32* list, const char* name);
