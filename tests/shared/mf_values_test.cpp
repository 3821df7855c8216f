/*
 * Tests the multi-value lists of base/mf_values.h: the fixed-element lists through one typed
 * suite, the string lists, and the holder for a value of any field type. LIST_OPERATIONS builds,
 * for each fixed list type, a struct that maps the suite's generic names onto that type's init,
 * clear, delete, new, copy and new-copy functions. This lets the same tests run over all nine list
 * types. Sample elements carry distinct non-zero bytes, so a copy, a zeroing or an overwrite shows
 * in a byte compare.
 */
#include "base/mf_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"

namespace {

// Every byte of a sample element differs from zero and from the other samples.
template <typename Element> Element sampleElement(int i) {
    // Byte k of sample i is 1 + 37i + k cut to a byte: sample 0 begins 1, 2, 3 and sample 1 begins
    // 38, 39, 40.
    Element element;
    auto* bytes = reinterpret_cast<unsigned char*>(&element);
    for (std::size_t k = 0; k < sizeof element; ++k)
        bytes[k] = static_cast<unsigned char>(1 + i * 37 + k);
    return element;
}

// Compares raw bytes rather than using ==, so the same check serves structs and floating values
// alike.
template <typename Element> bool sameBytes(const Element& a, const Element& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A value-initialized Element is the zero value that new lists must hold.
template <typename Element> bool isZero(const Element& element) {
    return sameBytes(element, Element{});
}

// Expands to NameOperations, which names the list type, the type's name as used in warning texts,
// and its six functions found by token pasting.
#define LIST_OPERATIONS(Name)                                                                      \
    struct Name##Operations {                                                                      \
        using List = Kr##Name;                                                                     \
        static constexpr const char* name = #Name;                                                 \
        static constexpr auto init = krGFinit##Name;                                               \
        static constexpr auto clear = krGFclear##Name;                                             \
        static constexpr auto remove = krGFdelete##Name;                                           \
        static constexpr auto make = krGFnew##Name;                                                \
        static constexpr auto copy = krGFcopy##Name;                                               \
        static constexpr auto newCopy = krGFnewCopy##Name;                                         \
    }

LIST_OPERATIONS(MFBool);
LIST_OPERATIONS(MFColor);
LIST_OPERATIONS(MFFloat);
LIST_OPERATIONS(MFInt32);
LIST_OPERATIONS(MFNode);
LIST_OPERATIONS(MFRotation);
LIST_OPERATIONS(MFTime);
LIST_OPERATIONS(MFVec2f);
LIST_OPERATIONS(MFVec3f);

// List and Element come from the operations struct. Every list built through filled is recorded in
// made, so TearDown deletes it even after a failed assertion.
template <typename Operations> class MFListTest : public ::testing::Test {
  protected:
    using List = typename Operations::List;
    using Element = typename List::Element;

    void SetUp() override { krResetFlags(); }

    // A list of count samples, starting at sample first.
    List* filled(int count, int first = 0) {
        List* list = Operations::make(count);
        for (int i = 0; i < count; ++i)
            list->array[i] = sampleElement<Element>(first + i);
        made.push_back(list);
        return list;
    }

    // Asserts the count first, so the loop never reads past the array of a list whose count is
    // wrong.
    void expectSamples(const List* list, int count, int first = 0) {
        ASSERT_EQ(list->count, count);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(sameBytes(list->array[i], sampleElement<Element>(first + i))) << i;
    }

    void TearDown() override {
        for (List* list : made)
            Operations::remove(list);
    }

    std::vector<List*> made;
    KrDiagnosticCapture capture;
};

using ListOperations = ::testing::Types<MFBoolOperations, MFColorOperations, MFFloatOperations,
                                        MFInt32Operations, MFNodeOperations, MFRotationOperations,
                                        MFTimeOperations, MFVec2fOperations, MFVec3fOperations>;
TYPED_TEST_SUITE(MFListTest, ListOperations);

// make zero-fills its elements. A count of 0 or below gives an empty list with a null array.
TYPED_TEST(MFListTest, NewListsHoldZeroedElementsAndCountsBelowOneAreEmpty) {
    using Ops = TypeParam;
    typename Ops::List* list = Ops::make(3);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(isZero(list->array[i]));

    for (int n : {0, -2}) {
        Ops::clear(list); // init is for fresh records: it releases nothing
        EXPECT_EQ(Ops::init(list, n), 0);
        EXPECT_EQ(list->count, 0);
        EXPECT_EQ(list->array, nullptr);
    }
    Ops::remove(list);

    list = Ops::make(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->array, nullptr);
    Ops::remove(list);

    // init, clear and delete all accept a null list silently.
    EXPECT_EQ(Ops::init(nullptr, 3), 0);
    Ops::clear(nullptr);
    Ops::remove(nullptr);
    EXPECT_EQ(this->capture.text(), "");
}

// Copying 3 samples into a 5-element list reuses its array, sets the count to 3 and leaves the
// elements beyond it alone. A later copy of 4 must never take the source's array.
TYPED_TEST(MFListTest, CopyReusesALongEnoughArrayAndGrowsAShortOne) {
    using Ops = TypeParam;
    auto* dst = this->filled(5, 100);
    auto* three = this->filled(3);
    auto* arrayBefore = dst->array;

    EXPECT_EQ(Ops::copy(dst, three), 0);
    EXPECT_EQ(dst->array, arrayBefore);
    this->expectSamples(dst, 3);
    // The two elements beyond the count stay where they were.
    EXPECT_TRUE(sameBytes(dst->array[3], sampleElement<typename TestFixture::Element>(103)));

    auto* four = this->filled(4, 50);
    EXPECT_EQ(Ops::copy(dst, four), 0);
    this->expectSamples(dst, 4, 50);
    EXPECT_NE(dst->array, four->array);
    EXPECT_EQ(this->capture.text(), "");
}

TYPED_TEST(MFListTest, CopyFromAnEmptySourceWarnsAndLeavesTheDestination) {
    using Ops = TypeParam;
    using List = typename Ops::List;
    auto* dst = this->filled(2);
    const std::string warning =
        std::string("KrWarning: krGFcopy") + Ops::name + ": source " + Ops::name + " nothing.\n";
    // Empty: no elements counted, or no array.
    for (const List& src : {List{0, nullptr}, List{-1, nullptr}, List{3, nullptr}}) {
        EXPECT_EQ(Ops::copy(dst, &src), 0);
        this->expectSamples(dst, 2);
        EXPECT_EQ(this->capture.take(), warning);
    }
}

// A new copy of an empty list is empty, has a null array and is silent. A copy of a filled list
// gets an array of its own.
TYPED_TEST(MFListTest, NewCopiesOwnTheirArrays) {
    using Ops = TypeParam;
    using List = typename Ops::List;
    const List empty{};
    List* copy = Ops::newCopy(&empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 0);
    EXPECT_EQ(copy->array, nullptr);
    this->made.push_back(copy);
    EXPECT_EQ(this->capture.text(), "");

    auto* src = this->filled(3);
    copy = Ops::newCopy(src);
    ASSERT_NE(copy, nullptr);
    this->made.push_back(copy);
    EXPECT_NE(copy->array, src->array);
    this->expectSamples(copy, 3);
}

// After the struct assignment dst points at src's array, yet the copy must give dst its own array.
// Copying a list onto itself keeps its samples.
TYPED_TEST(MFListTest, CopyIntoARecordCopiedByValueGivesItAnArrayOfItsOwn) {
    using Ops = TypeParam;
    using List = typename Ops::List;
    auto* src = this->filled(3);
    List* dst = Ops::make(0);
    this->made.push_back(dst);
    *dst = *src;
    EXPECT_EQ(Ops::copy(dst, src), 0);
    EXPECT_NE(dst->array, src->array);
    this->expectSamples(dst, 3);
    // Copying a list onto itself changes nothing.
    EXPECT_EQ(Ops::copy(src, src), 0);
    this->expectSamples(src, 3);
}

// Leaves without texture coordinates share one read-only array of default
// points; nothing that clears, copies or fills such a list may free or write it.
TEST(MFVec2fDefaultPoints, ListsShareThemAndCopiesIntoThemGetArraysOfTheirOwn) {
    KrMFVec2f corners{};
    // Sharing points a list into the default array without allocating: a count of 4 gives the four
    // corners in order, a count of 1 the first, and both lists point at the same array.
    krGFshareDefaultMFVec2f(&corners, 4);
    ASSERT_EQ(corners.count, 4);
    const KrSFVec2f expected[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners.array[i].x, expected[i].x);
        EXPECT_EQ(corners.array[i].y, expected[i].y);
    }
    KrMFVec2f origin{};
    krGFinitMFVec2f(&origin, 3); // what a list held is released first
    krGFshareDefaultMFVec2f(&origin, 1);
    ASSERT_EQ(origin.count, 1);
    EXPECT_EQ(origin.array, corners.array);

    // A copy into a sharing list, even one long enough, writes elsewhere.
    KrMFVec2f given{};
    krGFinitMFVec2f(&given, 1);
    given.array[0] = {0.5, 0.25};
    // corners shares the default array, so even though one element would fit, the copy gives it a
    // new array; origin, still sharing, keeps reading 0.
    ASSERT_EQ(krGFcopyMFVec2f(&corners, &given), 0);
    EXPECT_NE(corners.array, origin.array);
    EXPECT_EQ(corners.array[0].x, 0.5);
    EXPECT_EQ(origin.array[0].x, 0);
    // A copy of a sharing list owns its copy.
    ASSERT_EQ(krGFcopyMFVec2f(&given, &origin), 0);
    EXPECT_NE(given.array, origin.array);
    KrMFVec2f* fresh = krGFnewCopyMFVec2f(&origin);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->array, origin.array);

    krGFdeleteMFVec2f(fresh);
    krGFclearMFVec2f(&given);
    krGFclearMFVec2f(&corners);
    krGFclearMFVec2f(&origin); // frees nothing: AddressSanitizer would say so
    EXPECT_EQ(origin.count, 0);
    EXPECT_EQ(origin.array, nullptr);
    // Sharing again afterwards still yields zeros, so no write or free reached the shared array.
    KrMFVec2f again{};
    krGFshareDefaultMFVec2f(&again, 1);
    EXPECT_EQ(again.array[0].x, 0);
    EXPECT_EQ(again.array[0].y, 0);
    krGFclearMFVec2f(&again);
}

// Null list pointers stop the process on the assertion text EXPECT_DEATH matches, instead of
// producing a warning.
TEST(MFListsDeathTest, CopiesRefuseNullArguments) {
    KrMFFloat list{};
    EXPECT_DEATH(krGFcopyMFFloat(nullptr, &list), "pDst != NULL && pSrc != NULL");
    EXPECT_DEATH(krGFcopyMFFloat(&list, nullptr), "pDst != NULL && pSrc != NULL");
    EXPECT_DEATH(krGFnewCopyMFVec3f(nullptr), "pSrc != NULL");
    KrMFString strings{};
    EXPECT_DEATH(krGFcopyMFString(nullptr, &strings), "pDst != NULL && pSrc != NULL");
    EXPECT_DEATH(krGFnewCopyMFString(nullptr), "pSrc != NULL");
    EXPECT_DEATH(krGFinitMFString(nullptr, 1), "p != NULL");
}

// --- String lists ------------------------------------------------------------

class MFStringTest : public ::testing::Test {
  protected:
    void SetUp() override { krResetFlags(); }
    // Clears both lists so every text a test added is freed.
    void TearDown() override {
        krGFclearMFString(&list);
        krGFclearMFString(&other);
    }

    // Passes a fresh krStrdup copy because the list keeps the pointer it is given; null goes in as
    // a null entry.
    void add(KrMFString* to, const char* text) {
        ASSERT_EQ(krGFaddMFString(to, text ? krStrdup(text) : nullptr), 0);
    }

    // Uses "(null)" for null entries so lists compare as string vectors.
    static std::vector<std::string> texts(const KrMFString& strings) {
        std::vector<std::string> result;
        for (int32_t i = 0; i < strings.count; ++i)
            result.push_back(strings.array[i] ? strings.array[i] : "(null)");
        return result;
    }

    KrMFString list{};
    KrMFString other{};
    KrDiagnosticCapture capture;
};

// The list stores the exact pointer it was given, not a copy.
TEST_F(MFStringTest, AddTakesTheTextItselfAtTheEnd) {
    char* first = krStrdup("a.wrl");
    ASSERT_EQ(krGFaddMFString(&list, first), 0);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.array[0], first);
    add(&list, "b.wrl");
    add(&list, nullptr);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"a.wrl", "b.wrl", "(null)"}));
}

// init makes every entry null. clear frees every non-null text, here the one set in the middle,
// and leaves the list empty.
TEST_F(MFStringTest, InitGivesNullTextsAndClearFreesWhateverIsThere) {
    ASSERT_EQ(krGFinitMFString(&list, 3), 0);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"(null)", "(null)", "(null)"}));
    list.array[1] = krStrdup("middle");
    krGFclearMFString(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.array, nullptr);

    EXPECT_EQ(krGFinitMFString(&list, 0), 0);
    EXPECT_EQ(list.array, nullptr);
    krGFclearMFString(nullptr);
    krGFdeleteMFString(nullptr);
    krGFdeleteMFString(krGFnewMFString(2));
    EXPECT_EQ(capture.text(), "");
}

// Each text is duplicated into a new pointer and null entries stay null. other's old text is
// released before it is replaced.
TEST_F(MFStringTest, CopyDuplicatesEveryTextAndReleasesWhatItReplaces) {
    add(&list, "one");
    add(&list, nullptr);
    add(&list, "three");
    add(&other, "old");
    ASSERT_EQ(krGFcopyMFString(&other, &list), 0);
    EXPECT_EQ(texts(other), texts(list));
    EXPECT_NE(other.array[0], list.array[0]);
    EXPECT_EQ(other.array[1], nullptr);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(MFStringTest, CopyFromAnEmptySourceWarnsAndLeavesTheDestination) {
    add(&other, "kept");
    EXPECT_EQ(krGFcopyMFString(&other, &list), 0);
    EXPECT_EQ(texts(other), std::vector<std::string>{"kept"});
    EXPECT_EQ(capture.text(), "KrWarning: krGFcopyMFString: source MFString nothing.\n");
}

// After the struct assignment both records share one array. The copy must give other a new array
// without freeing the texts list still holds, and a self-copy changes nothing.
TEST_F(MFStringTest, CopyIntoARecordCopiedByValueLeavesTheSourceIntact) {
    add(&list, "shared");
    other = list;
    ASSERT_EQ(krGFcopyMFString(&other, &list), 0);
    EXPECT_NE(other.array, list.array);
    EXPECT_EQ(texts(list), std::vector<std::string>{"shared"});
    EXPECT_EQ(texts(other), std::vector<std::string>{"shared"});
    EXPECT_EQ(krGFcopyMFString(&list, &list), 0);
    EXPECT_EQ(texts(list), std::vector<std::string>{"shared"});
}

// A new copy of the fixed-element lists is silent when the source is empty, but the string list's
// warns under the copy function's name. It still returns an empty list.
TEST_F(MFStringTest, NewCopyOfAnEmptyListWarnsUnlikeTheOtherLists) {
    KrMFString* copy = krGFnewCopyMFString(&list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 0);
    krGFdeleteMFString(copy);
    EXPECT_EQ(capture.take(), "KrWarning: krGFcopyMFString: source MFString nothing.\n");

    add(&list, "x");
    add(&list, "y");
    copy = krGFnewCopyMFString(&list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(texts(*copy), texts(list));
    krGFdeleteMFString(copy);
}

// --- Values of any type ------------------------------------------------------

class VRMLFieldTest : public ::testing::Test {
  protected:
    void SetUp() override { krResetFlags(); }
    KrDiagnosticCapture capture;
};

// Warning for a type that has no size, given by both new and new-copy.
const char kSizeWarning[] = "KrWarning: getVRMLFieldSize : invalid VRML field type.\n";

// Types from -1 to 25 are tried. SFNode and SFString get their own refusal. Anything below 1 or
// past krGEsfMatrix gets the size warning. Every other type yields a block that deletes again
// without a report.
TEST_F(VRMLFieldTest, NewBlocksAreZeroValuesOfHeldTypesOnly) {
    for (int type = -1; type <= 25; ++type) {
        SCOPED_TRACE(type);
        KrVRMLField* value = krGFnewKrVRMLField(type);
        const std::string reports = capture.take();
        if (type == krGEsfNode || type == krGEsfString) {
            EXPECT_EQ(value, nullptr);
            EXPECT_EQ(reports,
                      "KrWarning: krGFnewKrVRMLField : SFNode and SFString are not supported.\n");
        } else if (type < 1 || type > krGEsfMatrix) {
            EXPECT_EQ(value, nullptr);
            EXPECT_EQ(reports, kSizeWarning);
        } else {
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(reports, "");
            EXPECT_EQ(krGFdeleteKrVRMLField(type, value), 0);
        }
    }
}

// Clearing resets plain values to zero and releases what the value owns: image pixels, string
// texts and the float array. Type 0 leaves the value untouched.
TEST_F(VRMLFieldTest, ClearGivesTheZeroValueAndFreesWhatTheValueOwns) {
    KrVRMLField value{};
    value.sfRotation = {0, 0, 1, 3.14};
    EXPECT_EQ(krGFclearKrVRMLField(krGEsfRotation, &value), 0);
    EXPECT_EQ(value.sfRotation.z, 0.0);
    EXPECT_EQ(value.sfRotation.angle, 0.0);

    value.sfMatrix.m[0][0] = 1.0;
    value.sfMatrix.m[3][3] = 1.0;
    EXPECT_EQ(krGFclearKrVRMLField(krGEsfMatrix, &value), 0);
    EXPECT_EQ(value.sfMatrix.m[3][3], 0.0);

    value = {};
    value.sfImage = {1, 1, 1, static_cast<uint32_t*>(krMalloc(sizeof(uint32_t)))};
    EXPECT_EQ(krGFclearKrVRMLField(krGEsfImage, &value), 0);
    EXPECT_EQ(value.sfImage.pixels, nullptr);
    EXPECT_EQ(value.sfImage.width, 0);

    value = {};
    ASSERT_EQ(krGFaddMFString(&value.mfString, krStrdup("text")), 0);
    EXPECT_EQ(krGFclearKrVRMLField(krGEmfString, &value), 0);
    EXPECT_EQ(value.mfString.count, 0);

    value = {};
    ASSERT_EQ(krGFinitMFFloat(&value.mfFloat, 4), 0);
    EXPECT_EQ(krGFclearKrVRMLField(krGEmfFloat, &value), 0);
    EXPECT_EQ(value.mfFloat.array, nullptr);

    // Type 0 holds nothing to reset.
    value.sfInt32 = 42;
    EXPECT_EQ(krGFclearKrVRMLField(krGEnoFieldType, &value), 0);
    EXPECT_EQ(value.sfInt32, 42);
    EXPECT_EQ(capture.text(), "");
}

struct RefusalCase {
    const char* what;
    std::function<int()> call;
    int result;
    const char* report;
};

// Each row names a refusal, its return and its exact warning. Copies of SFBitMask or no type
// return 0 unlike the rest, and after every row value still reads 0.
TEST_F(VRMLFieldTest, RefusalsAndTheirTexts) {
    KrVRMLField value{};
    KrVRMLField other{};
    const char* notSupported = " : SFNode and SFString are not supported.\n";
    const std::string newNotSupported = std::string("KrWarning: krGFnewKrVRMLField") + notSupported;
    const std::string unsupportedType = "KrWarning: clearKrMwEventValue : unsupported data type.\n";
    const std::string notCopied =
        "KrWarning: krGFclearKrMwScriptField : non supported field type.\n";
    const RefusalCase cases[] = {
        {"init SFNode", [&] { return krGFinitKrVRMLField(krGEsfNode, &value); }, -1,
         "KrWarning: krGFinitKrVRMLField : SFNode and SFString are not supported.\n"},
        {"init null", [&] { return krGFinitKrVRMLField(krGEsfBool, nullptr); }, -1,
         "KrWarning: krGFinitKrVRMLField: null args.\n"},
        {"clear SFString", [&] { return krGFclearKrVRMLField(krGEsfString, &value); }, -1,
         "KrWarning: krGFclearKrVRMLField : SFNode and SFString are not supported.\n"},
        {"clear null", [&] { return krGFclearKrVRMLField(krGEsfBool, nullptr); }, -1,
         "KrWarning: krGFclearKrVRMLField : null args.\n"},
        {"clear SFBitMask", [&] { return krGFclearKrVRMLField(krGEsfBitMask, &value); }, -1,
         unsupportedType.c_str()},
        {"clear negative type", [&] { return krGFclearKrVRMLField(-1, &value); }, -1,
         unsupportedType.c_str()},
        {"delete SFString", [&] { return krGFdeleteKrVRMLField(krGEsfString, &value); }, -1,
         newNotSupported.c_str()},
        {"delete SFBitMask", [&] { return krGFdeleteKrVRMLField(krGEsfBitMask, &value); }, -1,
         unsupportedType.c_str()},
        {"copy SFNode", [&] { return krGFcopyKrVRMLField(krGEsfNode, &value, &other); }, -1,
         "KrWarning: krGFcopyKrVRMLField : SFNode and SFString are not supported.\n"},
        {"copy null", [&] { return krGFcopyKrVRMLField(krGEsfBool, &value, nullptr); }, -1,
         "KrWarning: krGFcopyKrVRMLField: null args.\n"},
        {"copy SFBitMask", [&] { return krGFcopyKrVRMLField(krGEsfBitMask, &value, &other); }, 0,
         notCopied.c_str()},
        {"copy no type", [&] { return krGFcopyKrVRMLField(krGEnoFieldType, &value, &other); }, 0,
         notCopied.c_str()},
    };
    // other holds 7, so a refused copy that wrote it into value would fail the check below.
    other.sfInt32 = 7;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(capture.take(), c.report);
        EXPECT_EQ(value.sfInt32, 0);
    }
}

// A new copy refuses SFString and null under its own name, and a type with no size with the size
// warning.
TEST_F(VRMLFieldTest, NewCopyRefusals) {
    KrVRMLField value{};
    EXPECT_EQ(krGFnewCopyKrVRMLField(krGEsfString, &value), nullptr);
    EXPECT_EQ(capture.take(),
              "KrWarning: krGFnewCopyKrVRMLField : SFNode and SFString are not supported.\n");
    EXPECT_EQ(krGFnewCopyKrVRMLField(krGEsfBool, nullptr), nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: krGFnewCopyKrVRMLField: null args.\n");
    EXPECT_EQ(krGFnewCopyKrVRMLField(krGEsfBitMask, &value), nullptr);
    EXPECT_EQ(capture.take(), kSizeWarning);
}

// The source is passed as the bare list or value. The new value owns its own array, texts or
// pixels instead of pointing at the source's.
TEST_F(VRMLFieldTest, CopiesAreDeep) {
    KrMFBool bools{};
    ASSERT_EQ(krGFinitMFBool(&bools, 3), 0);
    bools.array[0] = 1;
    bools.array[2] = 1;
    KrVRMLField* copy = krGFnewCopyKrVRMLField(krGEmfBool, &bools);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->mfBool.array, bools.array);
    EXPECT_EQ(copy->mfBool.count, 3);
    EXPECT_EQ(copy->mfBool.array[2], 1);
    EXPECT_EQ(krGFdeleteKrVRMLField(krGEmfBool, copy), 0);
    krGFclearMFBool(&bools);

    KrMFString strings{};
    ASSERT_EQ(krGFaddMFString(&strings, krStrdup("url")), 0);
    copy = krGFnewCopyKrVRMLField(krGEmfString, &strings);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->mfString.array[0], strings.array[0]);
    EXPECT_STREQ(copy->mfString.array[0], "url");
    EXPECT_EQ(krGFdeleteKrVRMLField(krGEmfString, copy), 0);
    krGFclearMFString(&strings);

    uint32_t pixels[2] = {1, 2};
    const KrSFImage image{2, 1, 1, pixels};
    copy = krGFnewCopyKrVRMLField(krGEsfImage, &image);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->sfImage.pixels, pixels);
    EXPECT_EQ(copy->sfImage.pixels[1], 2u);
    EXPECT_EQ(krGFdeleteKrVRMLField(krGEsfImage, copy), 0);

    const KrSFRotation rotation{0, 1, 0, 0.5};
    KrVRMLField value{};
    EXPECT_EQ(krGFcopyKrVRMLField(krGEsfRotation, &value, &rotation), 0);
    EXPECT_EQ(value.sfRotation.y, 1.0);
    EXPECT_EQ(value.sfRotation.angle, 0.5);
    EXPECT_EQ(capture.text(), "");
}

// Copying an empty list through the any-type function warns under krGFcopyMFVec3f's name, and the
// destination keeps its 2 elements.
TEST_F(VRMLFieldTest, CopyOfAnEmptyListWarnsAndKeepsTheDestination) {
    KrVRMLField dst{};
    ASSERT_EQ(krGFinitMFVec3f(&dst.mfVec3f, 2), 0);
    const KrMFVec3f empty{};
    EXPECT_EQ(krGFcopyKrVRMLField(krGEmfVec3f, &dst, &empty), 0);
    EXPECT_EQ(dst.mfVec3f.count, 2);
    EXPECT_EQ(capture.text(), "KrWarning: krGFcopyMFVec3f: source MFVec3f nothing.\n");
    krGFclearMFVec3f(&dst.mfVec3f);
}

} // namespace
