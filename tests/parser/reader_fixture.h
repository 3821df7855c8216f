// Reads small VRML texts through the real lexer and statement reader, with
// small stand-in node readers for the types the tests use.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "base/sf_values.h"
#include "declarations.h"
#include "dispatch.h"
#include "host/messages.h"
#include "host/url_cache.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "statements.h"
#include "value_readers.h"

namespace reader_test {

// What a stand-in reader's set slot received, one text per call.
struct StandInData {
    VpInterfaceHead interface; // empty: PROTO rows need the head first
    // One "name=value" text per call of setStandIn, in the order the calls came.
    std::vector<std::string> sets;
};

// Numbers as %g, list elements and tuple parts separated by one blank, node
// values as "nodes:" and their record count.
inline std::string formatNumber(double number) {
    // %g of any double fits in 32 bytes, and snprintf would cut it short rather than overrun.
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

// Joins with single blanks, so {1, 0.5} gives "1 0.5"; a count of 0 gives an empty string.
inline std::string formatNumbers(const double* numbers, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(i > 0 ? " " : "").append(formatNumber(numbers[i]));
    return text;
}

// List must have count and array members; value is the untyped pointer that the set slot received.
template <typename List, typename Format> std::string formatList(const void* value, Format format) {
    const auto* list = static_cast<const List*>(value);
    std::string text;
    for (int i = 0; i < list->count; ++i)
        text.append(i > 0 ? " " : "").append(format(list->array[i]));
    return text;
}

template <typename Tuple> std::string formatTuple(const Tuple& tuple) {
    // Treats the tuple as packed doubles: a three-double KrSFVec3f prints three numbers. This
    // relies on the tuple holding nothing but doubles.
    return formatNumbers(reinterpret_cast<const double*>(&tuple), sizeof(Tuple) / sizeof(double));
}

inline std::string formatValue(int type, const void* value) {
    auto integer = [](int32_t number) { return std::to_string(number); };
    switch (type) {
    case krGEsfBool:
    case krGEsfInt32:
        // Both SFBool and SFInt32 values are read as int32_t.
        return std::to_string(*static_cast<const int32_t*>(value));
    case krGEsfBitMask:
        // Read as unsigned, so a mask with the top bit set prints as a positive number.
        return std::to_string(*static_cast<const uint32_t*>(value));
    case krGEsfFloat:
    case krGEsfTime:
        return formatNumber(*static_cast<const double*>(value));
    case krGEsfColor:
    case krGEsfVec3f:
        return formatNumbers(static_cast<const double*>(value), 3);
    case krGEsfVec2f:
        return formatNumbers(static_cast<const double*>(value), 2);
    case krGEsfRotation:
        return formatNumbers(static_cast<const double*>(value), 4);
    case krGEsfMatrix:
        return formatNumbers(static_cast<const double*>(value), 16);
    case krGEsfString:
    case krGEsfEnum:
        return static_cast<const char*>(value);
    case krGEsfImage: {
        const auto* image = static_cast<const KrSFImage*>(value);
        std::string text = std::to_string(image->width) + " " + std::to_string(image->height) +
                           " " + std::to_string(image->components);
        // The product is taken in 64 bits. A 2 by 3 image prints "2 3", its component count, then
        // 6 pixel integers.
        for (int64_t i = 0; i < int64_t{image->width} * image->height; ++i)
            text.append(" ").append(std::to_string(image->pixels[i]));
        return text;
    }
    case krGEsfNode:
        // An SFNode value is shown as its record count, not its content.
        return "nodes:" + std::to_string(static_cast<const VpSFNode*>(value)->count);
    case krGEmfNode: {
        const auto* list = static_cast<const VpMFNode*>(value);
        std::string text = "nodes:";
        for (int i = 0; i < list->count; ++i)
            text.append(i > 0 ? "+" : "").append(std::to_string(list->nodes[i].count));
        return text;
    }
    case krGEmfBool:
        return formatList<KrMFBool>(value, integer);
    case krGEmfInt32:
        return formatList<KrMFInt32>(value, integer);
    case krGEmfFloat:
        return formatList<KrMFFloat>(value, formatNumber);
    case krGEmfTime:
        return formatList<KrMFTime>(value, formatNumber);
    case krGEmfString:
        // Strings are appended as they are, so a blank inside one looks like a separator.
        return formatList<KrMFString>(value, [](const char* text) { return std::string(text); });
    case krGEmfColor:
        return formatList<KrMFColor>(value, formatTuple<KrSFColor>);
    case krGEmfVec2f:
        return formatList<KrMFVec2f>(value, formatTuple<KrSFVec2f>);
    case krGEmfVec3f:
        return formatList<KrMFVec3f>(value, formatTuple<KrSFVec3f>);
    case krGEmfRotation:
        return formatList<KrMFRotation>(value, formatTuple<KrSFRotation>);
    default:
        // Any type not listed prints as "?", so a test sees it instead of reading the value
        // wrongly.
        return "?";
    }
}

// Declarations without value (events, EXTERNPROTO interfaces) arrive as the
// integer 1.
inline bool isDeclaration(const VpNodeList* record, const VpFieldList* field) {
    // In an EXTERNPROTO record every field except url counts as a declaration; only url carries a
    // value.
    return field->kind == 3 || field->kind == 4 ||
           (record->kind == krPEnodeEXTERNPROTO && field->fieldId != krGEfieldUrl);
}

inline std::string describeValue(const VpNodeList* record, const VpFieldList* field, void* value) {
    if (field->fieldId == krGEfieldIS)
        return "IS " + std::string(static_cast<const char*>(value));
    if (isDeclaration(record, field))
        return *static_cast<const int*>(value) == 1 ? "declared" : "bad declaration";
    return formatValue(field->type, value);
}

// A set slot owns what it is handed; the stand-in releases it at once, the
// way a node record would when it is deleted.
inline void releaseValue(const VpNodeList* record, const VpFieldList* field, void* value) {
    // IS texts and declarations are not values owned by the slot, so nothing is released for them.
    if (field->fieldId == krGEfieldIS || isDeclaration(record, field))
        return;
    krPFfreeFieldValue(field->type, krPFcopyFieldValue(field->type, value));
}

// Allocates the per-record data that setStandIn appends to; destroyStandIn frees it.
inline void* createStandIn() {
    return new StandInData{};
}
inline void destroyStandIn(void* data) {
    delete static_cast<StandInData*>(data);
}
// Appends "name=value" to the record's data, then releases the value; it returns 0 in every case.
inline int setStandIn(VpNodeList* record, VpFieldList* field, void* value) {
    static_cast<StandInData*>(record->nodeData)
        ->sets.push_back(std::string(field->name) + "=" + describeValue(record, field, value));
    releaseValue(record, field, value);
    return 0;
}

// The row of zeros with an empty name closes the table.
inline constexpr VpFieldInfo kStandInFields[] = {
    {2, krGEsfFloat, krGEfieldHeight, "height"},
    {1, krGEsfVec3f, krGEfieldScale, "scale"},
    {1, krGEmfNode, krGEfieldChildren, "children"},
    {0, krGEsfFloat, krGEfieldWidth, "width"},
    {0, 0, 0, ""},
};
inline int searchStandIn(VpFieldList* field) {
    return krPFsearchFieldInfo(kStandInFields, field);
}
// Knows no field name at all; with kInterfaceReader every name therefore comes as a declaration.
inline int searchNothing(VpFieldList*) {
    return -1;
}
inline const VpFieldInfo* standInFieldInfo() {
    return kStandInFields;
}

// Create, destroy, set and search slots, then four empty slots and the field-info slot.
inline constexpr VpNodeReader kStandInReader = {createStandIn, destroyStandIn, setStandIn,
                                                searchStandIn, nullptr,        nullptr,
                                                nullptr,       nullptr,        standInFieldInfo};
// PROTO and EXTERNPROTO records: every name arrives as a declaration.
inline constexpr VpNodeReader kInterfaceReader = {createStandIn, destroyStandIn, setStandIn,
                                                  searchNothing, nullptr,        nullptr,
                                                  nullptr,       nullptr,        nullptr};

// Types given the test reader in SetUp and unset again in TearDown.
inline constexpr int kStandInTypes[] = {krGECube,  krGESphere,    krGESeparator,
                                        krGEGroup, krGETransform, krGEViewpoint};

class ReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // All diagnostics go into reports for the test to check; the previous sink is kept and
        // restored in TearDown.
        previousSink = krSetDiagnosticSink([this](std::string_view text) { reports += text; });
        krGFinitMessageTable();
        for (int type : kStandInTypes)
            krPFreplaceNodeReader(type, &kStandInReader);
        krPFreplaceNodeReader(krGEPROTO, &kInterfaceReader);
        krPFreplaceNodeReader(0, &kInterfaceReader);
        krPFreplaceNodeReader(krGEEXTERNPROTO, &kInterfaceReader);
        // Clears the version type, starts the lexer and empties the record list, so each test
        // reads from a clean state.
        krPFclearVRMLVersionType();
        krPFyyInit();
        krPFclrVpNodeList();
        // Objects record the file they came from, as in a real reading.
        krPFaddKrUrlHash(&fileEntry);
    }

    void TearDown() override {
        // Pops the entry pushed in SetUp, then deletes the records from the tail before the list
        // is cleared.
        krPFpopKrUrlHash();
        krPFdelVpNodeListFromTail(krPFgetTailVpNodeList());
        krPFclrVpNodeList();
        krPFclearFields();
        // The readers are unset only after the records are deleted, since the records' data is
        // freed through them.
        for (int type : kStandInTypes)
            krPFreplaceNodeReader(type, nullptr);
        krPFreplaceNodeReader(krGEPROTO, nullptr);
        krPFreplaceNodeReader(0, nullptr);
        krPFreplaceNodeReader(krGEEXTERNPROTO, nullptr);
        // The lexer's file is closed before the temporary file is removed.
        krPFyyFclose();
        krPFdelFileName();
        krPFclearVRMLVersionType();
        krSetDiagnosticSink(previousSink);
        // The error_code overload does not throw when read was never called and no file exists.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    // Reads a whole text as the file t.wrl.
    int read(const std::string& content) {
        // One path per process, reused for every read in a test.
        path = std::filesystem::temp_directory_path() /
               ("reader_test_" + std::to_string(::getpid()) + ".wrl");
        // Binary mode writes the text byte for byte, with no newline translation.
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(krPFyyFopen(path.c_str()), 0);
        // Messages name t.wrl, whatever the temporary path is.
        krPFaddFileName("t.wrl");
        return krPFreadNode(krPEreadFile);
    }

    std::vector<VpNodeList*> records() const {
        std::vector<VpNodeList*> all;
        for (VpNodeList* record = krPFgetHeadVpNodeList(); record != nullptr; record = record->next)
            all.push_back(record);
        return all;
    }

    std::vector<int> types() const {
        std::vector<int> all;
        for (VpNodeList* record : records())
            all.push_back(record->type);
        return all;
    }

    // Set calls of every record: records separated by "|", calls by ",".
    std::string allSets() const {
        std::string text;
        for (VpNodeList* record : records()) {
            if (record != krPFgetHeadVpNodeList())
                text += "|";
            if (record->nodeData == nullptr)
                continue;
            for (const std::string& call : sets(record))
                text += (text.empty() || text.back() == '|' ? "" : ",") + call;
        }
        return text;
    }

    static std::vector<std::string> sets(const VpNodeList* record) {
        // Returns a copy of the record's calls.
        return static_cast<const StandInData*>(record->nodeData)->sets;
    }

    std::filesystem::path path;
    // Zero-initialised and pushed in SetUp, so every record read has a file entry.
    KrUrlHash fileEntry{};
    std::string reports;
    KrDiagnosticSink previousSink;
};

} // namespace reader_test
