// The readers of Material (both versions), MaterialBinding and NormalBinding,
// and the services with which shape readers take the Material and bindings in
// force: into a shape leaf's material record (VRML 1.0 and primitive leaves)
// or as the VRML 2.0 Material node attached to a shape object.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"
#include "nodes/shape_material.h"
#include "dispatch.h"

struct KrObj;
struct VpNodeList;

// Every value is a list in both versions, so one record serves VRML 1.0
// materials (one value per part, face or vertex) and VRML 2.0 ones.
struct VpMaterial {
    KrMFFloat ambientIntensity;
    KrMFColor diffuseColor;
    KrMFColor emissiveColor;
    KrMFFloat shininess;
    KrMFColor specularColor;
    KrMFFloat transparency;
    KrMFColor ambientColor;
    KrMFFloat specularpower;
    VpMFIS isList;
};

// A one-entry list over one value, for reading only: the list must not be
// freed or written, and must not outlive the value.
inline KrMFFloat entryView(const double& value) {
    return {1, const_cast<double*>(&value)};
}
inline KrMFColor entryView(const KrSFColor& value) {
    return {1, const_cast<KrSFColor*>(&value)};
}

// `value` is a binding code, 0 DEFAULT to 7 PER_VERTEX_INDEXED.
struct VpMaterialBinding {
    int32_t value;
};

struct VpNormalBinding {
    int32_t value;
};

void* krPFnewMaterial();
void krPFdelMaterial(void* data);
int krPFsetMaterial(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhMaterial(VpFieldList* field);
int krPFtrvMaterial(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoMaterial();

void* krPFnewMaterialBinding();
void krPFdelMaterialBinding(void* data);
int krPFsetMaterialBinding(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhMaterialBinding(VpFieldList* field);
int krPFtrvMaterialBinding(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoMaterialBinding();

void* krPFnewNormalBinding();
void krPFdelNormalBinding(void* data);
int krPFsetNormalBinding(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhNormalBinding(VpFieldList* field);
int krPFtrvNormalBinding(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoNormalBinding();

// Fills a shape leaf's material from the Material in force (the defaults of
// the version being read when there is none), releasing what the record held
// before. 0, or -5 with the record emptied.
int krPFsetKrMaterial(KrLeafMaterial* material);
// Attaches the VRML 2.0 Material node in force to the shape object; 0 when
// there is none.
int krPFattachMaterialToShape(KrObj* shape);
// The binding code in force, 0 when no binding node is in force.
void krPFsetKrMaterialBinding(int32_t* binding);
void krPFsetKrNormalBinding(int32_t* binding);
