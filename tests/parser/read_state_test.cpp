#include "read_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bindable_readers.h"
#include "element_stack.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_entry.h"
#include "readers/info_readers.h"
#include "route_statements.h"
#include "temp_folder.h"

namespace {

class ReadStateTest : public ::testing::Test {
  protected:
    void SetUp() override { resetParserState(); }
    void TearDown() override { resetParserState(); }

    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = (folder_.path() / name).string();
        std::ofstream(path) << text;
        return path;
    }

    static std::string nextToken() {
        const char* text = nullptr;
        krPFyyFread(&text, nullptr, nullptr);
        return text;
    }

  private:
    TempFolder folder_{"read_state_test_"};
};

// A reading started while another is open (a Kinemation model, an inline
// file) must leave the open one exactly where it stood.
TEST_F(ReadStateTest, AReadingPushedOverAnotherLeavesItWhereItStood) {
    ASSERT_EQ(krPFyyFopen(writeFile("outer.wrl", "Separator {\n  Cube { }\n}\n").c_str()), 0);
    EXPECT_EQ(nextToken(), "Separator");
    EXPECT_EQ(nextToken(), "{");
    ASSERT_EQ(krPFaddStackVpElement(1), 0);

    pushReadState();
    EXPECT_EQ(readStateDepth(), 1);
    EXPECT_EQ(krPFyyGetLineno(), 1u);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementWorldRT), nullptr);
    ASSERT_EQ(krPFyyFopen(writeFile("inner.wrl", "Sphere { }\n").c_str()), 0);
    EXPECT_EQ(nextToken(), "Sphere");
    krPFyyFclose();
    EXPECT_TRUE(popReadState());

    EXPECT_EQ(readStateDepth(), 0);
    EXPECT_NE(krPFgetDataInVpElement(krPEelementWorldRT), nullptr);
    EXPECT_EQ(nextToken(), "Cube");
    EXPECT_EQ(krPFyyGetLineno(), 2u);
    krPFyyFclose();
}

TEST_F(ReadStateTest, TheBottomReadingIsNeverPopped) {
    EXPECT_FALSE(popReadState());
    EXPECT_EQ(readStateDepth(), 0);
    pushReadState();
    pushReadState();
    EXPECT_EQ(readStateDepth(), 2);
    resetParserState();
    EXPECT_EQ(readStateDepth(), 0);
}

// One reset leaves a test nothing of the one before: the file URLs, the
// switches Info nodes set and the host's settings all start afresh.
TEST_F(ReadStateTest, ResetForgetsEverythingKeptBetweenReadings) {
    auto* entry = reinterpret_cast<KrUrlHash*>(&parserState());
    ASSERT_EQ(krPFaddKrUrlHash(entry), 0);
    krPFsetKinFlag(2);
    ASSERT_EQ(krPFsetKinFile("walk.mot"), 0);
    krPFsetBoolBackgroundTextureType(1);
    krPFsetRouteBool(1);
    resetParserState();
    EXPECT_EQ(krPFgetKrUrlHash(), nullptr);
    EXPECT_EQ(krPFgetKinFlag(), 0);
    EXPECT_EQ(krPFgetKinFile(), nullptr);
    EXPECT_EQ(krPFgetBoolBackgroundTextureType(), 0);
    EXPECT_EQ(krPFgetRouteBool(), 0);
}

// What a failed reading leaves open goes with it, not onto the next reading.
TEST_F(ReadStateTest, APoppedReadingTakesItsOpenLevelsAndFileWithIt) {
    pushReadState();
    ASSERT_EQ(krPFaddStackVpElement(1), 0);
    ASSERT_EQ(krPFaddStackVpElement(0), 0);
    ASSERT_EQ(krPFyyFopen(writeFile("left_open.wrl", "Cube { }\n").c_str()), 0);
    EXPECT_TRUE(popReadState());
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementWorldRT), nullptr);
    EXPECT_EQ(krPFgetHeadVpNodeList(), nullptr);
}

} // namespace
