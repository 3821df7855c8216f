// Multi-valued field values, and KrVRMLField, one value of any data type.
#pragma once

#include <cstdint>

#include "base/field_types.h"
#include "base/sf_values.h"

// Every list has this shape: an empty list has count 0 and no array; a list
// with count above 0 owns an array of at least count elements (more only
// after a copy into a longer list). The data type code makes each list a type
// of its own, so that MFFloat and MFTime do not mix although both hold doubles.
template <typename ElementType, KrVRMLFieldType DataType> struct KrMFList {
    using Element = ElementType;
    static constexpr KrVRMLFieldType dataType = DataType;

    int32_t count;
    Element* array;
};

using KrMFBool = KrMFList<KrSFBool, krGEmfBool>;
using KrMFColor = KrMFList<KrSFColor, krGEmfColor>;
using KrMFFloat = KrMFList<KrSFFloat, krGEmfFloat>;
using KrMFInt32 = KrMFList<KrSFInt32, krGEmfInt32>;
using KrMFNode = KrMFList<KrSFNode, krGEmfNode>; // the nodes are not owned
using KrMFRotation = KrMFList<KrSFRotation, krGEmfRotation>;
using KrMFString = KrMFList<char*, krGEmfString>; // owned texts, each may be null
using KrMFTime = KrMFList<KrSFTime, krGEmfTime>;
using KrMFVec2f = KrMFList<KrSFVec2f, krGEmfVec2f>;
using KrMFVec3f = KrMFList<KrSFVec3f, krGEmfVec3f>;

// One family per list type, told on MFColor:
//   init (list, n)      n zeroed elements; 0, or -5 (list left empty). A null
//                       list is ignored. What the list held is not released:
//                       init is for fresh records.
//   clear (list)        frees the array, leaves the list empty; null ignored.
//   delete (list)       clear, then free the record; null ignored.
//   new (n)             a new record initialised with n elements, or null.
//   copy (dst, src)     elements by value; dst's array is reused when it holds
//                       enough, else grown. An empty src only warns and leaves
//                       dst as it was. 0, or -5 (dst left empty).
//   newCopy (src)       a new list with copies of src's elements, or null.
int krGFinitMFBool(KrMFBool* list, int n);
void krGFclearMFBool(KrMFBool* list);
void krGFdeleteMFBool(KrMFBool* list);
KrMFBool* krGFnewMFBool(int n);
int krGFcopyMFBool(KrMFBool* dst, const KrMFBool* src);
KrMFBool* krGFnewCopyMFBool(const KrMFBool* src);

int krGFinitMFColor(KrMFColor* list, int n);
void krGFclearMFColor(KrMFColor* list);
void krGFdeleteMFColor(KrMFColor* list);
KrMFColor* krGFnewMFColor(int n);
int krGFcopyMFColor(KrMFColor* dst, const KrMFColor* src);
KrMFColor* krGFnewCopyMFColor(const KrMFColor* src);

int krGFinitMFFloat(KrMFFloat* list, int n);
void krGFclearMFFloat(KrMFFloat* list);
void krGFdeleteMFFloat(KrMFFloat* list);
KrMFFloat* krGFnewMFFloat(int n);
int krGFcopyMFFloat(KrMFFloat* dst, const KrMFFloat* src);
KrMFFloat* krGFnewCopyMFFloat(const KrMFFloat* src);

int krGFinitMFInt32(KrMFInt32* list, int n);
void krGFclearMFInt32(KrMFInt32* list);
void krGFdeleteMFInt32(KrMFInt32* list);
KrMFInt32* krGFnewMFInt32(int n);
int krGFcopyMFInt32(KrMFInt32* dst, const KrMFInt32* src);
KrMFInt32* krGFnewCopyMFInt32(const KrMFInt32* src);

// A copied node list shares its nodes with the source.
int krGFinitMFNode(KrMFNode* list, int n);
void krGFclearMFNode(KrMFNode* list);
void krGFdeleteMFNode(KrMFNode* list);
KrMFNode* krGFnewMFNode(int n);
int krGFcopyMFNode(KrMFNode* dst, const KrMFNode* src);
KrMFNode* krGFnewCopyMFNode(const KrMFNode* src);

int krGFinitMFRotation(KrMFRotation* list, int n);
void krGFclearMFRotation(KrMFRotation* list);
void krGFdeleteMFRotation(KrMFRotation* list);
KrMFRotation* krGFnewMFRotation(int n);
int krGFcopyMFRotation(KrMFRotation* dst, const KrMFRotation* src);
KrMFRotation* krGFnewCopyMFRotation(const KrMFRotation* src);

int krGFinitMFTime(KrMFTime* list, int n);
void krGFclearMFTime(KrMFTime* list);
void krGFdeleteMFTime(KrMFTime* list);
KrMFTime* krGFnewMFTime(int n);
int krGFcopyMFTime(KrMFTime* dst, const KrMFTime* src);
KrMFTime* krGFnewCopyMFTime(const KrMFTime* src);

int krGFinitMFVec2f(KrMFVec2f* list, int n);
void krGFclearMFVec2f(KrMFVec2f* list);
void krGFdeleteMFVec2f(KrMFVec2f* list);
KrMFVec2f* krGFnewMFVec2f(int n);
int krGFcopyMFVec2f(KrMFVec2f* dst, const KrMFVec2f* src);
// The default texture points of a shape leaf: (0, 0) alone (n = 1), or the
// corners (0, 0), (1, 0), (1, 1), (0, 1) of a Cube's face (n = 4). Instead of
// an array of its own, the list points into one read-only array that every
// such leaf shares; clear, delete and copy know that it owns nothing, and a
// copy of it owns its copy. What the list held is released first. Nothing
// may write through such a list's array.
void krGFshareDefaultMFVec2f(KrMFVec2f* list, int n);
KrMFVec2f* krGFnewCopyMFVec2f(const KrMFVec2f* src);

int krGFinitMFVec3f(KrMFVec3f* list, int n);
void krGFclearMFVec3f(KrMFVec3f* list);
void krGFdeleteMFVec3f(KrMFVec3f* list);
KrMFVec3f* krGFnewMFVec3f(int n);
int krGFcopyMFVec3f(KrMFVec3f* dst, const KrMFVec3f* src);
KrMFVec3f* krGFnewCopyMFVec3f(const KrMFVec3f* src);

// String lists own their texts. init asserts a non-null list. copy releases
// the texts dst held (unless src shares them) and duplicates src's texts; an
// empty src warns and leaves dst as it was. newCopy of an empty list warns too.
int krGFinitMFString(KrMFString* list, int n);
void krGFclearMFString(KrMFString* list);
void krGFdeleteMFString(KrMFString* list);
KrMFString* krGFnewMFString(int n);
int krGFcopyMFString(KrMFString* dst, const KrMFString* src);
KrMFString* krGFnewCopyMFString(const KrMFString* src);
// Appends the text itself, not a copy: the list takes ownership on success
// (0). On -5 the list is unchanged and the text still the caller's.
int krGFaddMFString(KrMFString* list, char* text);

// One value of a data type whose code the owner keeps beside it. A block made
// by krGFnewKrVRMLField holds exactly the record of its type; SFNode and
// SFString are not held.
union KrVRMLField {
    KrSFBool sfBool;
    KrSFInt32 sfInt32;
    KrSFEnum sfEnum;
    KrSFFloat sfFloat;
    KrSFTime sfTime;
    KrSFColor sfColor;
    KrSFVec2f sfVec2f;
    KrSFVec3f sfVec3f;
    KrSFRotation sfRotation;
    KrSFMatrix sfMatrix;
    KrSFImage sfImage;
    KrMFBool mfBool;
    KrMFColor mfColor;
    KrMFFloat mfFloat;
    KrMFInt32 mfInt32;
    KrMFNode mfNode;
    KrMFRotation mfRotation;
    KrMFString mfString;
    KrMFTime mfTime;
    KrMFVec2f mfVec2f;
    KrMFVec3f mfVec3f;
};

// value, dst and src point to a record of the given type: a KrVRMLField
// block, or a record embedded anywhere else.
KrVRMLField* krGFnewKrVRMLField(int type);
int krGFinitKrVRMLField(int type, void* value);
// Resets the value to its type's zero value, freeing what it owns.
int krGFclearKrVRMLField(int type, void* value);
// Clears, then frees a block made by krGFnewKrVRMLField or krGFnewCopyKrVRMLField.
int krGFdeleteKrVRMLField(int type, void* value);
// Deep copy: images and lists get arrays (and texts) of their own.
int krGFcopyKrVRMLField(int type, void* dst, const void* src);
KrVRMLField* krGFnewCopyKrVRMLField(int type, const void* src);
