// A USE statement names the latest DEF of its name read before it, however
// the list of records changed in between.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "node_list.h"
#include "reader_fixture.h"

namespace {

using reader_test::ReaderTest;

class UseLookupTest : public ReaderTest {
  protected:
    // Type of the DEF record each USE record refers to, in file order.
    std::vector<int> useTargets() const {
        std::vector<int> targets;
        for (VpNodeList* record : records())
            if (record->kind == krPEnodeUSE)
                targets.push_back(record->defRecord != nullptr ? record->defRecord->type : -1);
        return targets;
    }

    VpNodeList* firstOfType(int type) const {
        for (VpNodeList* record : records())
            if (record->type == type && record->kind == krPEnodeDEF)
                return record;
        return nullptr;
    }

    // Resolves a USE of name at the end of the current list.
    VpNodeList* resolve(const char* name) {
        if (krPFuseVpNodeList(krStrdup(name), 99) != 0)
            return nullptr;
        return krPFgetTailVpNodeList()->defRecord;
    }

    // Drops what was read, as the end of a file's reading does.
    void forgetReading() {
        krPFdelVpNodeListFromTail(krPFgetTailVpNodeList());
        krPFclrVpNodeList();
        krPFyyFclose();
    }
};

struct UseCase {
    const char* what;
    const char* text;
    std::vector<int> targets;
};

TEST_F(UseLookupTest, EachUseNamesTheLatestDefinitionBeforeIt) {
    const UseCase cases[] = {
        {"redefined name", "DEF A Cube { } DEF A Sphere { } USE A", {krGESphere}},
        {"use between definitions",
         "DEF A Cube { } USE A DEF A Sphere { } USE A",
         {krGECube, krGESphere}},
        {"several names",
         "DEF A Cube { } DEF B Sphere { } USE B USE A USE B",
         {krGESphere, krGECube, krGESphere}},
        {"inside its own definition", "DEF A Separator { Cube { } USE A }", {krGESeparator}},
        {"defined in a group, used after it",
         "Separator { DEF A Cube { } } Separator { DEF B Sphere { } } USE A USE B",
         {krGECube, krGESphere}},
    };
    for (const UseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(std::string("#VRML V1.0 ascii\n") + c.text), 0) << reports;
        EXPECT_EQ(useTargets(), c.targets);
        forgetReading();
    }
}

TEST_F(UseLookupTest, NamesOfAnEarlierFileAreGone) {
    ASSERT_EQ(read("#VRML V1.0 ascii\nDEF A Cube { }"), 0);
    forgetReading();
    reports.clear();
    EXPECT_NE(read("#VRML V1.0 ascii\nUSE A"), 0);
    EXPECT_NE(reports.find("Can't find USE 'A'"), std::string::npos) << reports;
}

TEST_F(UseLookupTest, ARecordRenamedInPlaceIsNoLongerFoundUnderItsOldName) {
    ASSERT_EQ(read("#VRML V1.0 ascii\nDEF A Cube { } DEF A Sphere { }"), 0);
    VpNodeList* cube = firstOfType(krGECube);
    VpNodeList* sphere = firstOfType(krGESphere);
    ASSERT_EQ(resolve("A"), sphere);
    krFree(sphere->defName);
    sphere->defName = krStrdup("B");
    EXPECT_EQ(resolve("A"), cube);
    EXPECT_EQ(resolve("B"), sphere);
}

} // namespace
