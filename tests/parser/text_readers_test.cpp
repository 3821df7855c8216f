// AsciiText and Text read into a world with the real readers: the text leaf
// each makes, with the font style in force and its own copies of the strings.

#include "readers/text_readers.h"

#include "world_reader_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/node_types.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "scene/object.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;

// Copies count C strings into std::string so that vectors compare by content; a count of 0 gives
// an empty vector.
std::vector<std::string> strings(const KrMFString& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count; ++i)
        texts.emplace_back(list.array[i]);
    return texts;
}

// The pointer pair spans exactly count values, so a count of 0 gives an empty vector.
std::vector<double> numbers(const KrMFFloat& list) {
    return std::vector<double>(list.array, list.array + list.count);
}

class TextWorldTest : public world_test::WorldReaderTest {
  protected:
    void SetUp() override {
        // The base SetUp runs first, so its reader table is in place before these entries are
        // replaced with nullptr for every test in this suite.
        WorldReaderTest::SetUp();
        for (int type : world_test::kShapeTypes)
            krPFreplaceNodeReader(type, nullptr);
        krPFreplaceNodeReader(krGEMaterial, nullptr);
    }

    // The text leaves of the objects the file made, depth first.
    std::vector<const KrAsciiText*> textLeaves(const std::string& text) {
        // A failed read is recorded but does not end the test; the leaves found are still
        // returned, and the captured text shows why.
        EXPECT_EQ(read(text), 0) << capture.text();
        std::vector<const KrAsciiText*> leaves;
        for (KrObj* top : tops())
            collect(top, leaves);
        return leaves;
    }

    // Follows the leaf chain through next until null and keeps only leaves whose leafType is
    // krAsciiTextLeaf, viewed as KrAsciiText. It then recurses into the children, so each object's
    // own leaves come before those of its descendants.
    static void collect(const KrObj* object, std::vector<const KrAsciiText*>& leaves) {
        for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
            if (leaf->leafType == krAsciiTextLeaf)
                leaves.push_back(reinterpret_cast<const KrAsciiText*>(leaf));
        for (const KrObj* child : children(object))
            collect(child, leaves);
    }
};

// The file gives width, but the leaf keeps it as length, so [4, 5] comes back from text.length.
// The test expects RIGHT as justification 2, SANS as family 1 and BOLD as style 4.
TEST_F(TextWorldTest, AsciiTextTakesItsFieldsAndTheFontStyleInForce) {
    std::vector<const KrAsciiText*> leaves =
        textLeaves(std::string(kVrml1) +
                   "Separator {\n"
                   "  FontStyle { size 20 family SANS style BOLD }\n"
                   "  Material { diffuseColor 1 0 0 }\n"
                   "  AsciiText { string [ \"Hello\", \"World\" ] spacing 1.5 justification RIGHT\n"
                   "              width [ 4, 5 ] }\n"
                   "}\n");
    ASSERT_EQ(leaves.size(), 1u) << capture.text();
    const KrAsciiText& text = *leaves[0];
    EXPECT_EQ(strings(text.string), (std::vector<std::string>{"Hello", "World"}));
    EXPECT_EQ(text.spacing, 1.5);
    EXPECT_EQ(text.justification, 2);
    EXPECT_EQ(numbers(text.length), (std::vector<double>{4, 5}));
    EXPECT_EQ(text.fontStyle.size, 20);
    EXPECT_EQ(text.fontStyle.family, 1);
    EXPECT_EQ(text.fontStyle.style, 4);
    // The red diffuse colour of the Material in force reaches the leaf's shape, so the first
    // colour's green is 0.
    ASSERT_GT(text.shape.material.get().diffuseColor.count, 0);
    EXPECT_EQ(text.shape.material.get().diffuseColor.array[0].g, 0.0);
}

// With no FontStyle in force, a VRML 1.0 text gets size 10, spacing 1 and no lengths; compare the
// size of 1 that a VRML 2.0 Text without fontStyle gets below.
TEST_F(TextWorldTest, AsciiTextWithoutFontStyleKeepsTheVrml1Size) {
    std::vector<const KrAsciiText*> leaves =
        textLeaves(std::string(kVrml1) + "AsciiText { string \"A\" }\n");
    ASSERT_EQ(leaves.size(), 1u) << capture.text();
    EXPECT_EQ(leaves[0]->fontStyle.size, 10);
    EXPECT_EQ(leaves[0]->spacing, 1.0);
    EXPECT_EQ(leaves[0]->length.count, 0);
}

// The strings are copied into the leaf, so a USE builds its own leaf from
// the same record and finds them still there.
TEST_F(TextWorldTest, EveryUseOfAnAsciiTextHasTheStrings) {
    std::vector<const KrAsciiText*> leaves = textLeaves(
        std::string(kVrml1) + "Separator { DEF Label AsciiText { string \"Again\" width 3 } }\n"
                              "Separator { USE Label }\n"
                              "Separator { USE Label }\n");
    // One DEF and two USEs build three leaves, each with the string and the width taken from the
    // same record.
    ASSERT_EQ(leaves.size(), 3u) << capture.text();
    for (const KrAsciiText* text : leaves) {
        EXPECT_EQ(strings(text->string), (std::vector<std::string>{"Again"}));
        EXPECT_EQ(numbers(text->length), (std::vector<double>{3}));
    }
}

TEST_F(TextWorldTest, Vrml2TextTakesItsOwnFontStyleAndDoesNotCollide) {
    EXPECT_EQ(read(std::string(kVrml2) +
                   "Shape { geometry Text { string [ \"A\", \"B\" ] length [ 2 ] maxExtent 4\n"
                   "  fontStyle FontStyle { size 3 family \"SANS\" spacing 2 } } }\n"
                   "Shape { geometry Text { string \"C\" } }\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), 2u) << capture.text();
    std::vector<const KrAsciiText*> leaves;
    for (KrObj* object : objects) {
        collect(object, leaves);
        // Neither Shape's object has the collision flag set.
        EXPECT_EQ(object->obj_flags & KR_OBJ_COLLISION, 0u);
        // Each object still gets a material slot, although neither Shape gives an appearance.
        EXPECT_NE(object->slots.get().pMaterial, nullptr);
    }
    ASSERT_EQ(leaves.size(), 2u);
    const KrAsciiText& first = *leaves[0];
    EXPECT_EQ(strings(first.string), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(numbers(first.length), (std::vector<double>{2}));
    EXPECT_EQ(first.maxExtent, 4);
    // The leaf's own spacing stays 1, while the FontStyle's spacing 2 goes only to
    // fontStyle.spacing.
    EXPECT_EQ(first.spacing, 1.0);
    EXPECT_EQ(first.fontStyle.size, 3);
    EXPECT_EQ(first.fontStyle.family, 1);
    EXPECT_EQ(first.fontStyle.spacing, 2);
    // The font style belonged to the first Text alone.
    EXPECT_EQ(leaves[1]->fontStyle.size, 1);
    EXPECT_EQ(leaves[1]->fontStyle.family, 0);
}

// A Text directly in a Group's children makes no text leaf anywhere, and the read still returns 0.
// The only trace is a report saying that Text belongs in a Shape.
TEST_F(TextWorldTest, TextOutsideAShapeIsSkipped) {
    EXPECT_EQ(read(std::string(kVrml2) + "Group { children [ Text { string \"lost\" } ] }\n"), 0);
    for (KrObj* top : tops()) {
        std::vector<const KrAsciiText*> leaves;
        collect(top, leaves);
        EXPECT_TRUE(leaves.empty());
    }
    EXPECT_NE(capture.text().find("'Text' node should be located in 'Shape' node's"),
              std::string::npos)
        << capture.text();
}

} // namespace
