/*
 * Tests how the parser walks read VRML records into scene objects. SetUp swaps in test readers for
 * Separator, Group, Cube, Sphere, Material, Script and Kavo_Appearance, so each text read through
 * the fixture's readAndTraverse becomes objects whose children, scales, flags, extensions, event
 * handlers and time-outs the tests inspect. Material, Script and Kavo_Appearance records build no
 * object: they push themselves onto element-stack slots, and the next shape made by makeShape
 * picks up what is in force. materialSeen is a global shared across tests, so SetUp clears it each
 * time. walkWithReleaseOffAndOn runs one text twice, tearing the fixture down and setting it up
 * again between passes. Separate fixtures test the direction and rotation builders, the pending
 * VRML 2 scale and the info setting readers without reading any text.
 */
#include "traversal.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/rotate_trans.h"
#include "element_stack.h"
#include "host/startup.h"
#include "host/url_cache.h"
#include "nodes/event_handler.h"
#include "nodes/shape.h"
#include "nodes/timeout.h"
#include "parser_entry.h"
#include "readers/appearance_readers.h"
#include "readers/extension_readers.h"
#include "readers/script_readers.h"
#include "scene/event_codes.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/transform.h"
#include "scene/world.h"
#include "scene/world_settings.h"
#include "traversal_fixture.h"
#include "value_readers.h"
#include "writer_notices.h"

namespace {

using reader_test::TraversalFixture;

// Each test text starts with one of these headers. The V1 texts use Separators, Cubes and property
// nodes; the V2 texts use Groups with a children field, and Spheres.
constexpr const char* kV1 = "#VRML V1.0 ascii\n";
constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// Test readers: a Separator and a Group make an object and walk their
// children, a Cube makes an object and notes the Material it sees, a Material
// pushes itself onto the element stack.
struct GroupData {
    // Set by setGroup. The list is cleared before it is replaced and again when destroyGroup
    // deletes the holder.
    VpMFNode children;
};

// Maps each Cube or Sphere object to the Material record on top of the Material slot when it was
// made, or null when none was. It lives outside any fixture, so SetUp clears it.
std::map<const KrObj*, const VpNodeList*> materialSeen;

// Every test reader keeps this record data. The children list starts initialized and empty, so
// setGroup and destroyGroup can clear it without checking first.
void* createGroup() {
    auto* data = new GroupData{};
    krPFinitMFNode(&data->children);
    return data;
}

// Accepts null. The children are cleared before the holder is deleted.
void destroyGroup(void* value) {
    auto* data = static_cast<GroupData*>(value);
    if (data != nullptr)
        krPFclearMFNode(&data->children);
    delete data;
}

// The old list is cleared first, so its contents are released before the struct assignment
// overwrites it. The field argument is not looked at, because searchGroup knows only the children
// field.
int setGroup(VpNodeList* record, VpFieldList*, void* value) {
    auto* data = static_cast<GroupData*>(record->nodeData);
    krPFclearMFNode(&data->children);
    data->children = *static_cast<VpMFNode*>(value);
    return 0;
}

// The Group field table holds one MFNode children field and ends with the row of type 0.
constexpr VpFieldInfo kGroupFields[] = {{1, krGEmfNode, krGEfieldChildren, "children"},
                                        {0, 0, 0, ""}};
int searchGroup(VpFieldList* field) {
    return krPFsearchFieldInfo(kGroupFields, field);
}
// Returns -1 for every field. Separator, Cube and Material readers use it because they take no
// fields of their own.
int searchNothing(VpFieldList*) {
    return -1;
}

// The record's object is made first and a failure is returned at once. Then krPFtrvStacking10
// walks the nested records as the Separator's children, which PropertiesStayInsideTheirSeparator
// shows keeps their properties inside it.
int traverseSeparator(VpNodeList* record) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    return krPFtrvStacking10(record);
}

// Same order as traverseSeparator. Here the children come from the children field held in the
// record data rather than from the following records.
int traverseGroup(VpNodeList* record) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    return krPFtrvStackingMFNodeMW(record, &static_cast<GroupData*>(record->nodeData)->children);
}

// A shape with one leaf, made as a shape's traversal makes it: the leaf waits
// on the record while the state in force is handed to the new object.
int makeShape(VpNodeList* record) {
    // A shape has no nested records, so the walk resumes at the very next record.
    record->nextAfterSubtree = record->next;
    // The leaf waits on the record while krPFnewKrObj runs. If that fails, the leaf is deleted
    // here and the field is reset, so no one else frees it again.
    record->leaves = krNewShape(krSphereLeaf);
    if (int result = krPFnewKrObj(record); result != 0) {
        krDeleteLeaf(record->leaves);
        record->leaves = nullptr;
        return result;
    }
    // VRML 1.0 shapes take up the extension properties in force, such as the Attributes, Script,
    // EventHandler and tasks the tests check. VRML 2 shapes take up the Kavo appearance. The
    // string names the caller in reports, as in "trvCube: krPFsetKrPeriodicTask( ) failed.".
    if (record->version == krGEversionVRML10)
        applyExtensionsInForce(record, "trvCube");
    else
        applyKavoAppearanceInForce(record, "trvSphere");
    // The leaf moves onto the object and the record lets go of it, so exactly one owner holds it.
    krAddLeaf(record->obj, 0, record->leaves);
    record->leaves = nullptr;
    return 0;
}

int traverseCube(VpNodeList* record) {
    if (int result = makeShape(record); result != 0)
        return result;
    // Read after the object exists. The Material slot yields the nearest Material still in scope,
    // or null, so each Cube records which Material it would be drawn with.
    materialSeen[record->obj] =
        static_cast<const VpNodeList*>(krPFgetDataInVpElement(krPEelementMaterial));
    return 0;
}

// A Material builds no object. Its record is pushed onto the Material slot and stays there until
// the enclosing Separator's scope ends.
int traverseMaterial(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    return krPFaddVpElement(krPEelementMaterial, record);
}

// Every stand-in keeps a GroupData record; they differ in what they search
// and how they are traversed.
constexpr VpNodeReader standIn(int (*search)(VpFieldList*), int (*traverse)(VpNodeList*)) {
    // Entries go in reader order: create, destroy, set, search, traverse. The remaining four
    // entries are left null.
    return {createGroup, destroyGroup, setGroup, search, traverse,
            nullptr,     nullptr,      nullptr,  nullptr};
}

// Only the Group reader searches a field. SetUp also installs the Cube reader for Sphere, so
// Spheres are built and noted just like Cubes.
constexpr VpNodeReader kSeparatorReader = standIn(searchNothing, traverseSeparator);
constexpr VpNodeReader kGroupReader = standIn(searchGroup, traverseGroup);
constexpr VpNodeReader kCubeReader = standIn(searchNothing, traverseCube);
constexpr VpNodeReader kMaterialReader = standIn(searchNothing, traverseMaterial);

// Stand-ins for property readers not built yet (the extension nodes are read
// by their own readers): each fills a record of the
// real layout from the fields a test needs and pushes itself onto its slot.
struct PropertyKind {
    // Bytes of the record; createProperty allocates them and zeroes them all.
    std::size_t size;
    // Row i here pairs with offsets[i]; textAt and setProperty index both by row number.
    const VpFieldInfo* fields;  // a row of type 0 ends them
    const std::size_t* offsets; // of each field's value in the record
    // Element-stack slot that traverseProperty pushes the record onto.
    int slot;
};

// Zeroing starts every string pointer at null. Because of that, setProperty and destroyProperty
// can free them without checking.
template <const PropertyKind& Kind> void* createProperty() {
    void* data = krMalloc(Kind.size);
    std::memset(data, 0, Kind.size);
    return data;
}

// Returns a reference to the char* stored at the field's offset, so a caller can both free it and
// replace it.
template <const PropertyKind& Kind> char*& textAt(void* data, int field) {
    return *reinterpret_cast<char**>(static_cast<char*>(data) + Kind.offsets[field]);
}

// Only the string fields are freed. The other fields are plain values inside the record.
template <const PropertyKind& Kind> void destroyProperty(void* data) {
    if (data == nullptr)
        return;
    for (int i = 0; Kind.fields[i].type != 0; ++i)
        if (Kind.fields[i].type == krGEsfString)
            krFree(textAt<Kind>(data, i));
    krFree(data);
}

template <const PropertyKind& Kind>
int setProperty(VpNodeList* record, VpFieldList* field, void* value) {
    // The field is matched by id. A string takes over the passed buffer after the old one is
    // freed. A Vec3f is copied whole; every other type is copied as 4 bytes.
    for (int i = 0; Kind.fields[i].type != 0; ++i) {
        if (Kind.fields[i].id != field->fieldId)
            continue;
        if (Kind.fields[i].type == krGEsfString) {
            krFree(textAt<Kind>(record->nodeData, i));
            textAt<Kind>(record->nodeData, i) = static_cast<char*>(value);
        } else {
            char* at = static_cast<char*>(record->nodeData) + Kind.offsets[i];
            std::memcpy(at, value, Kind.fields[i].type == krGEsfVec3f ? sizeof(KrSFVec3f) : 4);
        }
        return 0;
    }
    // Returns -1 for an id missing from the table.
    return -1;
}

template <const PropertyKind& Kind> int searchProperty(VpFieldList* field) {
    return krPFsearchFieldInfo(Kind.fields, field);
}

// Like Material: no object is built, the walk continues at the next record, and the record waits
// on its kind's slot for the next shape.
template <const PropertyKind& Kind> int traverseProperty(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    return krPFaddVpElement(Kind.slot, record);
}

// One reader per kind, instantiated at compile time from the kind's reference; the kPropertyRows
// entries point at these.
template <const PropertyKind& Kind>
constexpr VpNodeReader kPropertyReader = {createProperty<Kind>,
                                          destroyProperty<Kind>,
                                          setProperty<Kind>,
                                          searchProperty<Kind>,
                                          traverseProperty<Kind>,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr};

// The stand-ins' fields, where each field's value lives in the record, and
// the kinds they make.
constexpr VpFieldInfo kScriptFields[] = {{0, krGEsfString, krGEfieldProcedure, "procedure"},
                                         {0, krGEsfString, krGEfieldScriptType, "scriptType"},
                                         {0, 0, 0, ""}};
constexpr VpFieldInfo kKavoFields[] = {{2, krGEsfBool, krGEfieldBackface, "backface"},
                                       {1, krGEsfString, krGEfieldDescription, "description"},
                                       {0, 0, 0, ""}};
// Listed in the same order as the kScriptFields rows; kKavoOffsets below follows kKavoFields the
// same way.
constexpr std::size_t kScriptOffsets[] = {offsetof(VpScript, procedure),
                                          offsetof(VpScript, scriptType)};
constexpr std::size_t kKavoOffsets[] = {offsetof(VpKavo_Appearance, backface),
                                        offsetof(VpKavo_Appearance, description)};
// Script records go on the Script slot and Kavo_Appearance records on the Kavo appearance slot.
// The tests see what sits on these slots applied to the next shape.
constexpr PropertyKind kScript = {sizeof(VpScript), kScriptFields, kScriptOffsets,
                                  krPEelementScript};
constexpr PropertyKind kKavo = {sizeof(VpKavo_Appearance), kKavoFields, kKavoOffsets,
                                krPEelementKavoAppearance};

struct PropertyRow {
    int type;
    const VpNodeReader* reader;
};
// Node types whose readers SetUp replaces and TearDown sets back to null.
const PropertyRow kPropertyRows[] = {
    {krGEScript, &kPropertyReader<kScript>},
    {krGEKavo_Appearance, &kPropertyReader<kKavo>},
};

// Installs the test readers and adds helpers to check which records a walk left and which objects
// it made.
class TraversalTest : public TraversalFixture {
  protected:
    void SetUp() override {
        TraversalFixture::SetUp();
        // The fixture's SetUp runs first, so the world and a fresh walk exist before any reader is
        // replaced.
        krPFreplaceNodeReader(krGESeparator, &kSeparatorReader);
        krPFreplaceNodeReader(krGEGroup, &kGroupReader);
        krPFreplaceNodeReader(krGECube, &kCubeReader);
        krPFreplaceNodeReader(krGEMaterial, &kMaterialReader);
        krPFreplaceNodeReader(krGESphere, &kCubeReader);
        for (const PropertyRow& row : kPropertyRows)
            krPFreplaceNodeReader(row.type, row.reader);
        materialSeen.clear();
    }

    void TearDown() override {
        // The fixture's teardown runs before Material and the property types get null readers.
        TraversalFixture::TearDown();
        krPFreplaceNodeReader(krGEMaterial, nullptr);
        for (const PropertyRow& row : kPropertyRows)
            krPFreplaceNodeReader(row.type, nullptr);
    }

    // The fixture's TearDown calls this after deleting the top objects and before deleting the
    // element stack and the world.
    void releaseBeforeTheWorld() override {
        krPFdumpDeleteUseList(); // every USE read was noted for the writer
    }

    // The objects made from the text read and walked, in file order; none
    // when the reading or the walk failed.
    std::vector<KrObj*> objectsMadeFrom(const std::string& text) {
        const int result = readAndTraverse(text);
        // On failure, the parser's diagnostics collected in reports are printed.
        EXPECT_EQ(result, 0) << reports;
        return result == 0 ? objects() : std::vector<KrObj*>{};
    }

    // Reads and walks the text, which makes one top object, once with the
    // release of finished Separators off and once on, each in a fixture of
    // its own; check is given the switch and the top object.
    template <typename Check> void walkWithReleaseOffAndOn(const std::string& text, Check check) {
        // The pass with release off runs first. Each pass gets its own world, so state from one
        // pass cannot pass to the other.
        for (bool release : {false, true}) {
            SCOPED_TRACE(release);
            // The destructor switches release off at the end of each pass, however the pass is
            // left, so no later test starts with release on.
            struct SwitchBack {
                ~SwitchBack() { setReleaseTraversedSeparators(false); }
            } switchBack;
            setReleaseTraversedSeparators(release);
            const int result = readAndTraverse(text);
            EXPECT_EQ(result, 0) << reports;
            EXPECT_EQ(tops.size(), 1u);
            if (result == 0 && tops.size() == 1)
                check(release, tops[0]);
            // These calls give the second pass a fresh world, walk and readers. The fixture's own
            // TearDown still runs at the end of the test, on the world made by the last SetUp.
            TearDown();
            // The objects in tops were already deleted by the TearDown just called; keeping them
            // would delete them a second time.
            tops.clear();
            SetUp();
        }
    }

    // The types of the records the walk left, in list order.
    std::vector<int> recordTypesLeft() const {
        // Based on records(). With release on, freed Separators and everything they held are
        // missing from the result.
        std::vector<int> left;
        for (const VpNodeList* record : records())
            left.push_back(record->type);
        return left;
    }

    // The objects made, in file order.
    std::vector<KrObj*> objects() const {
        // Records of kind krPEnodeUSE are skipped even when they hold an object. Only objects of
        // records that are not USEs are listed, each once.
        std::vector<KrObj*> made;
        for (VpNodeList* record : records())
            if (record->obj != nullptr && record->kind != krPEnodeUSE)
                made.push_back(record->obj);
        return made;
    }

    static uint8_t shapeFlags(const KrObj* object) {
        // Assumes the first leaf is a KrShape, which holds for the Cubes and Spheres built by
        // makeShape.
        return reinterpret_cast<const KrShape*>(object->firstLeaf)->flags;
    }

    static size_t countOf(const std::string& text, const std::string& part) {
        size_t count = 0;
        // The search restarts one character after each match, so overlapping matches count: "aa"
        // occurs twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(TraversalTest, UseBuildsItsOwnCopyOfTheDefinedSubtree) {
    // Both the DEF and the USE become tops. Because tops[1] and its Cube are both distinct
    // objects, the USE rebuilt the subtree instead of sharing it.
    ASSERT_EQ(readAndTraverse(std::string(kV1) + "DEF A Separator { Cube { } }\nUSE A\n"), 0)
        << reports;
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NE(tops[0], tops[1]);
    EXPECT_EQ(tops[0]->head.carriedWord, 1);
    EXPECT_EQ(tops[1]->head.carriedWord, 2);
    EXPECT_EQ(childTypes(tops[0]), std::vector<int>{krGECube});
    EXPECT_EQ(childTypes(tops[1]), std::vector<int>{krGECube});
    EXPECT_NE(tops[0]->firstChild->obj, tops[1]->firstChild->obj);
    EXPECT_STREQ(tops[0]->head.comment[1], "A");
}

TEST_F(TraversalTest, PropertiesStayInsideTheirSeparator) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) +
                              "Separator { Material { } Separator { Material { } Cube { } } "
                              "Cube { } }\n"),
              0)
        << reports;
    // records() lists the records in file order: outer Separator, Material, inner Separator, its
    // Material, its Cube, outer Cube. So all[4] is the inner Cube and all[5] the outer one.
    std::vector<VpNodeList*> all = records();
    ASSERT_EQ(all.size(), 6u);
    ASSERT_EQ(tops.size(), 1u);
    // The outer Separator holds the inner one and its own Cube, not the Material.
    EXPECT_EQ(childTypes(tops[0]), (std::vector<int>{krGESeparator, krGECube}));
    // The inner Cube saw the inner Material and the outer Cube saw the outer one: the push made
    // inside the inner Separator was undone when that Separator ended.
    EXPECT_EQ(materialSeen[all[4]->obj], all[3]);
    EXPECT_EQ(materialSeen[all[5]->obj], all[1]);
    // After the walk, nothing is left on the Material slot.
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), nullptr);
}

// A Separator is freed once built only when the switch is on, and only when
// no later USE can reach its records: a DEF used again later stays until its
// last USE is traversed (A stays: B, which uses it again, was entered after
// it and was still to be used), and so does what a kept Separator holds.
TEST_F(TraversalTest, FinishedSeparatorsAreFreedOnlyWhenAskedAndNoLaterUseReachesThem) {
    const std::string text = std::string(kV1) +
                             "Separator {\n"
                             "  DEF A Separator { Cube { } }\n"
                             "  Separator { Material { } Separator { Sphere { } } }\n"
                             "  DEF B Separator { Separator { Cylinder { } } USE A }\n"
                             "  USE B\n"
                             "  Cone { }\n"
                             "}\n";
    // The top holds DEF A, the unnamed Separator, DEF B and USE B, then the Cone. USE B is built
    // as a Separator because B is one.
    const std::vector<int> children = {krGESeparator, krGESeparator, krGESeparator, krGESeparator,
                                       krGECone};
    walkWithReleaseOffAndOn(text, [&](bool release, const KrObj* top) {
        EXPECT_EQ(childTypes(top), children);
        // The second Separator goes with its Material and inner Separator, B
        // with all it holds after its USE, and that USE.
        const std::vector<int> all = {krGESeparator, krGESeparator, krGECube,      krGESeparator,
                                      krGEMaterial,  krGESeparator, krGESphere,    krGESeparator,
                                      krGESeparator, krGECylinder,  krGESeparator, krGESeparator,
                                      krGECone};
        // Counting the 13 records: top, A, Cube, second Separator, Material, its Separator,
        // Sphere, B, its Separator, Cylinder, USE A, USE B, Cone. USE records carry their
        // definition's type. With release on, only the top, A with its Cube, and the Cone remain.
        const std::vector<int> kept =
            release ? std::vector<int>{krGESeparator, krGESeparator, krGECube, krGECone} : all;
        EXPECT_EQ(recordTypesLeft(), kept);
    });
}

// The types of an object's subtree, depth first, with the nesting.
std::string subtreeTypes(const KrObj* object) {
    // Children are written after the type inside " { ... }", separated by spaces; an object
    // without children prints as its type number alone.
    std::string text = std::to_string(object->head.vrmlType);
    if (object->firstChild == nullptr)
        return text;
    text += " {";
    for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next) {
        text += ' ';
        text += subtreeTypes(cell->obj);
    }
    return text + " }";
}

struct LastUseCase {
    const char* name;
    const char* children;  // of one top Separator
    std::vector<int> left; // record types left with the release on
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const LastUseCase& c, std::ostream* out) {
    *out << c.name;
}

class LastUse : public TraversalTest, public ::testing::WithParamInterface<LastUseCase> {};

// A definition's records go once its last USE is traversed, unless a
// definition that can still be traversed again holds it or a USE of it;
// what is built is the same either way.
TEST_P(LastUse, FreesTheDefinitionOnlyWhenNothingCanTraverseItAgain) {
    const std::string text =
        std::string(kV1) + "Separator {\n" + GetParam().children + "\n  Cone { }\n}\n";
    // Indexed by the switch. The final comparison shows that turning release on changes nothing
    // that is built; if a pass failed, its entry stays empty.
    std::string scene[2];
    walkWithReleaseOffAndOn(text, [&](bool release, const KrObj* top) {
        scene[release] = subtreeTypes(top);
        if (release) {
            EXPECT_EQ(recordTypesLeft(), GetParam().left);
        }
    });
    EXPECT_EQ(scene[true], scene[false]);
}

// In every case the records left with release on begin with the top Separator and end with the
// Cone. What lies between them is the definitions something could still traverse again.
INSTANTIATE_TEST_SUITE_P(
    Definitions, LastUse,
    ::testing::Values(
        LastUseCase{
            "UsedTwice", "DEF A Separator { Cube { } } USE A USE A", {krGESeparator, krGECone}},
        LastUseCase{"UsedInsideAGroup",
                    "DEF A Separator { Cube { } } Separator { Sphere { } USE A }",
                    {krGESeparator, krGECone}},
        LastUseCase{"UsedAgainByALaterDefinition",
                    "DEF A Separator { Cube { } } DEF B Separator { USE A } USE A USE B",
                    {krGESeparator, krGESeparator, krGECube, krGESeparator, krGECone}},
        LastUseCase{"InsideADefinitionUsedAgain",
                    "DEF E Separator { DEF D Separator { Cube { } } } USE D USE E",
                    {krGESeparator, krGESeparator, krGESeparator, krGECube, krGESeparator,
                     krGESeparator, krGECone}},
        LastUseCase{"LastUseInsideALaterDefinition",
                    "DEF A Separator { Cube { } } DEF B Separator { USE A } USE B",
                    {krGESeparator, krGESeparator, krGECube, krGECone}}),
    [](const ::testing::TestParamInfo<LastUseCase>& info) { return info.param.name; });

struct SelfUseCase {
    const char* name;
    std::string text;
};

void PrintTo(const SelfUseCase& c, std::ostream* out) {
    *out << c.name;
}

class SelfUse : public TraversalTest, public ::testing::WithParamInterface<SelfUseCase> {};

// The self USE is dropped and the walk still returns 0. The definition ends up with no children,
// and the warning names it.
TEST_P(SelfUse, IsSkippedWithWarningInsteadOfRecursing) {
    ASSERT_EQ(readAndTraverse(GetParam().text), 0) << reports;
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_TRUE(childTypes(tops[0]).empty());
    EXPECT_NE(reports.find("USE 'A' inside its own definition, ignored."), std::string::npos)
        << reports;
}

INSTANTIATE_TEST_SUITE_P(
    Traversal, SelfUse,
    ::testing::Values(SelfUseCase{"Vrml1Group", std::string(kV1) + "DEF A Separator { USE A }\n"},
                      SelfUseCase{"Vrml2Children",
                                  std::string(kV2) + "DEF A Group { children [ USE A ] }\n"}),
    [](const ::testing::TestParamInfo<SelfUseCase>& info) { return info.param.name; });

// USE A leads through USE B back to the definition of A, whose traversal is
// under way: that inner A is skipped, so every object made is a new one and
// none is put inside itself.
TEST_P(SelfUse, ThroughAnotherUseIsSkippedWithWarning) {
    // The variant follows the parameter's name: the VRML 1.0 text runs under Vrml1Group and the
    // VRML 2 text runs under Vrml2Children.
    const bool v1 = std::string(GetParam().name) == "Vrml1Group";
    const std::string text =
        v1 ? std::string(kV1) + "DEF B Separator { DEF A Separator { USE B Cube { } } }\nUSE A\n"
           : std::string(kV2) +
                 "DEF B Group { children [ DEF A Group { children [ USE B ] } ] }\nUSE A\n";
    ASSERT_EQ(readAndTraverse(text), 0) << reports;
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NE(tops[0], tops[1]);
    // The used copy of A holds a copy of B, which holds nothing: its A is skipped.
    const std::vector<int> copyOfA =
        v1 ? std::vector<int>{krGESeparator, krGECube} : std::vector<int>{krGEGroup};
    EXPECT_EQ(childTypes(tops[1]), copyOfA);
    ASSERT_NE(tops[1]->firstChild, nullptr);
    EXPECT_NE(tops[1]->firstChild->obj, tops[1]);
    // The copy of B holds nothing because its A, which would lead back into the A under way, was
    // skipped.
    EXPECT_TRUE(childTypes(tops[1]->firstChild->obj).empty());
    EXPECT_NE(reports.find("USE 'A' inside its own definition, ignored."), std::string::npos)
        << reports;
}

// USE B is first traversed in full (under the used A), then skipped when B is
// used and its A reaches it again: the skipped USE must not hand on the object
// it made the first time, or that object would hang under two groups.
TEST_F(TraversalTest, SkippedUseKeepsNoObjectFromAnEarlierTraversal) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) +
                              "DEF B Separator { DEF A Separator { USE B } }\nUSE A\nUSE B\n"),
              0)
        << reports;
    // The tops are DEF B, USE A and USE B, in that order.
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(childTypes(tops[1]), std::vector<int>{krGESeparator});
    // USE B's copy holds one copy of A. Inside it, USE B was skipped because B was under way, so
    // that child must be empty and not the object built under USE A.
    ASSERT_EQ(childTypes(tops[2]), std::vector<int>{krGESeparator});
    EXPECT_TRUE(childTypes(tops[2]->firstChild->obj).empty());
}

TEST_F(TraversalTest, Vrml2ChildrenHangUnderTheirGroup) {
    ASSERT_EQ(readAndTraverse(std::string(kV2) +
                              "Group { children [ Group { } Group { children Group { } } ] }\n"),
              0)
        << reports;
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(childTypes(tops[0]), (std::vector<int>{krGEGroup, krGEGroup}));
    EXPECT_EQ(childTypes(tops[0]->lastChild->obj), std::vector<int>{krGEGroup});
    // The Group is the only top record, and its children were walked through its field, so nothing
    // follows it at the top level.
    EXPECT_EQ(records()[0]->nextAfterSubtree, nullptr);
}

struct ScaleCase {
    const char* name;
    std::string body;
    std::vector<std::vector<double>> scales; // of every object made, in file order
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class ScaleInForce : public TraversalTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleInForce, ScalesEveryObjectAfterItAtItsLevel) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) + GetParam().body), 0) << reports;
    std::vector<std::vector<double>> scales;
    // Every object made counts here, Separators included, so the expected lists interleave
    // Separator and Cube scales in file order.
    for (KrObj* object : objects())
        scales.push_back({object->placement.get().scale[0], object->placement.get().scale[1],
                          object->placement.get().scale[2]});
    EXPECT_EQ(scales, GetParam().scales);
}

// Worked cases: a Scale of 2 followed by a Scale of 3 gives the second Cube 6. USE S applies 4 5 6
// again, giving 16 25 36. A zero component becomes 0.000001. A Scale before a Separator scales
// that Separator, so its inner Cube shows 1 while the Cube after it shows 2.
INSTANTIATE_TEST_SUITE_P(
    Traversal, ScaleInForce,
    ::testing::Values(
        ScaleCase{"StaysInForce",
                  "Scale { scaleFactor 2 2 2 } Cube { } Cube { }",
                  {{2, 2, 2}, {2, 2, 2}}},
        ScaleCase{"ScalesMultiply",
                  "Scale { scaleFactor 2 2 2 } Cube { } Scale { scaleFactor 3 3 3 } Cube { }",
                  {{2, 2, 2}, {6, 6, 6}}},
        ScaleCase{"ZeroComponentKeptInvertible",
                  "Scale { scaleFactor 0 1 1 } Cube { }",
                  {{0.000001, 1, 1}}},
        ScaleCase{"UseScalesAgain",
                  "DEF S Scale { scaleFactor 4 5 6 } Cube { } USE S Cube { }",
                  {{4, 5, 6}, {16, 25, 36}}},
        ScaleCase{"ChildrenOfAScaledGroupAreScaledOnce",
                  "Scale { scaleFactor 2 2 2 } Separator { Cube { } } Cube { }",
                  {{2, 2, 2}, {1, 1, 1}, {2, 2, 2}}},
        ScaleCase{"StaysInsideItsSeparator",
                  "Separator { Scale { scaleFactor 2 2 2 } } Cube { }",
                  {{1, 1, 1}, {1, 1, 1}}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST_F(TraversalTest, ScaleJoinsTheTransformsInForce) {
    const std::vector<KrObj*> made = objectsMadeFrom(
        std::string(kV1) + "Translation { translation 1 2 3 } Scale { scaleFactor 2 2 2 }\n"
                           "Cube { }\n");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->placement.get().scale[0], 2.0);
    // The top-level object is checked for the same scale on the diagonal and the same translation
    // in both its local and its world transform.
    for (const KrRotateTrans* rt :
         {&made[0]->placement.get().localTransform, &made[0]->placement.get().worldTransform}) {
        EXPECT_EQ(rt->m[0][0], 2.0);
        EXPECT_EQ(rt->t.x, 1.0);
        EXPECT_EQ(rt->t.z, 3.0);
    }
}

TEST_F(TraversalTest, AttributesGoToTheNextShapeOnly) {
    const std::vector<KrObj*> made = objectsMadeFrom(
        std::string(kV1) + "Attributes { visible FALSE backface TRUE comment \"note\" }\n"
                           "Cube { } Cube { }\n");
    ASSERT_EQ(made.size(), 2u);
    // Only the first Cube loses KR_OBJ_VISIBLE and gains the comment and backface flag. The second
    // Cube shows the defaults, so Attributes was used up by one shape.
    EXPECT_EQ(made[0]->obj_flags & KR_OBJ_VISIBLE, 0u);
    EXPECT_NE(made[0]->obj_flags & KR_OBJ_GRASP, 0u);
    EXPECT_STREQ(made[0]->head.comment[3], "note");
    EXPECT_EQ(shapeFlags(made[0]), KR_SHAPE_BACKFACE);
    EXPECT_NE(made[1]->obj_flags & KR_OBJ_VISIBLE, 0u);
    EXPECT_EQ(made[1]->head.comment[3], nullptr);
    EXPECT_EQ(shapeFlags(made[1]), 0);
}

TEST_F(TraversalTest, AttributesAskForTheIdOfTheObjectTheyApplyTo) {
    // A counter of a mode other than 0 gives ids only where they are asked for.
    ASSERT_EQ(krSetupIdCounter(-100, -1, 1), 0);
    const std::vector<KrObj*> made = objectsMadeFrom(
        std::string(kV1) + "Cube { } Attributes { assignId TRUE } Cube { } Cube { }\n");
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->id, 0);
    // Only the Cube after the Attributes with assignId TRUE takes the counter's id, and the world
    // finds it by that id. The Cubes around it stay at 0.
    EXPECT_EQ(made[1]->id, -100);
    EXPECT_EQ(krGetObj(world, -100), made[1]);
    EXPECT_EQ(made[2]->id, 0);
}

struct ScriptCase {
    const char* name;
    std::string body;
    std::vector<std::string> procedures; // of each Cube's script, "" for none
    size_t warnings;
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

class ScriptInForce : public TraversalTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptInForce, IsAttachedToTheNextObject) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) + GetParam().body), 0) << reports;
    std::vector<std::string> procedures;
    // An object without a Script extension counts as the empty procedure, so the list has one
    // entry for each object.
    for (KrObj* object : objects()) {
        const auto* script = static_cast<const KrScript*>(krGetObjExtension(object, krScriptNode));
        procedures.push_back(script != nullptr ? script->procedure : "");
        if (script != nullptr) {
            EXPECT_EQ(script->scriptType, krScriptTcl);
        }
    }
    EXPECT_EQ(procedures, GetParam().procedures);
    EXPECT_EQ(countOf(reports, "procedure is ignored for non-strings."), GetParam().warnings)
        << reports;
}

// A Script with a procedure is used up by one object. A Script without one stays in force and
// warns once for each of the two Cubes, so the count is 2.
INSTANTIATE_TEST_SUITE_P(
    Traversal, ScriptInForce,
    ::testing::Values(
        ScriptCase{"UsedUpByOneObject",
                   "Script { procedure \"x\" scriptType \"TCL\" } Cube { } Cube { }",
                   {"x", ""},
                   0},
        ScriptCase{"WithoutProcedureStaysAndWarns", "Script { } Cube { } Cube { }", {"", ""}, 2},
        ScriptCase{"StaysInsideItsSeparator",
                   "Separator { Script { procedure \"x\" scriptType \"TCL\" } } Cube { }",
                   {"", ""},
                   0}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

TEST_F(TraversalTest, CalendarTaskIsReportedOnceAndDropped) {
    // Two Cubes follow the node, yet the report appears once, so the node is not applied again to
    // the second Cube.
    ASSERT_EQ(readAndTraverse(std::string(kV1) + "CalendarTask { } Cube { } Cube { }\n"), 0)
        << reports;
    EXPECT_EQ(countOf(reports, "The CalenderTask node is unsupported yet."), 1u) << reports;
}

TEST_F(TraversalTest, EveryEventHandlerInForceGoesToTheNextObjectOnly) {
    const std::vector<KrObj*> made = objectsMadeFrom(
        std::string(kV1) + "EventHandler { eventType RIGHT_BUTTON_DOWN userData \"a\" "
                           "function \"f\" scriptType TCL }\n"
                           "EventHandler { eventType (KEY_DOWN | FRAME) userData \"b\" "
                           "function \"exit\" scriptType C actionObject \"door\" }\n"
                           "Cube { } Cube { }\n");
    ASSERT_EQ(made.size(), 2u);
    // The last EventHandler read is in force first, so the first one read is
    // added last and heads the list.
    const KrEventHandler* newest = made[0]->eventHandlers;
    ASSERT_NE(newest, nullptr);
    ASSERT_NE(newest->next, nullptr);
    EXPECT_EQ(newest->next->next, nullptr);
    EXPECT_EQ(newest->eventMask, uint32_t{PICK}) << "a right button press is a pick";
    EXPECT_STREQ(newest->function, "f");
    const KrEventHandler* older = newest->next;
    EXPECT_EQ(older->eventMask, uint32_t{KEY_DOWN | FRAME});
    EXPECT_EQ(older->scriptType, krScriptNative);
    EXPECT_EQ(older->callback, nullptr) << "a C function named in a file never becomes code";
    EXPECT_STREQ(older->actionObject, "door");
    // The object's mask is the union of its handlers' masks: KEY_DOWN | FRAME from the older
    // handler and PICK from the right button press.
    EXPECT_EQ(made[0]->eventMask, uint32_t{KEY_DOWN | FRAME | PICK});
    // The FRAME handler is counted once in the world's frame cache.
    EXPECT_EQ(world->eventHandlerCaches[KR_CACHE_FRAME].count, 1);
    EXPECT_EQ(made[1]->eventHandlers, nullptr);
    // No report at all: a C function name is accepted silently, though it never becomes a
    // callback.
    EXPECT_EQ(reports, "");
}

TEST_F(TraversalTest, TasksBecomeTimeOutsOfTheNextObject) {
    // With the clock at 50 s and 0 ms, the SporadicTask's 2500 ms falls due at 52 s and 500 ms.
    KrManualClock clock{{50, 0}};
    const std::vector<KrObj*> made =
        objectsMadeFrom(std::string(kV1) + "PeriodicTask { function \"tick\" scriptType TCL }\n"
                                           "SporadicTask { millisecond 2500 function \"once\" "
                                           "scriptType PYTHON }\n"
                                           "Cube { } Cube { }\n");
    ASSERT_EQ(made.size(), 2u);
    const KrTimeOutHandlerList* first = world->timeOuts;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    // The PeriodicTask read first heads the list and is tied to the first Cube's head. The list
    // holds exactly two entries, so the second Cube queued nothing.
    EXPECT_EQ(first->object, &made[0]->head);
    EXPECT_EQ(first->taskType, 1);
    EXPECT_EQ(first->interval, 100u);
    EXPECT_STREQ(first->function, "tick");
    EXPECT_EQ(first->next->taskType, 0);
    EXPECT_EQ(first->next->dueSeconds, 52u);
    EXPECT_EQ(first->next->dueMilliseconds, 500u);
    EXPECT_EQ(reports, "");
}

TEST_F(TraversalTest, APeriodicTaskWithoutIntervalIsRefusedAndQueuesNothing) {
    ASSERT_EQ(readAndTraverse(std::string(kV1) +
                              "PeriodicTask { millisecond -1 function \"f\" scriptType TCL }\n"
                              "Cube { }\n"),
              0)
        << reports;
    // The interval -1 is refused by krAddTimeOutHandler. The failure is reported under the trvCube
    // caller name, yet the walk still returns 0.
    EXPECT_EQ(world->timeOuts, nullptr);
    EXPECT_NE(reports.find("KrWarning: krAddTimeOutHandler: invalid interval -1\n"),
              std::string::npos)
        << reports;
    EXPECT_NE(reports.find("trvCube: krPFsetKrPeriodicTask( ) failed."), std::string::npos)
        << reports;
}

TEST_F(TraversalTest, ARefusedTaskHoldsBackNoOtherAndIsNotTriedAgain) {
    const std::vector<KrObj*> made = objectsMadeFrom(
        std::string(kV1) + "PeriodicTask { millisecond 300 function \"kept\" scriptType TCL }\n"
                           "PeriodicTask { millisecond 0 function \"f\" scriptType TCL }\n"
                           "Cube { } Cube { }\n");
    ASSERT_EQ(made.size(), 2u);
    ASSERT_NE(world->timeOuts, nullptr);
    // The 300 ms task is queued for the first Cube. The 0 ms one is refused once and is not tried
    // again for the second Cube, so only one warning appears.
    EXPECT_EQ(world->timeOuts->next, nullptr);
    EXPECT_EQ(world->timeOuts->object, &made[0]->head);
    EXPECT_STREQ(world->timeOuts->function, "kept");
    EXPECT_EQ(countOf(reports, "invalid interval 0"), 1u) << reports;
}

TEST_F(TraversalTest, AttributesTellTheWriterOfDoubleSidesAndComments) {
    // These writer flags are global, so they are zeroed before and after the test.
    krPF1to2dumpSetDblsideAttributes(0);
    krPF1to2dumpSetCommentAttributes(0);
    ASSERT_EQ(readAndTraverse(std::string(kV1) + "Attributes { comment \"\" } Cube { }\n"), 0)
        << reports;
    EXPECT_EQ(krPF1to2dumpGetCommentAttributes(), 0) << "an empty comment is no comment";
    // A second reading in the same fixture adds its tops to the first ones; the fixture deletes
    // them all in TearDown.
    ASSERT_EQ(
        readAndTraverse(std::string(kV1) + "Attributes { dblside TRUE comment \"x\" } Cube { }\n"),
        0)
        << reports;
    EXPECT_EQ(krPF1to2dumpGetDblsideAttributes(), 1);
    EXPECT_EQ(krPF1to2dumpGetCommentAttributes(), 1);
    krPF1to2dumpSetDblsideAttributes(0);
    krPF1to2dumpSetCommentAttributes(0);
}

TEST_F(TraversalTest, AnUnknownScriptTypeFailsTheReading) {
    // The unknown type makes readAndTraverse return a nonzero result, and the message quotes the
    // type as written.
    EXPECT_NE(readAndTraverse(std::string(kV1) + "EventHandler { scriptType PERL } Cube { }\n"), 0);
    EXPECT_NE(reports.find("Unknown 'PERL' script type."), std::string::npos) << reports;
}

TEST_F(TraversalTest, KavoAppearanceGoesToTheNextVrml2ObjectOnly) {
    const std::vector<KrObj*> made = objectsMadeFrom(
        std::string(kV2) + "Kavo_Appearance { backface TRUE description \"glass\" }\n"
                           "Sphere { } Sphere { }\n");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_STREQ(made[0]->head.comment[3], "glass");
    // In VRML 2, backface TRUE shows up as KR_SHAPE_DBLSIDE on the shape, whereas the Attributes
    // backface in VRML 1.0 gives KR_SHAPE_BACKFACE.
    EXPECT_EQ(shapeFlags(made[0]), KR_SHAPE_DBLSIDE);
    EXPECT_EQ(made[1]->head.comment[3], nullptr);
    EXPECT_EQ(shapeFlags(made[1]), 0);
}

} // namespace

// Directions print as their three numbers.
void PrintTo(const KrSFVec3f& v, std::ostream* out) {
    *out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

// The local -Z axis taken through the matrix as a row vector.
KrSFVec3f turnedMinusZ(const KrRotateTrans& rt) {
    // Multiplying the row vector (0,0,-1) by the matrix picks row 2, negated.
    return KrSFVec3f{-rt.m[2][0], -rt.m[2][1], -rt.m[2][2]};
}

class DirectionTest : public ::testing::TestWithParam<KrSFVec3f> {};

// Example: (1,-2,3) has length √14, so -Z must be turned to (1,-2,3)/√14 within 1e-9.
TEST_P(DirectionTest, TurnsMinusZToTheDirection) {
    KrSFVec3f direction = GetParam();
    KrRotateTrans rt;
    krPFsetKrRTForDirection(&direction, &rt);
    double length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                              direction.z * direction.z);
    KrSFVec3f turned = turnedMinusZ(rt);
    EXPECT_NEAR(turned.x, direction.x / length, 1e-9);
    EXPECT_NEAR(turned.y, direction.y / length, 1e-9);
    EXPECT_NEAR(turned.z, direction.z / length, 1e-9);
    for (int row = 0; row < 3; ++row) // a rotation: rows of unit length
        EXPECT_NEAR(rt.m[row][0] * rt.m[row][0] + rt.m[row][1] * rt.m[row][1] +
                        rt.m[row][2] * rt.m[row][2],
                    1.0, 1e-9);
}

// The cases include -Z itself, where no turn is needed, both signs of Y, and directions that are
// not of unit length.
INSTANTIATE_TEST_SUITE_P(Traversal, DirectionTest,
                         ::testing::Values(KrSFVec3f{0, 0, -1}, KrSFVec3f{1, 0, 0},
                                           KrSFVec3f{1, -2, 3}, KrSFVec3f{0, 5, 0},
                                           KrSFVec3f{0, -1, 0}));

// A zero direction and a zero axis both give the identity, checked on two diagonal entries and one
// off-diagonal entry.
TEST(TransformBuilders, ZeroDirectionAndAxisGiveIdentity) {
    KrRotateTrans rt;
    KrSFVec3f zero{0, 0, 0};
    krPFsetKrRTForDirection(&zero, &rt);
    EXPECT_EQ(rt.m[0][0], 1.0);
    EXPECT_EQ(rt.m[2][2], 1.0);
    KrSFRotation noAxis{0, 0, 0, 1.0};
    krPFsetKrRTForRotation(&noAxis, &rt);
    EXPECT_EQ(rt.m[1][1], 1.0);
    EXPECT_EQ(rt.m[0][1], 0.0);
}

} // namespace

namespace {

// Builds objects straight from one reused record, without the text reader, to see where the
// pending scale from krPFsetScaleInTransform goes.
class PendingScaleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world = krNewWorld(nullptr);
        krPFsetKrWorld(world);
        // A VRML 2 Transform record. The test switches its version between calls.
        record.type = krGETransform;
        record.version = krGEversionMovingWorlds;
    }
    void TearDown() override {
        for (KrObj* object : made)
            krDeleteKrObj(object);
        krPFclrKrWorld();
        krDeleteWorld(world);
    }

    // Each call builds a new object from the same record and keeps it for TearDown, so record.obj
    // is always the latest one.
    KrSFVec3f scaleOfNextObject() {
        EXPECT_EQ(krPFnewKrObj(&record), 0);
        made.push_back(record.obj);
        return krGFgetKrObjScale(record.obj);
    }

    KrWorld* world = nullptr;
    VpNodeList record{};
    std::vector<KrObj*> made;
};

TEST_F(PendingScaleTest, GoesToTheNextVrml2ObjectOnly) {
    const double scale[3] = {1, 2, 0};
    krPFsetScaleInTransform(scale);
    // A VRML 1.0 object's transforms carry every scale in force already.
    record.version = krGEversionVRML10;
    EXPECT_EQ(scaleOfNextObject().y, 1.0);
    record.version = krGEversionMovingWorlds;
    // The pending scale 1 2 0 reaches the first VRML 2 object with its zero z raised to 0.000001.
    // It is then used up, so the next object shows 1 again.
    KrSFVec3f first = scaleOfNextObject();
    EXPECT_EQ(first.y, 2.0);
    EXPECT_EQ(first.z, 0.000001) << "a zero component would make the transform singular";
    EXPECT_EQ(scaleOfNextObject().y, 1.0);
    const double unit[3] = {1, 1, 1};
    // Setting a unit scale as pending also leaves the next object at 1.
    krPFsetScaleInTransform(unit);
    EXPECT_EQ(scaleOfNextObject().z, 1.0);
}

} // namespace

namespace {

// Info settings read while the parser fills a world.
class SettingReadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Diagnostics are collected in reports. The sink in place before is kept so that TearDown
        // can put it back.
        previousSink = krSetDiagnosticSink([this](std::string_view text) { reports += text; });
        krGFinitMessageTable();
        world = krNewWorld(nullptr);
        krSetCurrentWorld(world);
        // The entry points into fileName's buffer, which is why the name is kept as a member for
        // the whole test. The hash lets relative URLs resolve against the file's directory.
        fileEntry.url = fileEntry.abs_url = fileName.data();
        ASSERT_EQ(krPFaddKrUrlHash(&fileEntry), 0);
        krPFsetKrWorld(world);
    }

    void TearDown() override {
        // Undoes SetUp in reverse order, ending with the previous sink.
        krPFclrKrWorld();
        krPFdelKrUrlHash();
        krSetCurrentWorld(nullptr);
        krDeleteWorld(world);
        krSetDiagnosticSink(previousSink);
    }

    std::string fileName = "/data/scenes/main.wrl";
    KrUrlHash fileEntry{};
    KrWorld* world = nullptr;
    std::string reports;
    KrDiagnosticSink previousSink;
};

TEST_F(SettingReadersTest, ReadNumbersAndUrlsAsTheParserDoes) {
    // A value that is not a number returns -1 and a conversion message, and armLengthSquared is
    // expected to be -1 afterwards.
    EXPECT_EQ(krPFsetTravInfo("ArmLength", "far", world), -1);
    EXPECT_NE(reports.find("Can't convert strings to value!"), std::string::npos) << reports;
    EXPECT_EQ(world->armLengthSquared, -1);

    // The relative name resolves against the directory of the file entered in the hash.
    EXPECT_EQ(krPFsetTravInfo("BackgroundImage", "sky.gif", world), 0) << reports;
    ASSERT_EQ(world->background.rightUrl.count, 1);
    EXPECT_STREQ(world->background.rightUrl.entries[0]->abs_url, "/data/scenes/sky.gif");
}

TEST_F(SettingReadersTest, LibraryReadersComeBackWithTheParserWorldCleared) {
    // With the parser world cleared, the same bad value gives the library's "not a number" message
    // instead of the parser's conversion message.
    krPFclrKrWorld();
    EXPECT_EQ(krPFsetTravInfo("ArmLength", "far", world), -1);
    EXPECT_NE(reports.find("'far' is not a number."), std::string::npos) << reports;
    EXPECT_EQ(reports.find("Can't convert strings to value!"), std::string::npos) << reports;
}

} // namespace
