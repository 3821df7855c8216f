/*
 * Allocates, frees, sets and copies the single-valued field records. Each typed new forwards to
 * one template that turns a count into one krMalloc block and warns when that fails, and each
 * typed delete hands the block to krFree. Only the image delete first releases the pixel array its
 * record owns. Setters write a whole record in one aggregate assignment and skip a null target,
 * and the enum setter interns its word in the global dictionary. krGFcopySFImage is the one deep
 * copy, and it stops the process on null arguments through requireArguments.
 */
#include "base/sf_values.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/memory.h"

namespace {

// Broken caller contracts stop the process in every build type, not only
// where assert() is compiled in.
void requireArguments(bool satisfied, const char* condition) {
    if (!satisfied)
        krAssertionFailed(condition, nullptr, 0);
}

// typeName is the part after "Kr": the warning names "krGFnew<typeName>" and
// the record "Kr<typeName>".
template <typename Record> Record* newRecords(int n, const char* typeName) {
    // A count below 1 returns before krMalloc is called, so no warning is printed for it.
    if (n < 1)
        return nullptr;
    // The count is widened to size_t before the multiply, so the product is never computed in int.
    // For example, 3 SFVec3f records of three doubles each come to 3 * 24 = 72 bytes.
    auto* records = static_cast<Record*>(krMalloc(static_cast<std::size_t>(n) * sizeof(Record)));
    // On failure the caller still gets null; the warning is the only extra effect.
    if (!records)
        krWarning("krGFnew%s: cannot allocate memory for Kr%s.", typeName, typeName);
    return records;
}

} // namespace

KrSFBitMask* krGFnewSFBitMask(int n) {
    return newRecords<KrSFBitMask>(n, "SFBitMask");
}
KrSFBool* krGFnewSFBool(int n) {
    return newRecords<KrSFBool>(n, "SFBool");
}
KrSFColor* krGFnewSFColor(int n) {
    return newRecords<KrSFColor>(n, "SFColor");
}
KrSFFloat* krGFnewSFFloat(int n) {
    return newRecords<KrSFFloat>(n, "SFFloat");
}
KrSFInt32* krGFnewSFInt32(int n) {
    return newRecords<KrSFInt32>(n, "SFInt32");
}
KrSFRotation* krGFnewSFRotation(int n) {
    return newRecords<KrSFRotation>(n, "SFRotation");
}
KrSFTime* krGFnewSFTime(int n) {
    return newRecords<KrSFTime>(n, "SFTime");
}
KrSFVec2f* krGFnewSFVec2f(int n) {
    return newRecords<KrSFVec2f>(n, "SFVec2f");
}
KrSFVec3f* krGFnewSFVec3f(int n) {
    return newRecords<KrSFVec3f>(n, "SFVec3f");
}
KrSFImage* krGFnewSFImage(int n) {
    return newRecords<KrSFImage>(n, "SFImage");
}
KrSFEnum* krGFnewSFEnum(int n) {
    return newRecords<KrSFEnum>(n, "SFEnum");
}
KrSFMatrix* krGFnewSFMatrix(int n) {
    return newRecords<KrSFMatrix>(n, "SFMatrix");
}
KrSFNode* krGFnewSFNode(int n) {
    return newRecords<KrSFNode>(n, "SFNode");
}

void krGFdeleteSFBitMask(KrSFBitMask* array) {
    krFree(array);
}
void krGFdeleteSFBool(KrSFBool* array) {
    krFree(array);
}
void krGFdeleteSFColor(KrSFColor* array) {
    krFree(array);
}
void krGFdeleteSFFloat(KrSFFloat* array) {
    krFree(array);
}
void krGFdeleteSFInt32(KrSFInt32* array) {
    krFree(array);
}
void krGFdeleteSFRotation(KrSFRotation* array) {
    krFree(array);
}
void krGFdeleteSFTime(KrSFTime* array) {
    krFree(array);
}
void krGFdeleteSFVec2f(KrSFVec2f* array) {
    krFree(array);
}
void krGFdeleteSFVec3f(KrSFVec3f* array) {
    krFree(array);
}
void krGFdeleteSFEnum(KrSFEnum* array) {
    krFree(array);
}
void krGFdeleteSFMatrix(KrSFMatrix* array) {
    krFree(array);
}
void krGFdeleteSFNode(KrSFNode* array) {
    krFree(array);
}

// The pixel pointer is read through the record, so the pixels must be released before the record
// that holds the pointer is freed.
void krGFdeleteSFImage(KrSFImage* image) {
    krGFclearSFImage(image);
    krFree(image);
}

void krGFinitSFColor(KrSFColor* value, double red, double green, double blue) {
    if (value)
        *value = {red, green, blue};
}

void krGFinitSFRotation(KrSFRotation* value, double x, double y, double z, double angle) {
    if (value)
        *value = {x, y, z, angle};
}

void krGFinitSFVec2f(KrSFVec2f* value, double x, double y) {
    if (value)
        *value = {x, y};
}

void krGFinitSFVec3f(KrSFVec3f* value, double x, double y, double z) {
    if (value)
        *value = {x, y, z};
}

// The pointer is stored as given, so the image now holds that pixel array.
void krGFinitSFImage(KrSFImage* image, int32_t width, int32_t height, int32_t components,
                     uint32_t* pixels) {
    if (image)
        *image = {width, height, components, pixels};
}

void krGFinitSFEnum(KrSFEnum* value, const char* word) {
    if (!value)
        return;
    // A null word stores null without consulting the dictionary.
    if (!word) {
        *value = nullptr;
        return;
    }
    *value = krGFregisterGlobalWord(word);
    // A failed registration leaves *value null and only warns.
    if (!*value)
        krWarning("%s : fail to register enum word.", "krGFinitSFEnum");
}

void krGFinitSFMatrix(KrSFMatrix* value) {
    if (value)
        *value = {};
}

void krGFclearSFImage(KrSFImage* image) {
    if (!image)
        return;
    // Zeroing the record after the free sets width, height and components to 0 and leaves no
    // pointer to the freed pixels.
    krFree(image->pixels);
    *image = {};
}

int krGFcopySFImage(KrSFImage* dst, const KrSFImage* src) {
    requireArguments(dst != nullptr && src != nullptr, "pDst != NULL && pSrc != NULL");
    // Copying onto itself returns before the free below, which would otherwise release the very
    // pixels about to be copied.
    if (dst == src)
        return 0;
    // What the copy replaces is released, unless the source still uses it
    // (a record copied by value first and deep-copied afterwards).
    if (dst->pixels != src->pixels)
        krFree(dst->pixels);
    // Clearing the pointer first means every early return leaves dst with no pixel array, instead
    // of a pointer to freed or shared memory.
    dst->pixels = nullptr;
    // A negative or zero size becomes 0. For example, width -4 and height 3 give 0 x 3, a pixel
    // count of 0, and a return of 0 with no pixels.
    dst->width = src->width >= 1 ? src->width : 0;
    dst->height = src->height >= 1 ? src->height : 0;
    dst->components = src->components;

    // The count is computed in 64 bits because two int32 sizes near 2^31 multiply past any 32-bit
    // range.
    const uint64_t pixelCount =
        static_cast<uint64_t>(dst->width) * static_cast<uint64_t>(dst->height);
    if (pixelCount < 1)
        return 0;
    // Limiting the count to SIZE_MAX / 4 keeps the byte size below from wrapping. With a 32-bit
    // size_t, 65536 x 65536 pixels exceeds 2^30 and returns -1.
    if (pixelCount > SIZE_MAX / sizeof(uint32_t)) {
        krWarning("krGFcopyMFImage : can not allocate memory.");
        return -1;
    }
    const std::size_t size = static_cast<std::size_t>(pixelCount) * sizeof(uint32_t);
    dst->pixels = static_cast<uint32_t*>(krMalloc(size));
    // On failure dst keeps the copied sizes but has no pixel array.
    if (!dst->pixels) {
        krWarning("krGFcopyMFImage : can not allocate memory.");
        return -1;
    }
    // width * height words are read from src->pixels, so src must hold at least that many.
    krMemcpy(dst->pixels, src->pixels, size);
    return 0;
}
