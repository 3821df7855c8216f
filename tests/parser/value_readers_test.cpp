/*
 * Tests how the value readers parse every field data type, using a VRML 1.0 Cube whose node reader
 * is swapped for kValueReader while each ValueTest runs. That reader looks field names up in
 * kValueFields and passes each finished value to setValueField. setValueField refuses any field
 * whose name starts with "bad" and hands every other value to reader_test::setStandIn, which
 * records it for sets(). ReadsValue compares the recorded "field=value" texts with the expected
 * ones. RefusesValue checks the read's result code and a report text. The last tests call the
 * SFNode value functions and the pixel-to-byte conversion directly.
 */
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "reader_fixture.h"
#include "value_readers.h"

namespace {

using reader_test::ReaderTest;

// kV1 heads every text readCube builds, and kV2 is used only by NullChildrenGiveEmptyList.
constexpr const char* kV1 = "#VRML V1.0 ascii\n";
constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// One field of every data type; a field whose name starts with "bad" is
// refused by the set slot, so the reader must take back what it handed over.
constexpr VpFieldInfo kValueFields[] = {
    {0, krGEsfBool, krGEfieldUserDefined, "on"},
    {0, krGEmfBool, krGEfieldUserDefined, "flags"},
    {0, krGEsfColor, krGEfieldUserDefined, "diffuseColor"},
    {0, krGEmfColor, krGEfieldUserDefined, "colors"},
    {0, krGEsfFloat, krGEfieldUserDefined, "size"},
    {0, krGEmfFloat, krGEfieldUserDefined, "heights"},
    {0, krGEsfInt32, krGEfieldUserDefined, "count"},
    {0, krGEmfInt32, krGEfieldUserDefined, "coordIndex"},
    {0, krGEsfNode, krGEfieldUserDefined, "appearance"},
    {0, krGEmfNode, krGEfieldUserDefined, "kids"},
    {0, krGEsfRotation, krGEfieldUserDefined, "rotation"},
    {0, krGEmfRotation, krGEfieldUserDefined, "rotations"},
    {0, krGEsfString, krGEfieldUserDefined, "string"},
    {0, krGEmfString, krGEfieldUserDefined, "strings"},
    {0, krGEsfTime, krGEfieldUserDefined, "time"},
    {0, krGEmfTime, krGEfieldUserDefined, "times"},
    {0, krGEsfVec2f, krGEfieldUserDefined, "vec2"},
    {0, krGEmfVec2f, krGEfieldUserDefined, "vecs2"},
    {0, krGEsfVec3f, krGEfieldUserDefined, "vec3"},
    {0, krGEmfVec3f, krGEfieldUserDefined, "point"},
    {0, krGEsfImage, krGEfieldUserDefined, "image"},
    {0, krGEsfEnum, krGEfieldUserDefined, "style"},
    {0, krGEsfMatrix, krGEfieldUserDefined, "matrix"},
    {0, krGEsfBitMask, krGEfieldUserDefined, "parts"},
    {0, krGEmfVec3f, krGEfieldUserDefined, "badpoint"},
    {0, krGEmfString, krGEfieldUserDefined, "badstrings"},
    {0, krGEsfString, krGEfieldUserDefined, "badstring"},
    {0, krGEsfImage, krGEfieldUserDefined, "badimage"},
    {0, krGEmfNode, krGEfieldUserDefined, "badkids"},
    {0, 0, 0, ""},
};

// Field-name lookup for the swapped-in Cube reader goes through kValueFields, so the names listed
// in that table are the fields these tests can write.
int searchValueFields(VpFieldList* field) {
    return krPFsearchFieldInfo(kValueFields, field);
}

// Refusing here, after the value is fully read, makes the reader own a finished value it must give
// back, whatever the type: a list of points, strings, an image or nodes.
int setValueField(VpNodeList* record, VpFieldList* field, void* value) {
    // Comparing only three characters makes "badpoint", "badstrings", "badstring", "badimage" and
    // "badkids" all match.
    if (std::strncmp(field->name, "bad", 3) == 0)
        return -1;
    return reader_test::setStandIn(record, field, value);
}

// Only the create, destroy, set and search slots are filled, and the other five are null.
constexpr VpNodeReader kValueReader = {reader_test::createStandIn,
                                       reader_test::destroyStandIn,
                                       setValueField,
                                       searchValueFields,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};

class ValueTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        // Cube is given kValueReader for this test only; TearDown passes nullptr for Cube after
        // the base teardown.
        krPFreplaceNodeReader(krGECube, &kValueReader);
    }
    void TearDown() override {
        ReaderTest::TearDown();
        krPFreplaceNodeReader(krGECube, nullptr);
    }

    // Reads one VRML 1.0 Cube with the given fields.
    int readCube(const std::string& fields) {
        return read(std::string(kV1) + "Cube { " + fields + " }\n");
    }
};

// name also becomes the test's name through the lambda at instantiation. sets holds, in order, one
// expected "field=value" text per field occurrence handed to the set slot.
struct ValueCase {
    const char* name;
    std::string fields;
    std::vector<std::string> sets;
};

// gtest prints a parameter through this overload, so a failure shows the case name instead of tens
// of thousands of numbers.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadsValue : public ValueTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ReadsValue, HandsTheValueToTheSetSlot) {
    ASSERT_EQ(readCube(GetParam().fields), 0) << reports;
    // Checking for an empty list first keeps records()[0] from reading past the end of the vector.
    // That first record is the Cube itself.
    ASSERT_FALSE(records().empty());
    EXPECT_EQ(sets(records()[0]), GetParam().sets);
}

// Values cycle through -1..5 as i%7-1, with a comma after every index where i%3 is 0. For count 4
// this gives "coordIndex [ -1, 0 1 2, ]", so commas are scattered at irregular spots through the
// list.
std::string manyIntegers(int count) {
    std::string text = "coordIndex [";
    for (int i = 0; i < count; ++i)
        text.append(" ").append(std::to_string(i % 7 - 1)).append(i % 3 == 0 ? "," : "");
    return text + " ]";
}

// Gives the same values separated by spaces with no commas. For count 4 this gives "coordIndex=-1
// 0 1 2".
std::string manyIntegersExpected(int count) {
    std::string text = "coordIndex=";
    for (int i = 0; i < count; ++i)
        text.append(i > 0 ? " " : "").append(std::to_string(i % 7 - 1));
    return text;
}

// Points far more than a mesh's list reader collects in one piece: every
// part, the last one partly filled, must come out in order.
std::string manyPoints(const char* field, int count, bool closed = true) {
    // Each point is i, i%13 and -(i%5), with a trailing comma, so the point for i=0 reads "0 0
    // -0". With closed false the bracket is never closed, for the cut-input cases. For count 2
    // with closed false this gives "point [ 0 0 -0, 1 1 -1,".
    std::string text = std::string(field) + " [";
    for (int i = 0; i < count; ++i)
        text.append(" ")
            .append(std::to_string(i))
            .append(" ")
            .append(std::to_string(i % 13))
            .append(" -")
            .append(std::to_string(i % 5))
            .append(",");
    return closed ? text + " ]" : text;
}

// This mirrors manyPoints without the commas. Where i%5 is 0 the input reads "-0", and the
// expected text keeps the sign. For count 2 this gives "point=0 0 -0 1 1 -1". The prefix is always
// "point=", so it only matches the "point" field.
std::string manyPointsExpected(int count) {
    std::string text = "point=";
    for (int i = 0; i < count; ++i)
        text.append(i > 0 ? " " : "")
            .append(std::to_string(i))
            .append(" ")
            .append(std::to_string(i % 13))
            .append(" ")
            .append(i % 5 == 0 ? "-0" : std::string("-").append(std::to_string(i % 5)));
    return text;
}

// The set slot gets a value once per occurrence of a field, so "heights [ 1 2.5 -3e2 ] heights 7"
// gives two sets. Bit masks are summed: SIDES gives 2 and SIDES TOP gives 6, so TOP adds 4, and an
// unknown word adds 0. Hex pixels are read as unsigned: 0xFF00 is 65280 and 0xFFFFFFFF is
// 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadsValue,
    ::testing::Values(
        ValueCase{"BoolWords", "on TRUE on 1 on FALSE on 0", {"on=1", "on=1", "on=0", "on=0"}},
        ValueCase{"BoolList", "flags [ TRUE, 0 FALSE ] flags 1", {"flags=1 0 0", "flags=1"}},
        ValueCase{"Floats",
                  "size 2.5 heights [ 1 2.5 -3e2 ] heights 7",
                  {"size=2.5", "heights=1 2.5 -300", "heights=7"}},
        ValueCase{"ManyIntegersAreOneList", manyIntegers(1700), {manyIntegersExpected(1700)}},
        ValueCase{"VeryManyIntegersAreOneList",
                  manyIntegers(30000),
                  {manyIntegersExpected(30000)}},
        ValueCase{"VeryManyPointsAreOneList", manyPoints("point", 9000), {manyPointsExpected(9000)}},
        ValueCase{"LongListsInTurnKeepTheirOwnPoints",
                  manyPoints("point", 3000) + " point [ 7 8 9 ] " + manyPoints("point", 1500),
                  {manyPointsExpected(3000), "point=7 8 9", manyPointsExpected(1500)}},
        ValueCase{"EmptyBracketsGiveEmptyList", "coordIndex [ ]", {"coordIndex="}},
        ValueCase{"Rotations",
                  "rotation 0 1 0 1.5 rotations [ 1 0 0 3, 0 0 1 0 ]",
                  {"rotation=0 1 0 1.5", "rotations=1 0 0 3 0 0 1 0"}},
        ValueCase{"SingleValuesInBrackets",
                  "size [ 2.5 ] vec3 [ 1 2 3 ] parts [ ( SIDES TOP ) ]",
                  {"size=2.5", "vec3=1 2 3", "parts=6"}},
        ValueCase{"Times", "time 12.5 times [ 1, 2 ]", {"time=12.5", "times=1 2"}},
        ValueCase{"Vectors",
                  "vec2 1 2 vecs2 [ 1 2 3 4 ] vec3 1 2 3",
                  {"vec2=1 2", "vecs2=1 2 3 4", "vec3=1 2 3"}},
        ValueCase{"UnbracketedPointIsListOfOne", "point 1 2 3", {"point=1 2 3"}},
        ValueCase{"BareWordIsString", "string foo", {"string=foo"}},
        ValueCase{"QuotedStringKeepsEscapes", "string \"a\\\"b c\"", {"string=a\\\"b c"}},
        ValueCase{"StringListMixesForms", "strings [ \"a\" b , \"c\" ]", {"strings=a b c"}},
        ValueCase{"LongString",
                  "string \"" + std::string(3000, 'x') + "\"",
                  {"string=" + std::string(3000, 'x')}},
        ValueCase{"Enum", "style [ BOLD ]", {"style=BOLD"}},
        ValueCase{"Matrix",
                  "matrix 1 0 0 0 0 2 0 0 0 0 3 0 4 5 6 1",
                  {"matrix=1 0 0 0 0 2 0 0 0 0 3 0 4 5 6 1"}},
        ValueCase{"BitMaskList", "parts ( SIDES TOP )", {"parts=6"}},
        ValueCase{"BitMaskWord", "parts SIDES", {"parts=2"}},
        ValueCase{"UnknownBitMaskWordAddsNothing", "parts BOGUS", {"parts=0"}},
        ValueCase{"Image", "image 2 1 3 0xFF 0xFF00", {"image=2 1 3 255 65280"}},
        ValueCase{"HexPixelKeepsAllBits", "image 1 1 4 0xFFFFFFFF", {"image=1 1 4 4294967295"}},
        ValueCase{"EmptyImage", "image 0 0 0", {"image=0 0 0"}},
        // Commas that mean nothing are passed over by the lexer; the ones that
        // mean something must still be seen.
        ValueCase{"CommaIsAStringValue", "string , strings [ , ]", {"string=,", "strings="}},
        ValueCase{"CommasAroundWholeTuples",
                  "point [ , 1 2 3 ,, 4 5 6 , ]",
                  {"point=1 2 3 4 5 6"}},
        ValueCase{"CommasBeforeSingleValues",
                  "count , 5 size ,, 2.5 vec3 , 1 , 2 , 3 parts , SIDES",
                  {"count=5", "size=2.5", "vec3=1 2 3", "parts=2"}},
        ValueCase{"CommaAfterUnbracketedListEndsNothing",
                  "coordIndex , 5 , 6 heights , 1.5 ,",
                  {"coordIndex=5", "heights=1.5"}}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// result is the exact code read must return: -1 for a value the file spoils, or -5 when the pixel
// allocation report is expected. An empty report matches any output, because std::string::find("")
// returns 0.
struct FailureCase {
    const char* name;
    std::string fields;
    int result;
    const char* report; // a text the reports must hold
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

// This reuses ValueTest, so the bad-prefixed fields are refused by setValueField and the freeing
// of the handed-back value is exercised.
class RefusesValue : public ValueTest, public ::testing::WithParamInterface<FailureCase> {};

// Every failing value is given back in full: the sanitizer build finds
// anything left behind or freed twice.
TEST_P(RefusesValue, FailsWithoutLeavingAnythingBehind) {
    // Only the result and the report are checked here. Memory left behind or freed twice is caught
    // by the sanitizer build, not by an assertion.
    EXPECT_EQ(readCube(GetParam().fields), GetParam().result);
    EXPECT_NE(reports.find(GetParam().report), std::string::npos) << reports;
}

// Worked sizes for the image cases: 65536×65536 is 2^32, and 40000×40000×3 is 4.8e9, both past 32
// bits. 2147483647 cubed is past 64 bits. A negative width is also expected to fail with -5. By
// contrast, 2×555555555 fits in 32 bits, and that case expects -1 because the input runs out.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusesValue,
    ::testing::Values(FailureCase{"LowerCaseBool", "on true", -1, "Unknown 'true' bool type."},
                      FailureCase{"CutInsideList", "point [ 1 2 3, 4", -1, ""},
                      FailureCase{"CutInsideString", "strings [ \"a\" \"b", -1, ""},
                      FailureCase{"CutInsideImage", "image 2 2 1 1 2", -1, ""},
                      FailureCase{"ImageHeaderClaimsMoreThanTheInput", "image 2 555555555 1 1 2", -1, ""},
                      FailureCase{"NegativeImageSize", "image -1 2 3", -5,
                                  "cannot allocate memory for pixels of SFImage."},
                      FailureCase{"ImageSizeOverflows", "image 65536 65536 4 1", -5,
                                  "cannot allocate memory for pixels of SFImage."},
                      FailureCase{"ImageBytesOverflow", "image 40000 40000 3 1", -5,
                                  "cannot allocate memory for pixels of SFImage."},
                      FailureCase{"ImageBytesOverflow64Bits", "image 2147483647 2147483647 2147483647 1", -5,
                                  "cannot allocate memory for pixels of SFImage."},
                      FailureCase{"RefusedList", "badpoint [ 1 2 3 ]", -1, ""},
                      FailureCase{"RefusedLongList", manyPoints("badpoint", 5000), -1, ""},
                      FailureCase{"CutInsideLongList", manyPoints("point", 5000, false), -1, ""},
                      FailureCase{"WordAfterManyPoints",
                                  manyPoints("point", 5000, false) + " x ]", -1,
                                  "line 2:Invalid value 'point'"},
                      FailureCase{"RefusedStrings", "badstrings [ \"a\" b ]", -1, ""},
                      FailureCase{"RefusedString", "badstring \"a\"", -1, ""},
                      FailureCase{"RefusedImage", "badimage 1 1 1 7", -1, ""},
                      FailureCase{"RefusedNodes", "badkids [ Cube { } Cube { } ]", -1, ""},
                      // A value the file spoils is refused whole: what a
                      // reader passing over the bad part would keep is a
                      // value the file does not hold.
                      FailureCase{"WordInsideATuple", "diffuseColor 1 0 size 0.5", -1,
                                  "line 2:Invalid value 'diffuseColor'"},
                      FailureCase{"FloatForAnInteger", "count 2.5 0x10", -1,
                                  "line 2:Invalid value 'count'"},
                      FailureCase{"WordInsideAList", "point [ 0 0 0, 1 x 1, 0 1 0 ]", -1,
                                  "line 2:Invalid value 'point'"},
                      FailureCase{"TupleCutByAComma", "point [ 1 2, 4 5 6 ]", -1,
                                  "line 2:Invalid value 'point'"},
                      FailureCase{"UnbracketedTupleCutByAComma", "point 1 2, 4 5 6", -1,
                                  "line 2:Invalid value 'point'"},
                      FailureCase{"TupleCutByTheBracket", "colors [ 1 0 0, 0 1 ]", -1,
                                  "line 2:Invalid value 'colors'"},
                      FailureCase{"ListInsideAList", "point [ [ 1 2 3 ] ]", -1,
                                  "line 2:Invalid value 'point'"},
                      FailureCase{"WordInsideAnIntegerList", "coordIndex [ 0 1 two ]", -1,
                                  "line 2:Invalid value 'coordIndex'"},
                      FailureCase{"NumberAmongNodes", "kids [ Cube { } 5 ]", -1,
                                  "line 2:Invalid value 'kids'"},
                      FailureCase{"BracketAsAString", "strings [ [ \"a\" ] ]", -1,
                                  "line 2:Invalid value 'strings'"},
                      FailureCase{"SingleValueBracketLeftOpen", "size [ 2.5 3 ]", -1,
                                  "line 2:Invalid value 'size'"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The five Cubes give five records in file order: the outer Cube, the first kid, its inner kid,
// the second kid, and the appearance Cube. The NULL entries add no records. The parent checks show
// that nodes read inside a node field become children of the record that holds the field, and the
// outer record's subtree ends at the last Cube.
TEST_F(ValueTest, NodeFieldsHandOverTheRecordsReadInside) {
    ASSERT_EQ(readCube("kids [ NULL Cube { kids Cube { } } Cube { } ] appearance NULL "
                       "appearance Cube { }"),
              0)
        << reports;
    std::vector<VpNodeList*> all = records();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(sets(all[0]), (std::vector<std::string>{"kids=nodes:2+1", "appearance=nodes:0",
                                                      "appearance=nodes:1"}));
    EXPECT_EQ(all[0]->lastOfSubtree, all[4]);
    EXPECT_EQ(all[2]->parent, all[1]);
    EXPECT_EQ(all[3]->parent, all[0]);
}

// The file has three Groups and both NULLs add no record. "children NULL" is handed over as an
// empty node list. Inside brackets the NULL is passed over, and only the one Group is handed over.
TEST_F(ValueTest, NullChildrenGiveEmptyList) {
    ASSERT_EQ(
        read(std::string(kV2) + "Group { children NULL }\nGroup { children [ NULL Group { } ] }\n"),
        0)
        << reports;
    std::vector<VpNodeList*> all = records();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(sets(all[0]), std::vector<std::string>{"children=nodes:"});
    EXPECT_EQ(sets(all[1]), std::vector<std::string>{"children=nodes:1"});
}

// This test has no fixture, so it installs and removes the Cube reader itself. The second create
// keeps the first node and still returns 0. This shows a value holding a node is not replaced.
TEST(NodeValue, CreatedNodeBelongsToTheValue) {
    krPFreplaceNodeReader(krGECube, &kValueReader);
    VpSFNode value;
    krPFinitSFNode(&value);
    ASSERT_EQ(krPFcreateSFNode(&value, krGECube, krGEversionVRML10), 0);
    ASSERT_NE(value.first, nullptr);
    EXPECT_EQ(value.count, 1);
    EXPECT_EQ(value.created, 1);
    EXPECT_EQ(value.first->parent, krPFdefaultParent());
    VpNodeList* first = value.first;
    EXPECT_EQ(krPFcreateSFNode(&value, krGESphere, krGEversionVRML10), 0);
    EXPECT_EQ(value.first, first) << "a value that holds a node keeps it";
    void* copy = krPFcopyFieldValue(krGEsfNode, &value);
    krPFfreeFieldValue(krGEsfNode, copy); // deletes the created record
    krPFreplaceNodeReader(krGECube, nullptr);
}

// Each 32-bit pixel keeps its lowest three bytes, high byte first, because the component count is
// 3. So 0x00FF8001 becomes FF 80 01, and the top zero byte is dropped.
TEST(ImageBytes, ComponentsComeMostSignificantFirst) {
    uint32_t pixels[] = {0x00FF8001, 0x00010203};
    KrSFImage image{2, 1, 3, pixels};
    unsigned char* bytes = nullptr;
    ASSERT_EQ(krPFconvSFImage(&image, &bytes), 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{0xFF, 0x80, 0x01, 1, 2, 3}));
    krFree(bytes);
    // A width of 0 means no pixels, so the conversion succeeds without allocating. It must also
    // overwrite bytes, which still holds the pointer freed just above, with null.
    KrSFImage empty{0, 5, 3, nullptr};
    EXPECT_EQ(krPFconvSFImage(&empty, &bytes), 0);
    EXPECT_EQ(bytes, nullptr);
}

} // namespace
