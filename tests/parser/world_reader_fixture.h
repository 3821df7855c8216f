// Reads small VRML files into a fresh world through the parser's entry, with
// stand-in readers for the shapes and the Material: a shape makes an object
// (so it takes the transforms and scale in force) and notes the Material
// record it saw, a Material pushes itself on its element slot.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "dispatch.h"
#include "element_stack.h"
#include "host/messages.h"
#include "host/url_cache.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"

namespace world_test {

// What a stand-in shape saw in force when its object was made: the line of
// the record on the Material slot, 0 for none.
struct SeenState {
    // This holds 0 both when no record is on the Material slot and when the shape was never seen.
    unsigned long materialLine = 0;
};

// This is a function-local static shared by every test in the process and keyed by object address.
// SetUp clears it so an address reused by a new world does not inherit an old entry.
inline std::map<const KrObj*, SeenState>& seenState() {
    static std::map<const KrObj*, SeenState> seen;
    return seen;
}

// Returns the line of the record krPFgetDataInVpElement gives for the slot, or 0 when that is
// null.
inline unsigned long lineOnSlot(int slot) {
    const auto* record = static_cast<const VpNodeList*>(krPFgetDataInVpElement(slot));
    return record != nullptr ? record->line : 0;
}

inline void* createPlaceholder() {
    return krMalloc(1);
}
inline void destroyPlaceholder(void* data) {
    krFree(data);
}
inline int searchNoField(VpFieldList*) {
    return -1;
}

// The Material line is read before the object is made. It is stored under record->obj only when
// krPFnewKrObj returns 0; otherwise its result is passed up and nothing is stored.
inline int traverseShape(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    SeenState seen{lineOnSlot(krPEelementMaterial)};
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    seenState()[record->obj] = seen;
    return 0;
}

// Pushing the record itself lets any shape traversed later find this Material's line through
// lineOnSlot.
inline int traverseMaterial(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    return krPFaddVpElement(krPEelementMaterial, record);
}

// The set slot is null because searchNoField accepts no field names, so there is nothing to set.
inline constexpr VpNodeReader kShapeStandIn = {createPlaceholder,
                                               destroyPlaceholder,
                                               nullptr,
                                               searchNoField,
                                               traverseShape,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr};
inline constexpr VpNodeReader kMaterialStandIn = {createPlaceholder,
                                                  destroyPlaceholder,
                                                  nullptr,
                                                  searchNoField,
                                                  traverseMaterial,
                                                  nullptr,
                                                  nullptr,
                                                  nullptr,
                                                  nullptr};

// VRML 1.0 and 2.0 shapes alike; Shape stands in for a whole VRML 2.0 shape.
inline constexpr int kShapeTypes[] = {krGECube, krGESphere, krGECone, krGEShape};

inline constexpr const char* kVrml1 = "#VRML V1.0 ascii\n";
inline constexpr const char* kVrml2 = "#VRML V2.0 utf8\n";

class WorldReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krGFinitMessageTable();
        for (int type : kShapeTypes)
            krPFreplaceNodeReader(type, &kShapeStandIn);
        krPFreplaceNodeReader(krGEMaterial, &kMaterialStandIn);
        krPFclearVRMLVersionType();
        world = krNewWorld(nullptr);
        ASSERT_NE(world, nullptr);
        krSetCurrentWorld(world);
        seenState().clear();
    }

    void TearDown() override {
        krDeleteWorld(world);
        krSetCurrentWorld(nullptr);
        for (int type : kShapeTypes)
            krPFreplaceNodeReader(type, nullptr);
        krPFreplaceNodeReader(krGEMaterial, nullptr);
        krPFdelFileName();
        krPFdelKrUrlHash();
        krPFclearVRMLVersionType();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    // Reads the text as a whole file into the world; the parser's result.
    int read(const std::string& text) {
        // Adding the process id keeps test processes running at the same time from sharing one
        // file. Each read overwrites the file.
        path = std::filesystem::temp_directory_path() /
               ("world_reader_test_" + std::to_string(::getpid()) + ".wrl");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the parser opens it.
        std::ofstream(path, std::ios::binary) << text;
        entry = KrUrlHash{};
        // All three names point into path's buffer. path is a member, so the pointers stay valid
        // for the whole read and until the next read replaces the text.
        entry.url = entry.abs_url = entry.local_filename = path.data();
        entry.mime_type = 14;
        return krPFinWorldVRML(&entry, world, 1);
    }

    std::vector<KrObj*> tops() const {
        std::vector<KrObj*> objects;
        for (krTopObjList* cell = world->topObjects; cell != nullptr; cell = cell->next)
            objects.push_back(cell->obj);
        return objects;
    }

    static std::vector<KrObj*> children(const KrObj* object) {
        std::vector<KrObj*> objects;
        for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
            objects.push_back(cell->obj);
        return objects;
    }

    static std::vector<int> types(const std::vector<KrObj*>& objects) {
        std::vector<int> codes;
        for (const KrObj* object : objects)
            codes.push_back(object->head.vrmlType);
        return codes;
    }

    static KrVec3 apply(const KrRotateTrans& transform, KrVec3 point) {
        KrVec3 moved;
        krMultTransRT(transform, point, moved);
        return moved;
    }

    KrWorld* world = nullptr;
    std::string path;
    KrUrlHash entry{};
    KrDiagnosticCapture capture;
};

MATCHER_P3(NearPoint, x, y, z, "") {
    constexpr double kTolerance = 1e-4;
    return std::abs(arg.x - x) < kTolerance && std::abs(arg.y - y) < kTolerance &&
           std::abs(arg.z - z) < kTolerance;
}

} // namespace world_test
