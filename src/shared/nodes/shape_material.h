// The material record every shape leaf carries, the small colour-list
// functions, and the accessors with which a host sets or reads one material
// attribute of a leaf, an object or an object hierarchy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mf_values.h"
#include "scene/lazy_part.h"

struct KrLeaf;
struct KrObj;

// The material values of a shape leaf, one entry per material index; a list of
// one entry applies to every index. The record owns the arrays of its lists
// and the DEF-name copy. The two words sit together, so that no padding
// rounds up the record that every shape leaf carries.
struct KrMaterial {
    int32_t entryCount; // the largest count among the seven lists, set by the parser
    int32_t givenAs;    // 0, 1 or 2: how the parser found the Material node given
    KrMFColor ambientColor;
    KrMFColor diffuseColor;
    KrMFColor specularColor;
    KrMFColor emissiveColor;
    KrMFFloat shininess;
    KrMFFloat transparency;
    KrMFFloat specularPower;
    double ambientIntensity;
    char* defName;   // DEF name of the Material node the values came from, or null
};

// Numbers of the material attributes the accessors take.
enum KrMaterialAttribute : int {
    KR_MATERIAL_AMBIENT = 1,
    KR_MATERIAL_DIFFUSE = 2,
    KR_MATERIAL_SPECULAR = 3,
    KR_MATERIAL_EMISSIVE = 4,
    KR_MATERIAL_SHININESS = 5,
    KR_MATERIAL_TRANSPARENCY = 6,
};

// --- Record family ----------------------------------------------------------
// clear and copy leave the parser's word and the DEF name alone; delete (and
// krDeleteMaterial, which ends a leaf's record) release the DEF name.
KrMaterial* krGFnewKrMaterial();
int krGFinitKrMaterial(KrMaterial* material);
int krGFclearKrMaterial(KrMaterial* material);
int krGFdeleteKrMaterial(KrMaterial* material);
int krGFcopyKrMaterial(KrMaterial* dst, const KrMaterial* src);
KrMaterial* krGFnewCopyKrMaterial(const KrMaterial* src);
int krGFshallowCopyKrMaterial(KrMaterial* dst, const KrMaterial* src);

// The pair the leaf builders use on the record inside a leaf.
void krInitMaterial(KrMaterial* material);
void krDeleteMaterial(KrMaterial* material);

// --- Shared lists -----------------------------------------------------------
// Most leaves of a world carry the same few material values (a Cube's six
// faces, every face of a face set with one colour, the black specular colour
// of nearly everything), so a leaf builder may give such a list a read-only
// array shared by value with other leaves instead of a copy of its own. This
// module knows these arrays wherever it frees or writes a leaf's list:
// releasing drops one reference, and a write first gives the leaf a copy.
// Code elsewhere that writes into a leaf's material lists in place calls
// krOwnMaterialLists first.
//
// Gives the list (whose own array is released first) a shared array holding
// the values; 0, or -5 when memory runs out (the list is then empty). A count
// below 1 leaves the list empty.
int krShareMaterialColors(KrMFColor* list, const KrSFColor* values, int32_t count);
int krShareMaterialFloats(KrMFFloat* list, const double* values, int32_t count);
// Gives every shared list of the material a private copy; 0, or -5 when memory
// runs out (that list is then empty).
int krOwnMaterialLists(KrMaterial* material);
// Whether the array is a shared one.
int krIsSharedMaterialList(const void* array);
// Shared arrays alive, each counted once however many lists hold it.
std::size_t krCountSharedMaterialLists();

// --- The material part of shape leaves ----------------------------------------
// Nearly all leaves of a world carry a material equal to that of many others
// (every face of a face set with one colour, a Cube's six faces), so a leaf
// keeps its material as a lazily made part: a leaf whose material a builder
// filled reads one record shared by every leaf of equal values, and gets a
// record of its own only for a write. The shared records are counted: each
// goes when its last leaf lets it go, and all go when the scene state is
// reset. A shared record is never written.
using KrLeafMaterial = KrLazyPart<KrMaterial>;

// A leaf that stops reading a shared record lets it go.
void krUnshareMaterial(const KrMaterial& material);

template <> struct KrLazyPartTraits<KrMaterial> {
    static constexpr bool kPlainCopy = false;
    static void unshare(const KrMaterial& material) { krUnshareMaterial(material); }
};

// The leaf's own record, made from what it read until now; null when memory
// runs out (the leaf then reads as before).
KrMaterial* editLeafMaterial(KrLeafMaterial& material);
// Gives the leaf's own record back for the shared record of equal values;
// a leaf whose record cannot be shared keeps it.
void shareLeafMaterial(KrLeafMaterial& material);
// Makes the leaf read the shared record equal to `values`, whose lists and
// name are only read. 0, or -5 when memory runs out or a list counts values
// it does not hold: the leaf then reads as before.
int shareLeafMaterialValues(KrLeafMaterial& material, const KrMaterial& values);
// krDeleteMaterial for the leaf's material: it reads as a new leaf's after.
void releaseLeafMaterial(KrLeafMaterial& material);
// krDeleteMaterial and krGFclearKrMaterial, which keep only the parser's
// word; 0, or -1 when memory runs out.
int clearLeafMaterial(KrLeafMaterial& material);
// krGFcopyKrMaterial into the leaf's material; its result, or -5 when memory
// runs out.
int copyLeafMaterial(KrLeafMaterial& material, const KrMaterial& source);
// krGFshallowCopyKrMaterial into the leaf's material: the leaf reads the
// source's values, which it shares by count. 0, or -5 when memory runs out.
int shallowCopyLeafMaterial(KrLeafMaterial& material, const KrMaterial& source);
// Shared records alive (tests).
std::size_t krCountSharedMaterials();

// Runs change(KrMaterial&) on the leaf's own record and shares the result:
// for builders, which leave a finished record behind. -5 when no record can
// be made, else the change's result.
template <typename Change> int changeLeafMaterial(KrLeafMaterial& material, Change change) {
    KrMaterial* own = editLeafMaterial(material);
    if (own == nullptr)
        return -5;
    const int result = change(*own);
    shareLeafMaterial(material);
    return result;
}

// --- Colour lists -----------------------------------------------------------
// krNewKrMFColor(0) is an empty list of its own (count 0, no array).
KrSFColor* krNewKrColor(int n);
KrMFColor* krNewKrMFColor(int n);
void krDeleteKrMFColor(KrMFColor* list);
// 0, or -1 with a warning when the index lies outside the list.
int krSetKrMFColor(KrMFColor* list, int index, double red, double green, double blue);
int krGetKrMFColor(const KrMFColor* list, int index, double* red, double* green, double* blue);

// --- Attribute accessors ----------------------------------------------------
// list is a KrMFColor for attributes 1 to 4 and a KrMFFloat for 5 and 6. The
// leaf setters give the viewer hook's result (0 in the converter) or -1.
int krSetLeafMaterial(KrLeaf* leaf, void* list, int attribute);
int krSetLeafMaterialColor(KrLeaf* leaf, const KrMFColor* list, int attribute);
int krSetLeafMaterialFloat(KrLeaf* leaf, const KrMFFloat* list, int attribute);
// On a non-shape object: each child, whatever its result, then 0. On a shape
// object: each leaf, -1 at the first failure; its children are not visited.
int krSetObjMaterial(KrObj* obj, void* list, int attribute);
// The object, then every child subtree; -1 at the first failure.
int krSetObjAllMaterial(KrObj* obj, void* list, int attribute);
// A pointer to the leaf's own list (not a copy, and never a shared array, so
// the caller may write into it), or null.
void* krGetLeafMaterial(KrLeaf* leaf, int attribute);
void* krGetObjMaterial(KrObj* obj, int attribute);
void* krGetObjAllMaterial(KrObj* obj, int attribute);

int krSetAllMaterial(KrLeaf* leaf);
int krSetAllMaterialToObj(KrObj* obj);
int krSetAllMaterialToAllObjInHierarchy(KrObj* obj);

int krSetLeafAmbient(KrLeaf* leaf, KrMFColor* list);
int krSetLeafDiffuse(KrLeaf* leaf, KrMFColor* list);
int krSetLeafSpecular(KrLeaf* leaf, KrMFColor* list);
int krSetLeafEmissive(KrLeaf* leaf, KrMFColor* list);
int krSetLeafShininess(KrLeaf* leaf, KrMFFloat* list);
int krSetLeafTransparency(KrLeaf* leaf, KrMFFloat* list);

int krSetObjAmbient(KrObj* obj, KrMFColor* list);
int krSetObjDiffuse(KrObj* obj, KrMFColor* list);
int krSetObjSpecular(KrObj* obj, KrMFColor* list);
int krSetObjEmissive(KrObj* obj, KrMFColor* list);
int krSetObjShininess(KrObj* obj, KrMFFloat* list);
int krSetObjTransparency(KrObj* obj, KrMFFloat* list);

int krSetObjAllAmbient(KrObj* obj, KrMFColor* list);
int krSetObjAllDiffuse(KrObj* obj, KrMFColor* list);
int krSetObjAllSpecular(KrObj* obj, KrMFColor* list);
int krSetObjAllEmissive(KrObj* obj, KrMFColor* list);
int krSetObjAllShininess(KrObj* obj, KrMFFloat* list);
int krSetObjAllTransparency(KrObj* obj, KrMFFloat* list);

KrMFColor* krGetLeafAmbient(KrLeaf* leaf);
KrMFColor* krGetLeafDiffuse(KrLeaf* leaf);
KrMFColor* krGetLeafSpecular(KrLeaf* leaf);
KrMFColor* krGetLeafEmissive(KrLeaf* leaf);
KrMFFloat* krGetLeafShininess(KrLeaf* leaf);
KrMFFloat* krGetLeafTransparency(KrLeaf* leaf);

KrMFColor* krGetObjAmbient(KrObj* obj);
KrMFColor* krGetObjDiffuse(KrObj* obj);
KrMFColor* krGetObjSpecular(KrObj* obj);
KrMFColor* krGetObjEmissive(KrObj* obj);
KrMFFloat* krGetObjShininess(KrObj* obj);
KrMFFloat* krGetObjTransparency(KrObj* obj);

KrMFColor* krGetObjAllAmbient(KrObj* obj);
KrMFColor* krGetObjAllDiffuse(KrObj* obj);
KrMFColor* krGetObjAllSpecular(KrObj* obj);
KrMFColor* krGetObjAllEmissive(KrObj* obj);
KrMFFloat* krGetObjAllShininess(KrObj* obj);
KrMFFloat* krGetObjAllTransparency(KrObj* obj);
