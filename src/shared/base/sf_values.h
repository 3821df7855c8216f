// Single-valued field values: one record per VRML data type, and the few
// operations that make, free and set them.
//
// Every floating value is a double. A zero-filled record is the neutral value
// of its type (note: a zeroed rotation is (0, 0, 0, 0), not the VRML default).
#pragma once

#include <cstdint>

struct KrNode;
struct KrDictionaryEntry;

typedef int32_t KrSFBool; // 0 false, anything else true
typedef int32_t KrSFInt32;
typedef double KrSFFloat;
typedef double KrSFTime;
typedef uint32_t KrSFBitMask;
typedef KrNode* KrSFNode;            // not owned by the value
typedef KrDictionaryEntry* KrSFEnum; // interned word: compare by pointer

struct KrSFColor {
    double r, g, b;
};

struct KrSFVec2f {
    double x, y;
};

struct KrSFVec3f {
    double x, y, z;
};

// Axis as given (not normalised) and the angle in radians.
struct KrSFRotation {
    double x, y, z, angle;
};

// 4 x 4 values stored row by row, as read from a file.
struct KrSFMatrix {
    double m[4][4];
};

// An empty image is 0 x 0 with no pixels; otherwise pixels holds exactly
// width * height 32-bit words, owned by the image.
struct KrSFImage {
    int32_t width;
    int32_t height;
    int32_t components;
    uint32_t* pixels;
};

// Zero-filled arrays of n records; n below 1 gives null without a message.
KrSFBitMask* krGFnewSFBitMask(int n);
KrSFBool* krGFnewSFBool(int n);
KrSFColor* krGFnewSFColor(int n);
KrSFFloat* krGFnewSFFloat(int n);
KrSFInt32* krGFnewSFInt32(int n);
KrSFRotation* krGFnewSFRotation(int n);
KrSFTime* krGFnewSFTime(int n);
KrSFVec2f* krGFnewSFVec2f(int n);
KrSFVec3f* krGFnewSFVec3f(int n);
KrSFImage* krGFnewSFImage(int n);
KrSFEnum* krGFnewSFEnum(int n);
KrSFMatrix* krGFnewSFMatrix(int n);
KrSFNode* krGFnewSFNode(int n);

// Free an array made by the matching new; null is ignored.
void krGFdeleteSFBitMask(KrSFBitMask* array);
void krGFdeleteSFBool(KrSFBool* array);
void krGFdeleteSFColor(KrSFColor* array);
void krGFdeleteSFFloat(KrSFFloat* array);
void krGFdeleteSFInt32(KrSFInt32* array);
void krGFdeleteSFRotation(KrSFRotation* array);
void krGFdeleteSFTime(KrSFTime* array);
void krGFdeleteSFVec2f(KrSFVec2f* array);
void krGFdeleteSFVec3f(KrSFVec3f* array);
void krGFdeleteSFEnum(KrSFEnum* array);
void krGFdeleteSFMatrix(KrSFMatrix* array);
void krGFdeleteSFNode(KrSFNode* array);
// Unlike its siblings, frees the pixels of the one image it is given first.
void krGFdeleteSFImage(KrSFImage* image);

// Setters; a null target is ignored.
void krGFinitSFColor(KrSFColor* value, double red, double green, double blue);
void krGFinitSFRotation(KrSFRotation* value, double x, double y, double z, double angle);
void krGFinitSFVec2f(KrSFVec2f* value, double x, double y);
void krGFinitSFVec3f(KrSFVec3f* value, double x, double y, double z);
// Takes over pixels without copying; a pixel array held before is not freed.
void krGFinitSFImage(KrSFImage* image, int32_t width, int32_t height, int32_t components,
                     uint32_t* pixels);
// Interns the word in the global word dictionary; a null word gives null.
void krGFinitSFEnum(KrSFEnum* value, const char* word);
// All sixteen values become 0.0: the zero matrix, not the identity.
void krGFinitSFMatrix(KrSFMatrix* value);

// Frees the pixels and leaves an empty image; null is ignored.
void krGFclearSFImage(KrSFImage* image);
// Deep copy; sizes below 1 become 0. The pixels dst held are released unless
// src shares them. 0, or -1 when the pixel array cannot be allocated.
int krGFcopySFImage(KrSFImage* dst, const KrSFImage* src);
