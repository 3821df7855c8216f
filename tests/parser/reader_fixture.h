// Reads small VRML texts through the real lexer and statement reader, with
// small stand-in node readers for the types the tests use.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/node_types.h"
#include "declarations.h"
#include "dispatch.h"
#include "host/messages.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"
#include "statements.h"

namespace reader_test {

// What a stand-in reader's set slot received, one text per call.
struct StandInData {
    VpInterfaceHead interface; // empty: PROTO rows need the head first
    std::vector<std::string> sets;
};

// Declarations without value (events, EXTERNPROTO interfaces) arrive as the
// integer 1.
inline std::string describeValue(const VpNodeList* record, const VpFieldList* field, void* value) {
    if (field->fieldId == krGEfieldIS)
        return "IS " + std::string(static_cast<const char*>(value));
    bool declaration = field->kind == 3 || field->kind == 4 ||
                       (record->kind == krPEnodeEXTERNPROTO && field->fieldId != krGEfieldUrl);
    if (declaration)
        return *static_cast<const int*>(value) == 1 ? "declared" : "bad declaration";
    if (field->type == krGEsfNode || field->type == krGEmfNode)
        return "node";
    return static_cast<const char*>(value);
}

inline void* createStandIn() {
    return new StandInData{};
}
inline void destroyStandIn(void* data) {
    delete static_cast<StandInData*>(data);
}
inline int setStandIn(VpNodeList* record, VpFieldList* field, void* value) {
    static_cast<StandInData*>(record->nodeData)
        ->sets.push_back(std::string(field->name) + "=" + describeValue(record, field, value));
    return 0;
}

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
inline int searchNothing(VpFieldList*) {
    return -1;
}
inline const VpFieldInfo* standInFieldInfo() {
    return kStandInFields;
}

inline constexpr VpNodeReader kStandInReader = {createStandIn, destroyStandIn, setStandIn,
                                                searchStandIn, nullptr,        nullptr,
                                                nullptr,       nullptr,        standInFieldInfo};
// PROTO and EXTERNPROTO records: every name arrives as a declaration.
inline constexpr VpNodeReader kInterfaceReader = {createStandIn, destroyStandIn, setStandIn,
                                                  searchNothing, nullptr,        nullptr,
                                                  nullptr,       nullptr,        nullptr};

inline constexpr int kStandInTypes[] = {krGECube,  krGESphere,    krGESeparator,
                                        krGEGroup, krGETransform, krGEViewpoint};

class ReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousSink = krSetDiagnosticSink([this](std::string_view text) { reports += text; });
        krGFinitMessageTable();
        for (int type : kStandInTypes)
            krPFreplaceNodeReader(type, &kStandInReader);
        krPFreplaceNodeReader(krGEPROTO, &kInterfaceReader);
        krPFreplaceNodeReader(0, &kInterfaceReader);
        krPFreplaceNodeReader(krGEEXTERNPROTO, &kInterfaceReader);
        krPFclearVRMLVersionType();
        krPFyyInit();
        krPFclrVpNodeList();
    }

    void TearDown() override {
        krPFdelVpNodeListFromTail(krPFgetTailVpNodeList());
        krPFclrVpNodeList();
        krPFclearFields();
        for (int type : kStandInTypes)
            krPFreplaceNodeReader(type, nullptr);
        krPFreplaceNodeReader(krGEPROTO, nullptr);
        krPFreplaceNodeReader(0, nullptr);
        krPFreplaceNodeReader(krGEEXTERNPROTO, nullptr);
        krPFyyFclose();
        krPFdelFileName();
        krPFclearVRMLVersionType();
        krSetDiagnosticSink(previousSink);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    // Reads a whole text as the file t.wrl.
    int read(const std::string& content) {
        path = std::filesystem::temp_directory_path() /
               ("reader_test_" + std::to_string(::getpid()) + ".wrl");
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(krPFyyFopen(path.c_str()), 0);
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
        return static_cast<const StandInData*>(record->nodeData)->sets;
    }

    std::filesystem::path path;
    std::string reports;
    KrDiagnosticSink previousSink;
};

} // namespace reader_test
