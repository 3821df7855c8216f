// What a walk of the records visits, every USE and PROTO instance expanded,
// counted before the walk: the figure that refuses a file whose sharing
// multiplies before anything of it is built.

#include <gtest/gtest.h>

#include <string>

#include "expanded_size.h"
#include "lexer.h"
#include "node_list.h"
#include "reader_fixture.h"

namespace {

using reader_test::ReaderTest;

class ExpandedSizeTest : public ReaderTest {
  protected:
    void forgetReading() {
        krPFdelVpNodeListFromTail(krPFgetTailVpNodeList());
        krPFclrVpNodeList();
        krPFyyFclose();
        krPFyyInit();
        krPFclearVRMLVersionType();
    }
};

// Each line defines A<i> as a group using A<i-1> twice: the walk of A<i>
// visits 2^(i+1) - 1 records, the whole file 2^(n+1) - 2 - n.
std::string doubling(int lines) {
    std::string text = "#VRML V1.0 ascii\nDEF A0 Cube { }\n";
    for (int i = 1; i < lines; ++i)
        text += "DEF A" + std::to_string(i) + " Group { USE A" + std::to_string(i - 1) + " USE A" +
                std::to_string(i - 1) + " }\n";
    return text;
}

struct SizeCase {
    const char* what;
    std::string text;
    unsigned long long nodes;
};

TEST_F(ExpandedSizeTest, CountsWhatTheWalkVisits) {
    const std::string v1 = "#VRML V1.0 ascii\n";
    const std::string v2 = "#VRML V2.0 utf8\n";
    const std::string threeInBody = "PROTO P [ ] { Group { children [ Cube { } Sphere { } ] } }\n";
    const SizeCase cases[] = {
        {"nodes without sharing", v1 + "Separator { Cube { } Sphere { } }", 3},
        {"each USE walks its definition again", v1 + "DEF A Separator { Cube { } } USE A USE A", 6},
        {"a USE inside its own definition is skipped", v1 + "DEF A Separator { Cube { } USE A }",
         3},
        {"a USE names the latest definition",
         v1 + "DEF A Cube { } DEF A Separator { Cube { } } USE A", 5},
        {"a definition inside a used one",
         v1 + "DEF A Separator { DEF B Cube { } USE B } USE A USE B", 7},
        {"definitions end with their level",
         v1 + "Separator { DEF A Separator { Cube { } } Sphere { } } USE A", 6},
        {"ten doublings", doubling(10), 2036},
        {"a PROTO body is walked once per instance, not where it stands",
         v2 + threeInBody + "P { } P { }", 9},
        {"a USE of an instance", v2 + threeInBody + "DEF X P { } USE X", 9},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.text), 0) << reports;
        const ExpandedSize size = expandedSize(krPFgetHeadVpNodeList(), ~0ULL);
        EXPECT_EQ(size.nodes, c.nodes);
        EXPECT_EQ(size.crossing, nullptr);
        forgetReading();
    }
}

// A USE copies what its definition's values make (a face set's faces from
// its indices), so it weighs them, not one record: about one visit per four
// bytes of values.
TEST_F(ExpandedSizeTest, AUseWeighsTheValuesOfItsDefinition) {
    std::string indices;
    for (int i = 0; i < 100; ++i)
        indices += "0,1,2,-1,";
    const auto used = [&](int uses) {
        std::string text = "#VRML V1.0 ascii\nSeparator {\nCoordinate3 { point [ 0 0 0, 1 0 0, "
                           "0 1 0 ] }\nDEF F IndexedFaceSet { coordIndex [" +
                           indices + "] }\n";
        for (int i = 0; i < uses; ++i)
            text += "USE F\n";
        return text + "}\n";
    };
    ASSERT_EQ(read(used(0)), 0) << reports;
    const unsigned long long alone = expandedSize(krPFgetHeadVpNodeList(), ~0ULL).nodes;
    forgetReading();
    ASSERT_EQ(read(used(3)), 0) << reports;
    const unsigned long long withUses = expandedSize(krPFgetHeadVpNodeList(), ~0ULL).nodes;
    forgetReading();
    ASSERT_EQ((withUses - alone) % 3, 0u);
    const unsigned long long perUse = (withUses - alone) / 3;
    EXPECT_GE(perUse, 1 + indices.size() / 4);
    EXPECT_LE(perUse, 1 + (indices.size() + 8) / 4);
}

struct CrossingCase {
    const char* what;
    int lines; // of doubling()
    unsigned long long ceiling;
    unsigned long crossingLine;
};

// The count stops at the first record past the ceiling, and a chain that
// doubles beyond any integer passes every ceiling instead of wrapping round.
TEST_F(ExpandedSizeTest, StopsAtTheRecordPastTheCeiling) {
    const CrossingCase cases[] = {
        {"the second use of the ninth line", 12, 1000, 10},
        {"a chain beyond 64 bits", 200, ~0ULL, 63},
        {"a chain beyond 64 bits, a small ceiling", 200, 5, 4},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(doubling(c.lines)), 0) << reports;
        const ExpandedSize size = expandedSize(krPFgetHeadVpNodeList(), c.ceiling);
        ASSERT_NE(size.crossing, nullptr);
        EXPECT_EQ(size.crossing->line, c.crossingLine);
        EXPECT_GT(size.nodes, std::min(c.ceiling, ~0ULL / 4 - 1));
        forgetReading();
    }
    ASSERT_EQ(read(doubling(9)), 0) << reports;
    EXPECT_EQ(expandedSize(krPFgetHeadVpNodeList(), 1013).crossing, nullptr);
}

} // namespace
