// The VRML 2.0 Appearance and Material nodes. A Material's values, and the
// colours of an object's Color node, are converted into the material lists of
// the shape leaves of every object that uses the node.
#pragma once

#include "base/sf_values.h"
#include "nodes/attr_node.h"

struct KrObj;
struct KrWorld;
struct KrNode;
struct KrMaterial;
struct KrMwColor;
struct KrMwMaterial;
struct KrMwImageTexture;
struct KrMwMovieTexture;
struct KrMwTextureTransform;

// The referenced nodes belong to their world lists, not to the Appearance.
struct KrMwAppearance {
    KrMwAttrNode head;
    KrMwMaterial* material;
    KrMwImageTexture* imageTexture;
    KrMwMovieTexture* movieTexture;
    KrMwTextureTransform* textureTransform;
};

struct KrMwMaterial {
    KrMwAttrNode head;
    KrSFColor diffuseColor;
    double ambientIntensity;
    KrSFColor specularColor;
    KrSFColor emissiveColor;
    double shininess;
    double transparency;
};

extern const AttrNodeKind<KrMwAppearance> kAppearanceKind;
extern const AttrNodeKind<KrMwMaterial> kMaterialKind;

// --- Appearance -------------------------------------------------------------------
KrMwAppearance* krGFnewKrMwAppearance();
int krGFinitKrMwAppearance(KrMwAppearance* appearance);
int krGFclearKrMwAppearance(KrMwAppearance* appearance);
int krGFdeleteKrMwAppearance(KrMwAppearance* appearance);
// Shares the referenced nodes; warns that a full copy is not implemented.
int krGFcopyKrMwAppearance(KrMwAppearance* dst, const KrMwAppearance* src);
KrMwAppearance* krGFnewCopyKrMwAppearance(const KrMwAppearance* src);
int krGFshallowCopyKrMwAppearance(KrMwAppearance* dst, const KrMwAppearance* src);
int krGFattachAppearanceToShape(KrObj* obj, KrMwAppearance* appearance);
int krGFdetachAppearanceFromShape(KrObj* obj, KrMwAppearance* appearance);
int krGFaddAppearanceToWorld(KrWorld* world, KrMwAppearance* appearance);
int krGFremoveAppearanceFromWorld(KrMwAppearance* appearance);
// value is a node record of the referenced kind; its field values are copied
// into the referenced node, whose owners then follow.
int krGFsetAppearanceField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetAppearanceField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);

// --- Material ---------------------------------------------------------------------
KrMwMaterial* krGFnewKrMwMaterial();
int krGFinitKrMwMaterial(KrMwMaterial* material);
// Back to the defaults; every owner is detached (its Material slot emptied).
int krGFclearKrMwMaterial(KrMwMaterial* material);
int krGFdeleteKrMwMaterial(KrMwMaterial* material);
int krGFcopyKrMwMaterial(KrMwMaterial* dst, const KrMwMaterial* src);
KrMwMaterial* krGFnewCopyKrMwMaterial(const KrMwMaterial* src);
int krGFshallowCopyKrMwMaterial(KrMwMaterial* dst, const KrMwMaterial* src);
int krGFattachMaterialToShape(KrObj* obj, KrMwMaterial* material);
int krGFdetachMaterialFromShape(KrObj* obj, KrMwMaterial* material);
int krGFaddMaterialToWorld(KrWorld* world, KrMwMaterial* material);
int krGFremoveMaterialFromWorld(KrMwMaterial* material);

int krGFsetMaterialField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetMaterialField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);

// Writes entry `entry` of each list of the leaf material that has one (lists
// never grow); with a Color node and an owner other than an IndexedLineSet,
// colour number colorIndex replaces the diffuse entry when it is in the list.
int krGFconvertKrMwMaterialIntoKrMaterial(const KrMwMaterial* material, const KrMwColor* color,
                                          int colorIndex, KrMaterial* leafMaterial, int entry,
                                          int ownerType);

// Re-derive the leaf materials of one object from its Material and Color slots.
int krGFnotifyIndexedFaceSetChangeColorMaterial(KrObj* obj);
int krGFnotifyIndexedLineSetChangeColorMaterial(KrObj* obj);
