/*
 * Tests the SF value helpers: the array allocators for each fixed-size record kind, the init
 * setters, enum words interned through the global word dictionary, and image copy, clear and
 * delete along with who owns the pixels. Each test starts from krResetFlags and reads the warnings
 * gathered by the fixture's KrDiagnosticCapture. Expected warning text is compared exactly, and an
 * empty capture means the calls were silent. The enum tests put a fresh dictionary in place for
 * their duration, because krGFinitSFEnum resolves words through the global pWordDictionary
 * pointer.
 */
#include "base/sf_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/memory.h"

namespace {

// Resets the shared flags before each test; capture gathers every warning the test triggers.
// text() reads the whole record, while take() reads it and empties it, which lets a loop check
// each case on its own.
class SFValuesTest : public ::testing::Test {
  protected:
    void SetUp() override { krResetFlags(); }
    KrDiagnosticCapture capture;
};

// Hides one record kind's new/delete pair behind void* so a single loop can cover every kind;
// recordSize gives the byte count for the zero-fill comparison.
struct ArrayFamily {
    const char* name;
    std::function<void*(int)> make;
    std::function<void(void*)> release;
    std::size_t recordSize;
};

// Wraps the typed allocator and deleter pointers in lambdas that take and return void*, and
// captures sizeof(Record), so callers never name the record type.
template <typename Record>
ArrayFamily family(const char* name, Record* (*make)(int), void (*release)(Record*)) {
    return {name, [make](int n) -> void* { return make(n); },
            [release](void* array) { release(static_cast<Record*>(array)); }, sizeof(Record)};
}

// Built once on the first call, as a function-local static, and shared by every later loop over
// it.
const std::vector<ArrayFamily>& arrayFamilies() {
    static const std::vector<ArrayFamily> families = {
        family("SFBitMask", krGFnewSFBitMask, krGFdeleteSFBitMask),
        family("SFBool", krGFnewSFBool, krGFdeleteSFBool),
        family("SFColor", krGFnewSFColor, krGFdeleteSFColor),
        family("SFFloat", krGFnewSFFloat, krGFdeleteSFFloat),
        family("SFInt32", krGFnewSFInt32, krGFdeleteSFInt32),
        family("SFRotation", krGFnewSFRotation, krGFdeleteSFRotation),
        family("SFTime", krGFnewSFTime, krGFdeleteSFTime),
        family("SFVec2f", krGFnewSFVec2f, krGFdeleteSFVec2f),
        family("SFVec3f", krGFnewSFVec3f, krGFdeleteSFVec3f),
        family("SFEnum", krGFnewSFEnum, krGFdeleteSFEnum),
        family("SFMatrix", krGFnewSFMatrix, krGFdeleteSFMatrix),
        family("SFNode", krGFnewSFNode, krGFdeleteSFNode),
    };
    return families;
}

// For every kind, a count of zero or below returns null, three new records read as all-zero bytes,
// and delete accepts null; none of this may warn.
TEST_F(SFValuesTest, ArraysAreZeroFilledAndEmptyCountsGiveNullQuietly) {
    for (const ArrayFamily& f : arrayFamilies()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.make(0), nullptr);
        EXPECT_EQ(f.make(-3), nullptr);

        void* array = f.make(3);
        ASSERT_NE(array, nullptr);
        // The comparison is byte for byte over 3 * recordSize, so padding bytes count too, not
        // just the fields. For three SFColor records that is 3 * sizeof(KrSFColor) bytes.
        const std::vector<unsigned char> zeros(3 * f.recordSize, 0);
        EXPECT_EQ(std::memcmp(array, zeros.data(), zeros.size()), 0);
        f.release(array);
        // Deleting null must be a silent no-op; the empty-capture check after the loop covers it
        // for every kind.
        f.release(nullptr);
    }
    EXPECT_EQ(capture.text(), "");
}

// Image records are checked field by field rather than as bytes. Index 1 shows that records after
// the first are set up too.
TEST_F(SFValuesTest, ImageArraysAreEmptyImages) {
    KrSFImage* images = krGFnewSFImage(2);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images[1].width, 0);
    EXPECT_EQ(images[1].pixels, nullptr);
    krGFdeleteSFImage(images);
    EXPECT_EQ(krGFnewSFImage(0), nullptr);
}

TEST_F(SFValuesTest, SettersStoreTheirValuesUnchanged) {
    KrSFColor color{};
    krGFinitSFColor(&color, 0.25, 0.5, 1.5);
    EXPECT_EQ(color.r, 0.25);
    EXPECT_EQ(color.g, 0.5);
    EXPECT_EQ(color.b, 1.5);

    // The axis is kept as given, not normalised.
    KrSFRotation rotation{};
    krGFinitSFRotation(&rotation, 0.0, 2.0, 0.0, -1.0);
    EXPECT_EQ(rotation.y, 2.0);
    EXPECT_EQ(rotation.angle, -1.0);

    KrSFVec2f vec2{};
    krGFinitSFVec2f(&vec2, -1.0, 3.0);
    EXPECT_EQ(vec2.x, -1.0);
    EXPECT_EQ(vec2.y, 3.0);

    KrSFVec3f vec3{};
    krGFinitSFVec3f(&vec3, 1.0, 2.0, 3.0);
    EXPECT_EQ(vec3.z, 3.0);

    // Every init setter must accept a null target without warning, for each record kind, including
    // the image and enum setters.
    krGFinitSFColor(nullptr, 1, 1, 1);
    krGFinitSFRotation(nullptr, 1, 1, 1, 1);
    krGFinitSFVec2f(nullptr, 1, 1);
    krGFinitSFVec3f(nullptr, 1, 1, 1);
    krGFinitSFMatrix(nullptr);
    krGFinitSFImage(nullptr, 1, 1, 1, nullptr);
    krGFinitSFEnum(nullptr, "word");
    EXPECT_EQ(capture.text(), "");
}

TEST_F(SFValuesTest, MatrixInitIsTheZeroMatrixNotTheIdentity) {
    KrSFMatrix matrix;
    // Non-zero bytes are written first, so that any entry the init skipped would fail the 0.0
    // comparison instead of passing by chance.
    std::memset(&matrix, 0xff, sizeof matrix);
    krGFinitSFMatrix(&matrix);
    for (const auto& row : matrix.m)
        for (double value : row)
            EXPECT_EQ(value, 0.0);
}

// Gives each enum test an empty dictionary of its own and restores the previous global in
// TearDown, so interned words never carry over between tests.
class SFEnumTest : public SFValuesTest {
  protected:
    void SetUp() override {
        SFValuesTest::SetUp();
        saved = pGlobalWordDictionary;
        pGlobalWordDictionary = krGFnewKrDictionary(0);
    }
    void TearDown() override {
        krGFdeleteKrDictionary(pGlobalWordDictionary);
        pGlobalWordDictionary = saved;
    }
    KrDictionary* saved = nullptr;
};

// Interning: the same text from two different buffers must yield the same record pointer,
// different text must yield another pointer, and null text sets the value to null.
TEST_F(SFEnumTest, EqualWordsGiveEqualPointers) {
    KrSFEnum first = nullptr;
    KrSFEnum second = nullptr;
    const std::string word = "BOTH";
    const std::string sameWord = word; // another buffer, the same text
    krGFinitSFEnum(&first, word.c_str());
    krGFinitSFEnum(&second, sameWord.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first->word, "BOTH");

    krGFinitSFEnum(&second, "SIDES");
    EXPECT_NE(first, second);
    krGFinitSFEnum(&second, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(SFEnumTest, WithoutADictionaryTheValueBecomesNullWithAWarning) {
    KrSFEnum value = nullptr;
    krGFinitSFEnum(&value, "BOTH");
    ASSERT_NE(value, nullptr);
    // The dictionary is taken out for exactly one call and put back before any expectation. That
    // way TearDown still deletes the test's own dictionary even if a check fails.
    KrDictionary* dictionary = std::exchange(pGlobalWordDictionary, nullptr);
    krGFinitSFEnum(&value, "BOTH");
    pGlobalWordDictionary = dictionary;
    EXPECT_EQ(value, nullptr);
    // Two warnings in order: registration refuses the null dictionary, then init reports the
    // failure and leaves the value null.
    EXPECT_EQ(capture.text(), "KrWarning: krGFregisterGlobalWord : null args.\n"
                              "KrWarning: krGFinitSFEnum : fail to register enum word.\n");
}

uint32_t* newPixels(std::initializer_list<uint32_t> words) {
    // Allocated with krMalloc so that the library's image clear and delete can free the block; the
    // caller hands it over to an image.
    auto* pixels = static_cast<uint32_t*>(krMalloc(words.size() * sizeof(uint32_t)));
    std::copy(words.begin(), words.end(), pixels);
    return pixels;
}

// copiedWidth and copiedHeight are what the copy keeps: a non-positive size becomes 0 while the
// other dimension stays as given, so -1 x 5 becomes 0 x 5. reports holds the exact warning text
// expected.
struct ImageCopyCase {
    const char* what;
    int32_t width, height, components;
    bool sourceHasPixels;
    int32_t copiedWidth, copiedHeight;
    const char* reports;
};

TEST_F(SFValuesTest, ImageCopiesKeepOnlyPositiveSizesAndWidthTimesHeightWords) {
    const ImageCopyCase cases[] = {
        {"2 x 3 of 1 component", 2, 3, 1, true, 2, 3, ""},
        {"2 x 3 of 4 components", 2, 3, 4, true, 2, 3, ""},
        {"negative width", -1, 5, 3, false, 0, 5, ""},
        {"zero height", 4, 0, 1, false, 4, 0, ""},
        {"empty", 0, 0, 0, false, 0, 0, ""},
        {"size without pixels", 1, 2, 1, false, 1, 2, "KrWarning: krMemcpy: Invalid argument.\n"},
    };
    for (const ImageCopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The source buffer is sized from the copied dimensions: 2 x 3 gives six words, and 0 x 5
        // gives none. Each word is 0xA0000000 + i, so every destination word can be matched to its
        // index.
        const int32_t count = c.copiedWidth * c.copiedHeight;
        std::vector<uint32_t> words(count > 0 ? count : 0);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = 0xA0000000u + static_cast<uint32_t>(i);
        KrSFImage src{c.width, c.height, c.components, c.sourceHasPixels ? words.data() : nullptr};
        KrSFImage dst{};

        EXPECT_EQ(krGFcopySFImage(&dst, &src), 0);
        EXPECT_EQ(dst.width, c.copiedWidth);
        EXPECT_EQ(dst.height, c.copiedHeight);
        EXPECT_EQ(dst.components, c.components);
        // Components never multiply the count, so 2 x 3 of 4 components still copies six words. In
        // the "size without pixels" case, 1 x 2 still yields two words, left at zero, and krMemcpy
        // warns.
        if (count < 1) {
            EXPECT_EQ(dst.pixels, nullptr);
        } else {
            ASSERT_NE(dst.pixels, nullptr);
            EXPECT_NE(dst.pixels, src.pixels);
            for (int32_t i = 0; i < count; ++i)
                EXPECT_EQ(dst.pixels[i], c.sourceHasPixels ? words[i] : 0u) << i;
        }
        // take() empties the capture, so each case sees only its own warnings.
        EXPECT_EQ(capture.take(), c.reports);
        krGFclearSFImage(&dst);
        EXPECT_EQ(dst.width, 0);
        EXPECT_EQ(dst.pixels, nullptr);
    }
}

// dst already owns a four-word block; the copy replaces it with a two-word block holding 7 and 8.
TEST_F(SFValuesTest, ImageCopyReleasesThePixelsItReplaces) {
    KrSFImage src{1, 2, 1, newPixels({7, 8})};
    KrSFImage dst{2, 2, 1, newPixels({1, 2, 3, 4})};
    EXPECT_EQ(krGFcopySFImage(&dst, &src), 0);
    EXPECT_EQ(dst.width, 1);
    EXPECT_EQ(dst.pixels[1], 8u);
    krGFclearSFImage(&dst);
    krGFclearSFImage(&src);
}

// dst starts as a bitwise copy that shares src's pixel block. The copy must still read src's words
// intact and give dst a block of its own. Copying src onto itself must also leave its pixels
// readable.
TEST_F(SFValuesTest, ImageCopyAfterACopyByValueLeavesTheSourceIntact) {
    KrSFImage src{1, 2, 1, newPixels({7, 8})};
    KrSFImage dst = src;
    EXPECT_EQ(krGFcopySFImage(&dst, &src), 0);
    EXPECT_NE(dst.pixels, src.pixels);
    EXPECT_EQ(src.pixels[0], 7u);
    EXPECT_EQ(dst.pixels[0], 7u);
    EXPECT_EQ(krGFcopySFImage(&src, &src), 0);
    EXPECT_EQ(src.pixels[1], 8u);
    krGFclearSFImage(&dst);
    krGFclearSFImage(&src);
}

TEST_F(SFValuesTest, ImageInitTakesThePixelsOverAndDeleteFreesThem) {
    KrSFImage* image = krGFnewSFImage(1);
    // Init takes over the pixel block without copying it, so deleting the image array frees it.
    // Delete and clear both accept null.
    krGFinitSFImage(image, 2, 1, 3, newPixels({5, 6}));
    EXPECT_EQ(image->components, 3);
    EXPECT_EQ(image->pixels[1], 6u);
    krGFdeleteSFImage(image);
    krGFdeleteSFImage(nullptr);
    krGFclearSFImage(nullptr);
}

// Not on the fixture, so nothing is captured. Each null argument trips an assertion whose message
// holds the quoted condition, and EXPECT_DEATH runs each call in a child process.
TEST(SFValuesDeathTest, ImageCopyRefusesNullArguments) {
    KrSFImage image{};
    EXPECT_DEATH(krGFcopySFImage(nullptr, &image), "pDst != NULL && pSrc != NULL");
    EXPECT_DEATH(krGFcopySFImage(&image, nullptr), "pDst != NULL && pSrc != NULL");
}

} // namespace
