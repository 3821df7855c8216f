// Reads a VRML text and walks its top records as a file is walked, inside one
// element level, in a world of the test's own and a walk started afresh;
// every top object made, also by a record whose walk failed, is deleted at
// the end.
#pragma once

#include <string>
#include <vector>

#include "element_stack.h"
#include "reader_fixture.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"

namespace reader_test {

class TraversalFixture : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        resetTraversal();
        world = krNewWorld(nullptr);
        krPFsetKrWorld(world);
    }

    void TearDown() override {
        for (KrObj* object : tops)
            krDeleteKrObj(object);
        releaseBeforeTheWorld();
        krPFdelStackVpElement();
        krPFclrKrWorld();
        krDeleteWorld(world);
        ReaderTest::TearDown();
    }

    // What a fixture keeps beside the world goes once the objects have gone,
    // before the element stack and the world.
    virtual void releaseBeforeTheWorld() {}

    // 0, or the first failing result: of the reading, or of a top record's walk.
    int readAndTraverse(const std::string& text) {
        if (int result = read(text); result != 0)
            return result;
        krPFaddStackVpElement(1);
        for (VpNodeList* record = krPFgetHeadVpNodeList(); record != nullptr;
             record = record->nextAfterSubtree) {
            const int result = krPFtrvNode(record);
            if (record->obj != nullptr)
                tops.push_back(record->obj);
            if (result != 0)
                return result;
        }
        return 0;
    }

    static std::vector<int> childTypes(const KrObj* object) {
        std::vector<int> types;
        for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
            types.push_back(cell->obj->head.vrmlType);
        return types;
    }

    KrWorld* world = nullptr;
    std::vector<KrObj*> tops;
};

} // namespace reader_test
