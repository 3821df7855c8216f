/*
 * Checks how PROTO interface declarations are stored and how IS links inside a PROTO body are
 * bound. The fixture swaps in test readers for PROTO and Sphere, and both keep an InterfaceData
 * per record. setInterface sorts each declaration into the head's four lists by kind, and
 * setBodyField collects IS links and only round-trips every other value. The tests read a text,
 * then compare the return code and the diagnostics, or look inside the PROTO record's head. A last
 * test calls the list helpers directly, with no reading involved.
 */
#include "declarations.h"

#include <string>

#include "base/memory.h"
#include "reader_fixture.h"
#include "value_readers.h"

namespace {

using reader_test::ReaderTest;

constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// A PROTO keeps its interface, a body node its IS links, as the real readers do.
struct InterfaceData {
    // Declarations filed by setInterface into eventIns, eventOuts, fields and exposedFields.
    VpInterfaceHead head;
    // IS links collected by setBodyField.
    VpMFIS links;
};

// The head's lists are left as the {} value-initialisation makes them, and only the IS list is set
// up by krPFinitMFIS.
void* createInterface() {
    auto* data = new InterfaceData{};
    krPFinitMFIS(&data->links);
    return data;
}

// Clears all five lists before deleting the data, so this must only get what createInterface made.
void destroyInterface(void* value) {
    auto* data = static_cast<InterfaceData*>(value);
    krPFclearMFEvent(&data->head.eventIns);
    krPFclearMFEvent(&data->head.eventOuts);
    krPFclearMFField(&data->head.fields);
    krPFclearMFField(&data->head.exposedFields);
    krPFclearMFIS(&data->links);
    delete data;
}

// The kind picks the list: 4 eventIn, 3 eventOut, 2 field, 1 exposedField, matching where the
// PROTO test below finds s, i, f and e. Any other kind returns -1, which fails the read.
int setInterface(VpNodeList* record, VpFieldList* field, void*) {
    auto* data = static_cast<InterfaceData*>(record->nodeData);
    switch (field->kind) {
    case 4:
        return krPFaddMFEvent(&data->head.eventIns, field);
    case 3:
        return krPFaddMFEvent(&data->head.eventOuts, field);
    case 2:
        return krPFaddMFField(&data->head.fields, field);
    case 1:
        return krPFaddMFField(&data->head.exposedFields, field);
    default:
        return -1;
    }
}

// An IS field is linked; any other value is copied and freed at once, so the copy and free
// routines for its type run without the value being stored.
int setBodyField(VpNodeList* record, VpFieldList* field, void* value) {
    if (field->fieldId == krGEfieldIS)
        return krPFaddMFIS(&static_cast<InterfaceData*>(record->nodeData)->links, field);
    krPFfreeFieldValue(field->type, krPFcopyFieldValue(field->type, value));
    return 0;
}

// Rows hold kind, type, field id and name; the row whose type is 0 ends the table, and radius is a
// plain field while center is an exposedField.
constexpr VpFieldInfo kBodyFields[] = {
    {2, krGEsfFloat, krGEfieldRadius, "radius"},
    {1, krGEsfVec3f, krGEfieldCenter, "center"},
    {0, 0, 0, ""},
};

int searchBody(VpFieldList* field) {
    return krPFsearchFieldInfo(kBodyFields, field);
}

int searchNothing(VpFieldList*) {
    return -1;
}

// Only create, destroy, set and search are filled in; the later hooks stay null.
constexpr VpNodeReader kProtoReader = {createInterface, destroyInterface, setInterface,
                                       searchNothing,   nullptr,          nullptr,
                                       nullptr,         nullptr,          nullptr};
constexpr VpNodeReader kBodyReader = {createInterface, destroyInterface, setBodyField,
                                      searchBody,      nullptr,          nullptr,
                                      nullptr,         nullptr,          nullptr};

class InterfaceTest : public ReaderTest {
  protected:
    // The base setup runs before the rows are swapped, and the base teardown runs before Sphere's
    // row is put back, so the fixture's reading is done with the test readers.
    void SetUp() override {
        ReaderTest::SetUp();
        krPFreplaceNodeReader(krGEPROTO, &kProtoReader);
        krPFreplaceNodeReader(krGESphere, &kBodyReader);
    }
    void TearDown() override {
        ReaderTest::TearDown();
        krPFreplaceNodeReader(krGESphere, nullptr);
    }
};

// The expected return of read() and the exact diagnostic text it must produce.
struct IsCase {
    const char* name;
    std::string text;
    int result;
    std::string reports;
};

void PrintTo(const IsCase& c, std::ostream* out) {
    *out << c.name;
}

class IsLinks : public InterfaceTest, public ::testing::WithParamInterface<IsCase> {};

TEST_P(IsLinks, BindOnlyToAnInterfaceFieldOfTheSameType) {
    EXPECT_EQ(read(std::string(kV2) + GetParam().text), GetParam().result);
    EXPECT_EQ(reports, GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, IsLinks,
    ::testing::Values(
        IsCase{"SameType", "PROTO P [ field SFFloat size 1 ] { Sphere { radius IS size } }\n", 0,
               ""},
        IsCase{"ExposedFieldAndEvent",
               "PROTO P [ exposedField SFVec3f c 0 0 0 eventIn SFFloat r ]\n"
               "{ Sphere { center IS c radius IS r } }\n",
               0, ""},
        IsCase{"FieldsSearchedBeforeEvents",
               "PROTO P [ eventIn SFVec3f size field SFFloat size 1 ]\n"
               "{ Sphere { radius IS size } }\n",
               0, ""},
        IsCase{"MissingInterfaceField",
               "PROTO P [ field SFFloat size 1 ] { Sphere { radius IS nothing } }\n", -1,
               "KrMessage: line 2:Can't find 'nothing' on 'IS'\nVRML file: t.wrl\n"},
        IsCase{"FieldOfAnotherType",
               "PROTO P [ field SFFloat size 1 ] { Sphere { center IS size } }\n", -1,
               "KrMessage: line 2:Unmatch 'IS' field type.\nVRML file: t.wrl\n"},
        IsCase{"EventOfAnotherType",
               "PROTO P [ eventOut SFVec3f size ] { Sphere { radius IS size } }\n", -1,
               "KrMessage: line 2:Unmatch 'IS' event type.\nVRML file: t.wrl\n"},
        IsCase{"OutsideAnyProto",
               "PROTO P [ field SFFloat size 1 ] { }\nSphere { radius IS size }\n", -1,
               "KrMessage: line 3:Can't find 'PROTO' for 'size'\nVRML file: t.wrl\n"
               "KrWarning: chkFieldTypeIS: line 3: PROTO data is nothing.\nVRML file: t.wrl\n"}),
    [](const ::testing::TestParamInfo<IsCase>& info) { return info.param.name; });

// The first record is the PROTO. The unquoted b is still read as a string, the SFImage 1 1 1 5
// leaves 5 as its first pixel, the SFFloat value is kept as a double, and a declared eventOut
// records interface 1.
TEST_F(InterfaceTest, ProtoKeepsItsOwnCopyOfEveryDeclaredValue) {
    ASSERT_EQ(read(std::string(kV2) +
                   "PROTO P [ field MFString s [ \"a\" b ] field SFImage i 1 1 1 "
                   "5 exposedField SFFloat f 2 eventOut SFBool e ] { }\n"),
              0)
        << reports;
    const auto* head = static_cast<const VpInterfaceHead*>(records().at(0)->nodeData);
    ASSERT_EQ(head->fields.count, 2);
    const auto* strings = static_cast<const KrMFString*>(head->fields.fields[0].value);
    ASSERT_EQ(strings->count, 2);
    EXPECT_STREQ(strings->array[1], "b");
    EXPECT_EQ(static_cast<const KrSFImage*>(head->fields.fields[1].value)->pixels[0], 5u);
    EXPECT_EQ(*static_cast<const double*>(head->exposedFields.fields[0].value), 2.0);
    EXPECT_EQ(krPFsrhMFField(&head->exposedFields, "f"), krGEsfFloat);
    EXPECT_EQ(krPFsrhMFEvent(&head->eventOuts, "e"), krGEsfBool);
    EXPECT_EQ(head->eventOuts.events[0].interface, 1);
}

// A declaration without a value is still added and keeps a null value. Looking up an unknown name
// gives type 0, and clearing a list leaves it with count 0 and null storage.
TEST(InterfaceRecords, FieldWithoutValueAndEmptyingLists) {
    VpMFField list;
    krPFinitMFField(&list);
    char name[] = "a";
    double value = 1.5;
    VpFieldList declared{2, krGEfieldUserDefined, krGEsfFloat, name, &value, 1};
    ASSERT_EQ(krPFaddMFField(&list, &declared), 0);
    declared.value = nullptr;
    ASSERT_EQ(krPFaddMFField(&list, &declared), 0);
    EXPECT_EQ(list.fields[1].value, nullptr);
    EXPECT_EQ(krPFsrhMFField(&list, "a"), krGEsfFloat);
    EXPECT_EQ(krPFsrhMFField(&list, "b"), 0);
    krPFclearMFField(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.fields, nullptr);

    // Each record made here is cleared first, and only then is its block given back with krFree.
    VpSFIS* link = krPFnewSFIS(krGEsfFloat, "radius", "size", 4);
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->interfaceName, "size");
    krPFclearSFIS(link);
    krFree(link);
    VpSFEvent* event = krPFnewSFEvent(krGEsfTime, "touchTime", 0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->interface, 0);
    krPFclearSFEvent(event);
    krFree(event);
}

} // namespace
