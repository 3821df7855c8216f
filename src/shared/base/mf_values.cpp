/*
 * Creates, clears, deletes and deep-copies the multi-valued field lists, each a count with an
 * element array, and copies field values of any type through a table indexed by type code.
 * Templates parametrised by list type do the work; the exported per-type functions only forward to
 * them, and kElementArray supplies each element type's array maker and releaser. An MFVec2f list
 * may point at a shared read-only array of default texture points, which ownsArray keeps out of
 * every free, growth and write. MFString lists own each element text, so they have their own
 * functions. The KrVRMLField functions take the record size and the clear and copy behaviour from
 * kFieldValueOps.
 */
#include "base/mf_values.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"

namespace {

// Broken caller contracts stop the process in every build type, not only
// where assert() is compiled in.
void requireArguments(bool satisfied, const char* condition) {
    if (!satisfied)
        krAssertionFailed(condition, nullptr, 0);
}

// The single-valued operations that make and free a list's element array.
template <typename Element> struct ElementArray {
    // Returns an array of n elements, or null when it cannot; initList reports null as -5.
    Element* (*make)(int n);
    void (*release)(Element* array);
};

// The primary template holds two null pointers, so only list types with a specialisation below can
// be built or cleared through initList and clearList.
template <typename List> constexpr ElementArray<typename List::Element> kElementArray{};
template <>
constexpr ElementArray<KrSFBool> kElementArray<KrMFBool>{krGFnewSFBool, krGFdeleteSFBool};
template <>
constexpr ElementArray<KrSFColor> kElementArray<KrMFColor>{krGFnewSFColor, krGFdeleteSFColor};
template <>
constexpr ElementArray<KrSFFloat> kElementArray<KrMFFloat>{krGFnewSFFloat, krGFdeleteSFFloat};
template <>
constexpr ElementArray<KrSFInt32> kElementArray<KrMFInt32>{krGFnewSFInt32, krGFdeleteSFInt32};
template <>
constexpr ElementArray<KrSFNode> kElementArray<KrMFNode>{krGFnewSFNode, krGFdeleteSFNode};
template <>
constexpr ElementArray<KrSFRotation> kElementArray<KrMFRotation>{krGFnewSFRotation,
                                                                 krGFdeleteSFRotation};
template <>
constexpr ElementArray<KrSFTime> kElementArray<KrMFTime>{krGFnewSFTime, krGFdeleteSFTime};
template <>
constexpr ElementArray<KrSFVec2f> kElementArray<KrMFVec2f>{krGFnewSFVec2f, krGFdeleteSFVec2f};
template <>
constexpr ElementArray<KrSFVec3f> kElementArray<KrMFVec3f>{krGFnewSFVec3f, krGFdeleteSFVec3f};

// The default texture points that shape leaves share (krGFshareDefaultMFVec2f).
// Read-only: a write through a list that shares them faults at once instead
// of changing every leaf.
constexpr KrSFVec2f kDefaultTexturePoints[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Whether the list's array is its own to free, grow or write.
template <typename List> bool ownsArray(const List&) {
    // Every list type except MFVec2f owns its array.
    return true;
}
template <> bool ownsArray(const KrMFVec2f& list) {
    // Ownership is decided by address alone: only the shared default array counts as not owned.
    return list.array != kDefaultTexturePoints;
}

template <typename List> const char* typeName() {
    return krGFVRMLFieldType2Str(List::dataType);
}

template <typename List> bool isEmpty(const List* list) {
    // A count of 0 or less, or a null array, counts as empty; a count of 3 with no array is empty
    // as well.
    return list->count <= 0 || !list->array;
}

template <typename List> std::size_t bytesFor(int32_t count) {
    return static_cast<std::size_t>(count) * sizeof(typename List::Element);
}

template <typename List> int initList(List* list, int n) {
    // A null list is not an error here and returns 0.
    if (!list)
        return 0;
    *list = {};
    // The record was reset just above without releasing any previous array, so a list that holds
    // one must be cleared before it is initialised again. An n below 1 leaves an empty list and
    // returns 0.
    if (n < 1)
        return 0;
    list->array = kElementArray<List>.make(n);
    // Count stays 0 on failure, so the list still reads as empty.
    if (!list->array)
        return -5;
    list->count = n;
    return 0;
}

template <typename List> void clearList(List* list) {
    if (!list)
        return;
    // A list that shares the default points is reset without releasing that array.
    if (ownsArray(*list))
        kElementArray<List>.release(list->array);
    *list = {};
}

template <typename List> void deleteList(List* list) {
    // The record itself must come from krMalloc, as newList makes it.
    clearList(list);
    krFree(list);
}

template <typename List> List* newList(int n) {
    auto* list = static_cast<List*>(krMalloc(sizeof(List)));
    if (!list) {
        krWarning("krGFnew%s: cannot allocate memory for Kr%s.", typeName<List>(),
                  typeName<List>());
        return nullptr;
    }
    // initList fails only when the element array cannot be made; the array is still null then, so
    // deleteList frees only the record.
    if (initList(list, n) != 0) {
        deleteList(list);
        return nullptr;
    }
    return list;
}

template <typename List> int copyList(List* dst, const List* src) {
    requireArguments(dst != nullptr && src != nullptr, "pDst != NULL && pSrc != NULL");
    // An empty source leaves dst untouched and returns 0, so copying an empty list does not empty
    // dst.
    if (isEmpty(src)) {
        krWarning("krGFcopy%s: source %s nothing.", typeName<List>(), typeName<List>());
        return 0;
    }
    // Copying a list onto itself changes nothing.
    if (dst == src)
        return 0;
    // A record copied by value shares the source's array, and a list may share
    // the default texture points: give it an array of its own.
    if (dst->array == src->array || !ownsArray(*dst))
        *dst = {};
    // An existing array is reused when its count is at least the source's and is not shrunk. For
    // example, with dst count 5 and src count 3 the array is kept, 3 elements are overwritten and
    // count becomes 3.
    if (!dst->array || dst->count < src->count) {
        // krRealloc with a null array behaves like krMalloc, which covers the lists reset just
        // above.
        auto* grown =
            static_cast<typename List::Element*>(krRealloc(dst->array, bytesFor<List>(src->count)));
        // On failure dst's old array is released, dst is left empty and -5 is returned.
        if (!grown) {
            clearList(dst);
            return -5;
        }
        dst->array = grown;
    }
    std::copy_n(src->array, src->count, dst->array);
    dst->count = src->count;
    return 0;
}

template <typename List> List* newCopyList(const List* src) {
    requireArguments(src != nullptr, "pSrc != NULL");
    // Starts from an empty list, so an empty source yields an empty list rather than null.
    List* list = newList<List>(0);
    if (!list || isEmpty(src))
        return list;
    if (copyList(list, src) != 0) {
        deleteList(list);
        return nullptr;
    }
    return list;
}

} // namespace

// Each list type below has the same six forwarders onto the templates; MFVec2f also has
// krGFshareDefaultMFVec2f.
int krGFinitMFBool(KrMFBool* list, int n) {
    return initList(list, n);
}
void krGFclearMFBool(KrMFBool* list) {
    clearList(list);
}
void krGFdeleteMFBool(KrMFBool* list) {
    deleteList(list);
}
KrMFBool* krGFnewMFBool(int n) {
    return newList<KrMFBool>(n);
}
int krGFcopyMFBool(KrMFBool* dst, const KrMFBool* src) {
    return copyList(dst, src);
}
KrMFBool* krGFnewCopyMFBool(const KrMFBool* src) {
    return newCopyList(src);
}

int krGFinitMFColor(KrMFColor* list, int n) {
    return initList(list, n);
}
void krGFclearMFColor(KrMFColor* list) {
    clearList(list);
}
void krGFdeleteMFColor(KrMFColor* list) {
    deleteList(list);
}
KrMFColor* krGFnewMFColor(int n) {
    return newList<KrMFColor>(n);
}
int krGFcopyMFColor(KrMFColor* dst, const KrMFColor* src) {
    return copyList(dst, src);
}
KrMFColor* krGFnewCopyMFColor(const KrMFColor* src) {
    return newCopyList(src);
}

int krGFinitMFFloat(KrMFFloat* list, int n) {
    return initList(list, n);
}
void krGFclearMFFloat(KrMFFloat* list) {
    clearList(list);
}
void krGFdeleteMFFloat(KrMFFloat* list) {
    deleteList(list);
}
KrMFFloat* krGFnewMFFloat(int n) {
    return newList<KrMFFloat>(n);
}
int krGFcopyMFFloat(KrMFFloat* dst, const KrMFFloat* src) {
    return copyList(dst, src);
}
KrMFFloat* krGFnewCopyMFFloat(const KrMFFloat* src) {
    return newCopyList(src);
}

int krGFinitMFInt32(KrMFInt32* list, int n) {
    return initList(list, n);
}
void krGFclearMFInt32(KrMFInt32* list) {
    clearList(list);
}
void krGFdeleteMFInt32(KrMFInt32* list) {
    deleteList(list);
}
KrMFInt32* krGFnewMFInt32(int n) {
    return newList<KrMFInt32>(n);
}
int krGFcopyMFInt32(KrMFInt32* dst, const KrMFInt32* src) {
    return copyList(dst, src);
}
KrMFInt32* krGFnewCopyMFInt32(const KrMFInt32* src) {
    return newCopyList(src);
}

int krGFinitMFNode(KrMFNode* list, int n) {
    return initList(list, n);
}
void krGFclearMFNode(KrMFNode* list) {
    clearList(list);
}
void krGFdeleteMFNode(KrMFNode* list) {
    deleteList(list);
}
KrMFNode* krGFnewMFNode(int n) {
    return newList<KrMFNode>(n);
}
int krGFcopyMFNode(KrMFNode* dst, const KrMFNode* src) {
    return copyList(dst, src);
}
KrMFNode* krGFnewCopyMFNode(const KrMFNode* src) {
    return newCopyList(src);
}

int krGFinitMFRotation(KrMFRotation* list, int n) {
    return initList(list, n);
}
void krGFclearMFRotation(KrMFRotation* list) {
    clearList(list);
}
void krGFdeleteMFRotation(KrMFRotation* list) {
    deleteList(list);
}
KrMFRotation* krGFnewMFRotation(int n) {
    return newList<KrMFRotation>(n);
}
int krGFcopyMFRotation(KrMFRotation* dst, const KrMFRotation* src) {
    return copyList(dst, src);
}
KrMFRotation* krGFnewCopyMFRotation(const KrMFRotation* src) {
    return newCopyList(src);
}

int krGFinitMFTime(KrMFTime* list, int n) {
    return initList(list, n);
}
void krGFclearMFTime(KrMFTime* list) {
    clearList(list);
}
void krGFdeleteMFTime(KrMFTime* list) {
    deleteList(list);
}
KrMFTime* krGFnewMFTime(int n) {
    return newList<KrMFTime>(n);
}
int krGFcopyMFTime(KrMFTime* dst, const KrMFTime* src) {
    return copyList(dst, src);
}
KrMFTime* krGFnewCopyMFTime(const KrMFTime* src) {
    return newCopyList(src);
}

int krGFinitMFVec2f(KrMFVec2f* list, int n) {
    return initList(list, n);
}
void krGFclearMFVec2f(KrMFVec2f* list) {
    clearList(list);
}
void krGFdeleteMFVec2f(KrMFVec2f* list) {
    deleteList(list);
}
KrMFVec2f* krGFnewMFVec2f(int n) {
    return newList<KrMFVec2f>(n);
}
void krGFshareDefaultMFVec2f(KrMFVec2f* list, int n) {
    // Only counts 1 and 4 are accepted; a count of 1 exposes just the first default point.
    requireArguments(list != nullptr && (n == 1 || n == 4), "list != NULL && (n == 1 || n == 4)");
    // Releases whatever the list owned before, so the array it drops is not leaked.
    clearList(list);
    // The const_cast does not make the array writable: ownsArray keeps clearList from releasing
    // it, and copyList swaps in an array of its own before writing.
    list->array = const_cast<KrSFVec2f*>(kDefaultTexturePoints);
    list->count = n;
}
int krGFcopyMFVec2f(KrMFVec2f* dst, const KrMFVec2f* src) {
    return copyList(dst, src);
}
KrMFVec2f* krGFnewCopyMFVec2f(const KrMFVec2f* src) {
    return newCopyList(src);
}

int krGFinitMFVec3f(KrMFVec3f* list, int n) {
    return initList(list, n);
}
void krGFclearMFVec3f(KrMFVec3f* list) {
    clearList(list);
}
void krGFdeleteMFVec3f(KrMFVec3f* list) {
    deleteList(list);
}
KrMFVec3f* krGFnewMFVec3f(int n) {
    return newList<KrMFVec3f>(n);
}
int krGFcopyMFVec3f(KrMFVec3f* dst, const KrMFVec3f* src) {
    return copyList(dst, src);
}
KrMFVec3f* krGFnewCopyMFVec3f(const KrMFVec3f* src) {
    return newCopyList(src);
}

// --- String lists: the elements are owned texts ----------------------------

int krGFinitMFString(KrMFString* list, int n) {
    // Unlike initList, this stops the process on a null list instead of returning 0.
    requireArguments(list != nullptr, "p != NULL");
    *list = {};
    if (n < 1)
        return 0;
    // Only the n pointer slots are allocated; the texts are added later.
    list->array = static_cast<char**>(krMalloc(bytesFor<KrMFString>(n)));
    if (!list->array) {
        krWarning("%s: cannot allocate memory for strings.", "krGFinitMFString");
        return -5;
    }
    list->count = n;
    return 0;
}

void krGFclearMFString(KrMFString* list) {
    if (!list)
        return;
    // The texts are freed last to first, and the loop does not run when the array is null.
    for (int32_t i = list->count - 1; i >= 0 && list->array; --i) {
        krFree(list->array[i]);
        list->array[i] = nullptr;
    }
    krFree(list->array);
    *list = {};
}

void krGFdeleteMFString(KrMFString* list) {
    krGFclearMFString(list);
    krFree(list);
}

KrMFString* krGFnewMFString(int n) {
    auto* list = static_cast<KrMFString*>(krMalloc(sizeof(KrMFString)));
    if (!list) {
        krWarning("%s: cannot allocate memory for KrMFString.", "krGFnewMFString");
        return nullptr;
    }
    if (krGFinitMFString(list, n) != 0) {
        krGFdeleteMFString(list);
        return nullptr;
    }
    return list;
}

int krGFcopyMFString(KrMFString* dst, const KrMFString* src) {
    requireArguments(dst != nullptr && src != nullptr, "pDst != NULL && pSrc != NULL");
    if (isEmpty(src)) {
        krWarning("krGFcopyMFString: source MFString nothing.");
        return 0;
    }
    if (dst == src)
        return 0;
    // Release what the copy replaces, unless the source still uses it (a
    // record copied by value first and deep-copied afterwards).
    if (dst->array != src->array)
        krGFclearMFString(dst);
    *dst = {};

    // A new pointer array is always allocated, unlike copyList, which may reuse dst's array.
    dst->array = static_cast<char**>(krMalloc(bytesFor<KrMFString>(src->count)));
    if (!dst->array) {
        krWarning("krGFcopyMFString : can not allocate memory.");
        return -5;
    }
    dst->count = src->count;
    for (int32_t i = 0; i < src->count; ++i) {
        // Null source entries are skipped rather than duplicated.
        if (!src->array[i])
            continue;
        dst->array[i] = krStrdup(src->array[i]);
        if (!dst->array[i]) {
            // Clearing frees the texts duplicated so far together with the array, so dst ends
            // empty and -5 is returned.
            krGFclearMFString(dst);
            krWarning("krGFcopyMFString : can not allocate memory.");
            return -5;
        }
    }
    return 0;
}

KrMFString* krGFnewCopyMFString(const KrMFString* src) {
    requireArguments(src != nullptr, "pSrc != NULL");
    // An empty source makes krGFcopyMFString return 0, so the result is an empty list, not null.
    KrMFString* list = krGFnewMFString(0);
    if (!list)
        return nullptr;
    if (krGFcopyMFString(list, src) != 0) {
        krGFdeleteMFString(list);
        return nullptr;
    }
    return list;
}

int krGFaddMFString(KrMFString* list, char* text) {
    requireArguments(list != nullptr, "p != NULL");
    // A negative count is treated as 0.
    const int32_t count = list->count > 0 ? list->count : 0;
    // The INT32_MAX guard keeps count + 1 from overflowing. The array grows by exactly one slot
    // per call, so a list of 2 gets 3 slots and the text goes to index 2.
    char** grown =
        count < INT32_MAX
            ? static_cast<char**>(krRealloc(list->array, bytesFor<KrMFString>(count + 1)))
            : nullptr;
    // On failure the list is unchanged and the caller still owns text.
    if (!grown) {
        krWarning("%s: cannot allocate memory for strings of KrMFString.", "krGFaddMFString");
        return -5;
    }
    // The text is stored without copying, and krGFclearMFString later frees it with krFree, so it
    // must be a block from this allocator.
    grown[count] = text;
    list->array = grown;
    list->count = count + 1;
    return 0;
}

// --- Values of any type -----------------------------------------------------

namespace {

// What each data type needs: the size of its record and how to reset and
// deep-copy it. Indexed by type code; SFNode and SFString have no row content
// because no operation holds them.
struct FieldValueOps {
    // The number of bytes of the record that krGFnewKrVRMLField and krGFnewCopyKrVRMLField
    // allocate.
    std::size_t size;
    void (*clear)(void* value);
    int (*copy)(void* dst, const void* src);
};

// Releases nothing, so it suits only records that own no memory.
template <typename Record> void clearByValue(void* value) {
    *static_cast<Record*>(value) = {};
}

// A plain assignment that never fails.
template <typename Record> int copyByValue(void* dst, const void* src) {
    *static_cast<Record*>(dst) = *static_cast<const Record*>(src);
    return 0;
}

void clearImage(void* value) {
    krGFclearSFImage(static_cast<KrSFImage*>(value));
}

int copyImage(void* dst, const void* src) {
    return krGFcopySFImage(static_cast<KrSFImage*>(dst), static_cast<const KrSFImage*>(src));
}

template <typename List> void clearListValue(void* value) {
    // MFString takes its own functions because each element text must be freed or duplicated.
    if constexpr (List::dataType == krGEmfString)
        krGFclearMFString(static_cast<List*>(value));
    else
        clearList(static_cast<List*>(value));
}

template <typename List> int copyListValue(void* dst, const void* src) {
    if constexpr (List::dataType == krGEmfString)
        return krGFcopyMFString(static_cast<List*>(dst), static_cast<const List*>(src));
    else
        return copyList(static_cast<List*>(dst), static_cast<const List*>(src));
}

template <typename Record> constexpr FieldValueOps byValue() {
    return {sizeof(Record), clearByValue<Record>, copyByValue<Record>};
}

template <typename List> constexpr FieldValueOps asList() {
    return {sizeof(List), clearListValue<List>, copyListValue<List>};
}

constexpr FieldValueOps kNotHeld{0, nullptr, nullptr};

// A row's position is its type code, so kFieldValueOps[type] is that type's row; a row added in
// the wrong place would serve another type.
constexpr FieldValueOps kFieldValueOps[] = {
    kNotHeld,                                   // 0: no type
    byValue<KrSFBool>(),                        // SFBool
    asList<KrMFBool>(),                         // MFBool
    byValue<KrSFColor>(),                       // SFColor
    asList<KrMFColor>(),                        // MFColor
    byValue<KrSFFloat>(),                       // SFFloat
    asList<KrMFFloat>(),                        // MFFloat
    byValue<KrSFInt32>(),                       // SFInt32
    asList<KrMFInt32>(),                        // MFInt32
    kNotHeld,                                   // SFNode
    asList<KrMFNode>(),                         // MFNode
    byValue<KrSFRotation>(),                    // SFRotation
    asList<KrMFRotation>(),                     // MFRotation
    kNotHeld,                                   // SFString
    asList<KrMFString>(),                       // MFString
    byValue<KrSFTime>(),                        // SFTime
    asList<KrMFTime>(),                         // MFTime
    byValue<KrSFVec2f>(),                       // SFVec2f
    asList<KrMFVec2f>(),                        // MFVec2f
    byValue<KrSFVec3f>(),                       // SFVec3f
    asList<KrMFVec3f>(),                        // MFVec3f
    {sizeof(KrSFImage), clearImage, copyImage}, // SFImage
    byValue<KrSFEnum>(),                        // SFEnum
    byValue<KrSFMatrix>(),                      // SFMatrix
};
// Checks only the row count, 24 with codes 0 to 23, against krGEsfBitMask; it does not check the
// order.
static_assert(std::size(kFieldValueOps) == krGEsfBitMask);

bool isNotHeld(int type) {
    return type == krGEsfNode || type == krGEsfString;
}

// Types 1 to 23 other than SFNode and SFString have a row.
bool hasRow(int type) {
    // For example, 0, krGEsfNode and 24 all give false.
    return type >= 1 && type < krGEsfBitMask && !isNotHeld(type);
}

std::size_t getVRMLFieldSize(int type) {
    // SFNode and SFString give 0 without a warning, while other invalid codes warn; callers treat
    // 0 as failure in both cases.
    if (isNotHeld(type))
        return 0;
    if (!hasRow(type)) {
        krWarning("getVRMLFieldSize : invalid VRML field type.");
        return 0;
    }
    return kFieldValueOps[type].size;
}

} // namespace

KrVRMLField* krGFnewKrVRMLField(int type) {
    if (isNotHeld(type)) {
        krWarning("krGFnewKrVRMLField : SFNode and SFString are not supported.");
        return nullptr;
    }
    const std::size_t size = getVRMLFieldSize(type);
    if (size == 0)
        return nullptr;
    auto* value = static_cast<KrVRMLField*>(krMalloc(size));
    if (!value) {
        krWarning("krGFnewKrVRMLField: can not allocate memory.");
        return nullptr;
    }
    // krGFinitKrVRMLField only checks its arguments, so the record is left as krMalloc returned
    // it.
    if (krGFinitKrVRMLField(type, value) != 0) {
        krGFdeleteKrVRMLField(type, value);
        return nullptr;
    }
    return value;
}

int krGFinitKrVRMLField(int type, void* value) {
    if (isNotHeld(type)) {
        krWarning("krGFinitKrVRMLField : SFNode and SFString are not supported.");
        return -1;
    }
    if (!value) {
        krWarning("krGFinitKrVRMLField: null args.");
        return -1;
    }
    // Any other code, including 0 and out-of-range codes, returns 0 without touching value.
    return 0;
}

int krGFclearKrVRMLField(int type, void* value) {
    if (isNotHeld(type)) {
        krWarning("krGFclearKrVRMLField : SFNode and SFString are not supported.");
        return -1;
    }
    if (!value) {
        krWarning("krGFclearKrVRMLField : null args.");
        return -1;
    }
    // Type 0 holds nothing, so it succeeds without touching value.
    if (type == krGEnoFieldType)
        return 0;
    if (!hasRow(type)) {
        krWarning("clearKrMwEventValue : unsupported data type.");
        return -1;
    }
    // List types release their arrays; the other types only reset their record.
    kFieldValueOps[type].clear(value);
    return 0;
}

int krGFdeleteKrVRMLField(int type, void* value) {
    if (isNotHeld(type)) {
        krWarning("krGFnewKrVRMLField : SFNode and SFString are not supported.");
        return -1;
    }
    // When clearing fails, for example for an out-of-range type code, the record is not freed and
    // -1 is returned.
    if (krGFclearKrVRMLField(type, value) != 0)
        return -1;
    krFree(value);
    return 0;
}

int krGFcopyKrVRMLField(int type, void* dst, const void* src) {
    if (isNotHeld(type)) {
        krWarning("krGFcopyKrVRMLField : SFNode and SFString are not supported.");
        return -1;
    }
    if (!dst || !src) {
        krWarning("krGFcopyKrVRMLField: null args.");
        return -1;
    }
    // Unlike clearing, an unknown type or type 0 returns 0 here with dst unchanged.
    if (!hasRow(type)) {
        krWarning("krGFclearKrMwScriptField : non supported field type.");
        return 0;
    }
    // For list types dst must already be a valid list record, because the copy reads dst's array
    // and count before writing.
    return kFieldValueOps[type].copy(dst, src);
}

KrVRMLField* krGFnewCopyKrVRMLField(int type, const void* src) {
    if (isNotHeld(type)) {
        krWarning("krGFnewCopyKrVRMLField : SFNode and SFString are not supported.");
        return nullptr;
    }
    if (!src) {
        krWarning("krGFnewCopyKrVRMLField: null args.");
        return nullptr;
    }
    const std::size_t size = getVRMLFieldSize(type);
    // Type 0 and out-of-range codes have size 0 and give null here.
    if (size == 0)
        return nullptr;
    auto* value = static_cast<KrVRMLField*>(krMalloc(size));
    if (!value) {
        krWarning("krGFnewCopyKrVRMLField: can not allocate memory.");
        return nullptr;
    }
    // The fresh record goes straight to the copy as dst, so for list types the copy reads the
    // array and count that krMalloc left in it.
    if (krGFcopyKrVRMLField(type, value, src) != 0) {
        // Deleting clears whatever the failed copy left and then frees the record.
        krGFdeleteKrVRMLField(type, value);
        return nullptr;
    }
    return value;
}
