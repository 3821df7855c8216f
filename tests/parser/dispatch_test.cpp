/*
 * Checks the node dispatch table and the field-name search used with it. krPFsearchFieldInfo
 * matches a name against a table and also accepts the set_ and _changed event forms. Every
 * registered reader's table must give event rows the kind their names imply. A fixture swaps
 * Viewpoint's row for one whose create fails, then checks what the dispatch functions return and
 * report for empty rows, failed creation, a missing set hook and restoring a row. The last suite
 * checks which flag bit krPFsetBackfaceInKrFace writes on each face of a chain.
 */
#include "dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/node_types.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "parser_messages.h"
#include "readers/reader_rows.h"

namespace {

// scale and translation are exposedField rows (kind 1), and width is a plain field (kind 0).
constexpr VpFieldInfo kTransformLike[] = {
    {1, krGEsfVec3f, krGEfieldScale, "scale"},
    {1, krGEsfVec3f, krGEfieldTranslation, "translation"},
    {0, krGEsfFloat, krGEfieldWidth, "width"},
    {0, 0, 0, ""},
};

struct SearchCase {
    const char* name;
    int result;
    int id; // 231 when nothing is written
    int type;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << c.name;
}

class FieldSearchTest : public ::testing::TestWithParam<SearchCase> {};

// fieldId starts as krGEfieldEmptyName, so a miss leaves it unchanged and a hit shows the row's id
// and type copied in.
TEST_P(FieldSearchTest, FindsFieldAndItsEventNames) {
    std::string name = GetParam().name;
    VpFieldList field{};
    field.fieldId = krGEfieldEmptyName;
    field.name = name.data();
    field.kind = 2;
    EXPECT_EQ(krPFsearchFieldInfo(kTransformLike, &field), GetParam().result);
    EXPECT_EQ(field.fieldId, GetParam().id);
    EXPECT_EQ(field.type, GetParam().type);
    EXPECT_EQ(field.kind, 2); // the row's declaration kind is not copied
}

// The event forms match only for exposedField rows here. "scalechanged" lacks the underscore,
// "set_scale_changed" uses both forms at once, and "Scale" fails because matching is case
// sensitive.
INSTANTIATE_TEST_SUITE_P(
    Names, FieldSearchTest,
    ::testing::Values(SearchCase{"scale", 0, krGEfieldScale, krGEsfVec3f},
                      SearchCase{"set_scale", 0, krGEfieldScale, krGEsfVec3f},
                      SearchCase{"scale_changed", 0, krGEfieldScale, krGEsfVec3f},
                      SearchCase{"translation_changed", 0, krGEfieldTranslation, krGEsfVec3f},
                      SearchCase{"width", 0, krGEfieldWidth, krGEsfFloat},
                      SearchCase{"scalechanged", -1, krGEfieldEmptyName, 0},
                      SearchCase{"set_", -1, krGEfieldEmptyName, 0},
                      SearchCase{"set_scale_changed", -1, krGEfieldEmptyName, 0},
                      SearchCase{"scale_", -1, krGEfieldEmptyName, 0},
                      SearchCase{"Scale", -1, krGEfieldEmptyName, 0},
                      SearchCase{"", -1, krGEfieldEmptyName, 0}));

// Event names say which way an event goes; a row's declaration kind must
// agree, or ROUTE and PROTO checks see an eventIn as an eventOut.
TEST(FieldTables, EventRowsCarryTheKindTheirNameSays) {
    // Visits every node type from 1 to krGEVRMLTypeCount and skips types with no reader or no
    // field table.
    for (int type = 1; type <= krGEVRMLTypeCount; ++type) {
        const VpNodeReader* reader = krPFnodeReader(type);
        if (reader == nullptr || reader->getFieldInfo == nullptr)
            continue;
        // The row whose type is 0 ends each table.
        for (const VpFieldInfo* row = reader->getFieldInfo(); row->type != 0; ++row) {
            const std::string name = row->name;
            SCOPED_TRACE(std::to_string(type) + " " + name);
            if (name.starts_with("set_")) {
                EXPECT_EQ(row->kind, kEventIn);
            }
            if (name.ends_with("_changed") || name == "isBound" || name == "isActive" ||
                name == "bindTime") {
                EXPECT_EQ(row->kind, kEventOut);
            }
        }
    }
}

// Counts calls, so a test can see that creation was tried exactly once.
int createCount = 0;
void* createFails() {
    ++createCount;
    return nullptr;
}
const VpFieldInfo* viewpointFields() {
    return kTransformLike;
}
// Every hook is null except create, which always fails, and the last slot, which returns
// kTransformLike.
constexpr VpNodeReader kFailingReader = {createFails, nullptr, nullptr, nullptr,        nullptr,
                                         nullptr,     nullptr, nullptr, viewpointFields};

class DispatchTest : public ::testing::Test {
  protected:
    // The pushed file name is why each warning below is followed by "VRML file: d.wrl".
    void SetUp() override {
        krPFreplaceNodeReader(krGEViewpoint, &kFailingReader);
        krPFaddFileName("d.wrl");
    }
    void TearDown() override {
        krPFreplaceNodeReader(krGEViewpoint, nullptr);
        krPFdelFileName();
    }
    KrDiagnosticCapture capture;
};

// PerspectiveCamera is answered from Viewpoint's row, so the swapped table comes back for both
// types.
TEST_F(DispatchTest, PerspectiveCameraAnswersWithViewpointTable) {
    EXPECT_EQ(krPFgetFieldInfo(krGEPerspectiveCamera, 0), kTransformLike);
    EXPECT_EQ(krPFgetFieldInfo(krGEViewpoint, 0), kTransformLike);
    EXPECT_EQ(capture.text(), "");
}

// krPFchkNode answers 0 for a type with an empty row without warning, while each of the other
// three calls fails and warns once, in call order.
TEST_F(DispatchTest, EmptyRowsAreReportedUnsupported) {
    VpNodeList record{};
    record.type = krGEKinJoint;
    VpFieldList field{};
    EXPECT_EQ(krPFchkNode(krGEKinJoint), 0);
    EXPECT_EQ(krPFnewNode(&record), -1);
    EXPECT_EQ(krPFsrhNode(&record, &field), -1);
    EXPECT_EQ(krPFgetFieldInfo(krGEKinJoint, 0), nullptr);
    EXPECT_EQ(capture.text(), "KrWarning: krPFnewNode: 'KinJoint' is unsupported yet.\n"
                              "VRML file: d.wrl\n"
                              "KrWarning: krPFsrhNode: 'KinJoint' is unsupported yet.\n"
                              "VRML file: d.wrl\n"
                              "KrWarning: krPFgetFieldInfo: 'KinJoint' is unsupported yet.\n"
                              "VRML file: d.wrl\n");
}

// A null from create is reported as -5, and nodeData stays null.
TEST_F(DispatchTest, FailedCreationIsOutOfMemory) {
    VpNodeList record{};
    record.type = krGEViewpoint;
    createCount = 0;
    EXPECT_EQ(krPFchkNode(krGEViewpoint), 1);
    EXPECT_EQ(krPFnewNode(&record), -5);
    EXPECT_EQ(createCount, 1);
    EXPECT_EQ(record.nodeData, nullptr);
}

// With no set hook, the value pointer is stored in the field and 0 is returned.
TEST_F(DispatchTest, SetWithoutSlotKeepsValueAndSucceeds) {
    VpNodeList record{};
    record.type = krGEViewpoint;
    VpFieldList field{};
    int value = 7;
    EXPECT_EQ(krPFsetNode(&record, &field, &value), 0);
    EXPECT_EQ(field.value, &value);
}

// Replacing a row returns the previous one, and passing nullptr brings back the built-in reader;
// an index of -1 or of krPEdispatchRows is out of range and gives nullptr.
TEST_F(DispatchTest, ReplacedRowIsRestored) {
    EXPECT_EQ(krPFreplaceNodeReader(krGEViewpoint, nullptr), &kFailingReader);
    EXPECT_EQ(krPFnodeReader(krGEViewpoint), &krPFViewpointReader);
    EXPECT_EQ(krPFnodeReader(-1), nullptr);
    EXPECT_EQ(krPFnodeReader(krPEdispatchRows), nullptr);
}

} // namespace

namespace {

// The flags both faces hold before the call, and what both must hold after it.
struct BackfaceCase {
    int type;
    int solid;
    std::uint8_t before;
    std::uint8_t after;
};

void PrintTo(const BackfaceCase& c, std::ostream* out) {
    *out << "type " << c.type << " solid " << c.solid;
}

class BackfaceTest : public ::testing::TestWithParam<BackfaceCase> {};

// The two faces are chained through head.next, so both flags show whether the call walks the whole
// chain.
TEST_P(BackfaceTest, MarksEveryFaceOfChainDoubleSidedUnlessSolid) {
    KrShape faces[2] = {};
    faces[0].head.next = &faces[1].head;
    faces[0].flags = faces[1].flags = GetParam().before;
    krPFsetBackfaceInKrFace(GetParam().type, &faces[0].head, GetParam().solid);
    EXPECT_EQ(faces[0].flags, GetParam().after);
    EXPECT_EQ(faces[1].flags, GetParam().after);
}

// Only bit 0x20 changes. It is set for IndexedFaceSet with solid 0 (0x40 to 0x60) and for
// ElevationGrid with solid 2 (0x00 to 0x20), cleared for Extrusion with solid 1 (0xE0 to 0xC0),
// and left alone for Cube (0x40 stays 0x40).
INSTANTIATE_TEST_SUITE_P(Types, BackfaceTest,
                         ::testing::Values(BackfaceCase{krGEIndexedFaceSet, 0, 0x40, 0x60},
                                           BackfaceCase{krGEElevationGrid, 2, 0x00, 0x20},
                                           BackfaceCase{krGEExtrusion, 1, 0xE0, 0xC0},
                                           BackfaceCase{krGECube, 0, 0x40, 0x40}));

} // namespace
