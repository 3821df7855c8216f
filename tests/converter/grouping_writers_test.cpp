/*
 * Tests how the writer turns VRML 1.0 grouping objects into VRML 2.0 text. The fixture builds
 * KrObj trees as the parser leaves them, writes each tree through krPF1to2dumpKrObj, and compares
 * the resulting text. The node, group, use, moved and withLeaf helpers record every object in
 * created_. TearDown frees those objects and then empties the use list, the DEF placeholders and
 * the URL list, so that writes in one test leave nothing behind for the next. render reopens the
 * output after each write, so every call returns only the text of its own tree.
 */
#include "writer_fixture.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "options.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "url_list.h"
#include "writer/grouping_writers.h"
#include "writer/writer.h"
#include "writer_notices.h"

namespace {

// Builds scene objects as the parser leaves them for the writer and writes
// them through the writer's dispatch, indenting by two blanks.
class GroupingWriterTest : public WriterOutputTest {
  protected:
    // An indent of two blanks is what every expected text below assumes. ASSERT stops the test if
    // the indent cannot be set.
    void SetUp() override {
        WriterOutputTest::SetUp();
        ASSERT_EQ(krPF1to2dumpNewIndent(2), 0);
    }
    // The objects go first, then the shared lists that the writes filled, and the base class tears
    // down last.
    void TearDown() override {
        // Deleting a root frees its children: find every root first.
        std::vector<KrObj*> roots;
        // Each parent pointer is read before anything is freed, because a child freed with its
        // root stays listed in created_.
        for (KrObj* object : created_)
            if (object->parent == nullptr)
                roots.push_back(object);
        for (KrObj* root : roots)
            krGFdeleteKrObjWithChildrenAndLeaves(root);
        krPFdumpDeleteUseList();
        forgetDefPlaceholders();
        krPF1to2dumpDeleteUrlList();
        WriterOutputTest::TearDown();
    }

    // Every object is marked as version 2, and a DEF name, when given, is stored in
    // head.comment[1]. Recording the object in created_ is what lets TearDown free it.
    KrObj* node(int type, const char* defName = nullptr) {
        KrObj* object = krGFnewKrObj(type, krVRMLType2Str(type));
        object->head.vrmlVersion = 2;
        if (defName != nullptr)
            object->head.comment[1] = krStrdup(defName);
        created_.push_back(object);
        return object;
    }
    // Children are added in the order given, and that is the order in which they are written.
    KrObj* group(int type, std::initializer_list<KrObj*> children, const char* defName = nullptr) {
        KrObj* object = node(type, defName);
        for (KrObj* child : children)
            krAddChild(object, child);
        return object;
    }
    // What the parser makes where a USE names a DEF'd node.
    KrObj* use(const char* defName, int type = krGESeparator) {
        KrObj* object = node(type, defName);
        // A carriedWord of 2 is the mark that sends an object to the USE writer. Later tests rely
        // on it even for Cone and Group types.
        object->head.carriedWord = 2;
        return object;
    }
    // Only the translation is set; rotation and scale keep their defaults. The helper is static so
    // that the table builders can call it through the fixture.
    static KrObj* moved(KrObj* object, double x, double y, double z) {
        object->placement.edit().translation[0] = x;
        object->placement.edit().translation[1] = y;
        object->placement.edit().translation[2] = z;
        return object;
    }
    static KrObj* withLeaf(KrObj* object) {
        // A shape needs a leaf to have geometry to share. Without one, a USE of it is written
        // plain.
        krAddLeaf(object, 0, krNewPointSetLeaf());
        return object;
    }

    // Writes one object and gives back its text, with the output ready for
    // the next one.
    std::string render(KrObj* object, int expectedResult = 0) {
        // expectedResult lets a failing write be checked for -1 while its partial text is still
        // returned.
        EXPECT_EQ(krPF1to2dumpKrObj(object), expectedResult);
        std::string text = written();
        // Reopening with "wb" empties the file, and the indent is set back to 2, so the next
        // render starts from nothing.
        krPF1to2dumpFileInit();
        EXPECT_EQ(krPF1to2dumpFopen(path_.c_str(), "wb"), 0);
        EXPECT_EQ(krPF1to2dumpNewIndent(2), 0);
        return text;
    }

    std::vector<KrObj*> created_;
};

// Declared ahead because TreeCase's builder takes a GroupingWriterCases reference.
class GroupingWriterCases;

// One tree of objects and the text it is written as.
struct TreeCase {
    const char* what;
    // Each builder is a lambda without captures, which converts to this function pointer.
    KrObj* (*build)(GroupingWriterCases&);
    const char* expected;
};

class GroupingWriterCases : public GroupingWriterTest {
  public:
    // The builders of the tables reach the fixture's helpers through these.
    using GroupingWriterTest::group;
    using GroupingWriterTest::moved;
    using GroupingWriterTest::node;
    using GroupingWriterTest::use;

  protected:
    // Each case is built and rendered in turn. SCOPED_TRACE names the case that failed.
    void check(std::initializer_list<TreeCase> cases) {
        for (const TreeCase& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(render(c.build(*this)), c.expected);
        }
    }
};

// A top-level Separator is always written as a Transform. A nested one without a DEF name, move,
// turn or scale gives way to its children when each child is a USE or a Separator.
TEST_F(GroupingWriterCases, SeparatorsBecomeTransformsOrGiveWayToTheirChildren) {
    check({
        {"a top-level Separator stays although it adds nothing",
         [](GroupingWriterCases& f) -> KrObj* {
             return f.group(krGESeparator, {f.use("A"), f.use("B")});
         },
         "Transform {\n"
         "  children [\n"
         "    USE A\n"
         "    USE B\n"
         "  ]\n"
         "}\n"},
        {"a nested Separator with one child gives way to it",
         [](GroupingWriterCases& f) -> KrObj* {
             return f.group(krGESeparator, {f.group(krGESeparator, {f.use("A")})});
         },
         "Transform {\n"
         "  children [\n"
         "    USE A\n"
         "  ]\n"
         "}\n"},
        {"a nested Separator of Separators gives way to them",
         [](GroupingWriterCases& f) -> KrObj* {
             // Both inner Separators give way, so A and B end up directly in the outer Transform.
             KrObj* inner = f.group(krGESeparator, {f.group(krGESeparator, {f.use("A")}),
                                                    f.group(krGESeparator, {f.use("B")})});
             return f.group(krGESeparator, {inner});
         },
         "Transform {\n"
         "  children [\n"
         "    USE A\n"
         "    USE B\n"
         "  ]\n"
         "}\n"},
        {"a TransformSeparator child is no Separator: the scope stays",
         [](GroupingWriterCases& f) -> KrObj* {
             KrObj* inner = f.group(krGESeparator, {f.group(krGESeparator, {f.use("A")}),
                                                    f.group(krGETransformSeparator, {f.use("B")})});
             return f.group(krGESeparator, {inner});
         },
         "Transform {\n"
         "  children [\n"
         "    Transform {\n"
         "      children [\n"
         "        USE A\n"
         "        USE B\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"a nested Separator of mixed children keeps their scope",
         [](GroupingWriterCases& f) -> KrObj* {
             // B is typed Group, so the children are mixed and the inner Transform stays.
             return f.group(krGESeparator,
                            {f.group(krGESeparator, {f.use("A"), f.use("B", krGEGroup)})});
         },
         "Transform {\n"
         "  children [\n"
         "    Transform {\n"
         "      children [\n"
         "        USE A\n"
         "        USE B\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"any DEF name keeps a nested Separator, used or not",
         [](GroupingWriterCases& f) -> KrObj* {
             return f.group(krGESeparator, {f.group(krGESeparator, {f.use("A")}, "S")});
         },
         "Transform {\n"
         "  children [\n"
         "    DEF S Transform {\n"
         "      children [\n"
         "        USE A\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"a moved Separator is an outer Transform with the move and an inner one",
         [](GroupingWriterCases& f) -> KrObj* {
             // The translation goes on a new outer Transform, and the DEF name stays on the inner
             // one. A USE of S therefore does not carry the move.
             return f.moved(f.group(krGESeparator, {f.use("A")}, "S"), 1, 2, 3);
         },
         "Transform {\n"
         "  translation 1 2 3\n"
         "  children [\n"
         "    DEF S Transform {\n"
         "      children [\n"
         "        USE A\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
        {"a turned and scaled nested Separator is never flattened",
         [](GroupingWriterCases& f) -> KrObj* {
             KrObj* inner = f.group(krGESeparator, {f.use("A")});
             inner->placement.edit().rotation[0] = 1;
             // Zeroing the third component leaves the axis as 1 0 0. scale[1] = 2 gives "scale 1 2
             // 1", so the other scale components are 1.
             inner->placement.edit().rotation[2] = 0;
             inner->placement.edit().rotation[3] = 0.5;
             inner->placement.edit().scale[1] = 2;
             return f.group(krGESeparator, {inner});
         },
         "Transform {\n"
         "  children [\n"
         "    Transform {\n"
         "      rotation 1 0 0  0.5\n"
         "      scale    1 2 1\n"
         "      children [\n"
         "        Transform {\n"
         "          children [\n"
         "            USE A\n"
         "          ]\n"
         "        }\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n"},
    });
}

TEST_F(GroupingWriterCases, EveryTransformIsWrittenOnceAroundItsOwnGroup) {
    // Each moved Group gets its own Transform holding its translation. The DEF name stays on the
    // Group, and the inner move is written inside the outer Group.
    KrObj* inner = moved(group(krGEGroup, {use("A")}), 0, 2, 0);
    KrObj* outer = moved(group(krGEGroup, {inner}, "G"), 1, 0, 0);
    EXPECT_EQ(render(outer), "Transform {\n"
                             "  translation 1 0 0\n"
                             "  children [\n"
                             "    DEF G Group {\n"
                             "      children [\n"
                             "        Transform {\n"
                             "          translation 0 2 0\n"
                             "          children [\n"
                             "            Group {\n"
                             "              children [\n"
                             "                USE A\n"
                             "              ]\n"
                             "            }\n"
                             "          ]\n"
                             "        }\n"
                             "      ]\n"
                             "    }\n"
                             "  ]\n"
                             "}\n");
}

// An empty group writes nothing; when a USE names it later, an empty Group
// carries the name so that the USE resolves.
TEST_F(GroupingWriterTest, EmptyGroupsLeaveNoUseDangling) {
    krPFdumpAddUseList("Used", krGESeparator);
    for (int type : {krGESeparator, krGETransformSeparator, krGEGroup}) {
        SCOPED_TRACE(krVRMLType2Str(type));
        // No DEF name writes nothing. A DEF name absent from the use list also writes nothing,
        // even when the object is moved.
        EXPECT_EQ(render(node(type)), "");
        EXPECT_EQ(render(moved(node(type, "Alone"), 1, 1, 1)), "");
        EXPECT_EQ(render(moved(node(type, "Used"), 1, 1, 1)), "DEF Used Group {}\n");
        EXPECT_EQ(render(use("Used", type)), "USE Used\n");
    }
}

TEST_F(GroupingWriterTest, SkippedNodesLeaveNoUseDanglingEither) {
    // All three names are listed as used.
    for (const char* name : {"P", "Q", "A"})
        krPFdumpAddUseList(name, krGEPointSet);
    // The PointSet has a leaf, so it is a real shape that the writer skips with a warning.
    KrObj* skipped = withLeaf(node(krGEPointSet, "P"));
    // Nothing below a skipped node is written, so the names there need
    // their stand-ins too; a USE copy carries a name it must not take over.
    krAddChild(skipped, group(krGEGroup, {use("A")}, "Q"));
    KrDiagnosticCapture capture;
    EXPECT_EQ(render(skipped), "DEF P Group {}\n"
                               "DEF Q Group {}\n");
    EXPECT_EQ(capture.text(), "Warning: 'PointSet' is unsupported yet.\n");

    // The stand-in is a Group, not geometry: the USE of the shape is plain.
    EXPECT_EQ(render(withLeaf(use("P", krGEPointSet))), "USE P\n");

    // Once a real node carries the name again, the shape is shared anew.
    krPF1to2dumpGeometryNode("P", "PointSet", 1);
    const std::string shared = render(withLeaf(use("P", krGEPointSet)));
    EXPECT_TRUE(shared.starts_with("geometry DEF P PointSet {}\nShape {\n")) << shared;
    EXPECT_TRUE(shared.ends_with("  geometry USE P\n}\n")) << shared;
}

TEST_F(GroupingWriterTest, UseRecordsShareTheirNodeAndAreMarkedWritten) {
    // S is listed, so writing the USE sets that entry's written flag to 1.
    krPFdumpAddUseList("S", krGESeparator);
    EXPECT_EQ(render(use("S")), "USE S\n");
    EXPECT_EQ(krPFdumpSearchUseList("S")->written, 1);

    // A moved USE is wrapped in a Transform that holds the move, like any other moved object.
    EXPECT_EQ(render(moved(use("S", krGEGroup), 0, 0, 5)), "Transform {\n"
                                                           "  translation 0 0 5\n"
                                                           "  children [\n"
                                                           "    USE S\n"
                                                           "  ]\n"
                                                           "}\n");
    // A shape without leaves has no geometry to share.
    EXPECT_EQ(render(use("C", krGECube)), "USE C\n");
    // A USE mark without a name writes nothing.
    EXPECT_EQ(render(use(nullptr)), "");

    KrDiagnosticCapture capture;
    // The blank in the name becomes an underscore in the written USE.
    EXPECT_EQ(render(use("my box")), "USE my_box\n");

    // A Cone written by the dispatch goes to the USE writer because of its mark.
    KrObj* cone = withLeaf(use("C", krGECone));
    const std::string shape = render(cone);
    EXPECT_TRUE(shape.starts_with("Shape {\n")) << shape;
    EXPECT_TRUE(shape.ends_with("  geometry USE C\n}\n")) << shape;
}

// The KrLOD is zero-filled, so an empty range keeps a count of zero. It is registered as the
// object's krLODNode extension.
KrObj* withLod(KrObj* object, std::initializer_list<double> range, KrSFVec3f center) {
    auto* lod = static_cast<KrLOD*>(krMalloc(sizeof(KrLOD)));
    *lod = KrLOD{};
    if (range.size() > 0) {
        krGFinitMFFloat(&lod->range, static_cast<int>(range.size()));
        int i = 0;
        for (double value : range)
            lod->range.array[i++] = value;
    }
    lod->center = center;
    krRegisterObjExtension(object, krLODNode, lod);
    return object;
}

// The choice is stored as the object's krSwitchWhichChild extension.
KrObj* withChoice(KrObj* object, int32_t choice) {
    auto* value = static_cast<int32_t*>(krMalloc(sizeof(int32_t)));
    *value = choice;
    krRegisterObjExtension(object, krSwitchWhichChild, value);
    return object;
}

TEST_F(GroupingWriterCases, LodRangesAndCenter) {
    check({
        {"one range value, no center",
         [](GroupingWriterCases& f) -> KrObj* {
             return withLod(f.group(krGELOD, {f.use("A"), f.use("B")}, "L"), {10}, {0, 0, 0});
         },
         "DEF L LOD {\n"
         "  range  10\n"
         "  level [\n"
         "    USE A\n"
         "    USE B\n"
         "  ]\n"
         "}\n"},
        {"six values on the first line, five on each further one",
         [](GroupingWriterCases& f) -> KrObj* {
             // Twelve values are laid out six, five, then one, and every value keeps its trailing
             // comma. A non-zero center is written, while the zero centers of the other cases are
             // left out.
             return withLod(f.node(krGELOD), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3});
         },
         "LOD {\n"
         "  range [\n"
         "    1, 2, 3, 4, 5, 6,\n"
         "    7, 8, 9, 10, 11,\n"
         "    12, \n"
         "  ]\n"
         "  center 1 2 3\n"
         "}\n"},
        {"a range that fills its last line",
         [](GroupingWriterCases& f) -> KrObj* {
             return withLod(f.node(krGELOD), {1, 2, 3, 4, 5, 6}, {0, 0, 0});
         },
         "LOD {\n"
         "  range [\n"
         "    1, 2, 3, 4, 5, 6,\n"
         "  ]\n"
         "}\n"},
        {"no LOD record: the node alone",
         [](GroupingWriterCases& f) -> KrObj* { return f.node(krGELOD); },
         "LOD {\n"
         "}\n"},
    });
}

TEST_F(GroupingWriterCases, SwitchWritesItsChoiceWhateverItIs) {
    check({
        {"no choice made",
         [](GroupingWriterCases& f) -> KrObj* {
             // A choice of -1 is written as it is, together with the children as choice.
             return withChoice(f.group(krGESwitch, {f.use("A"), f.use("B")}, "W"), -1);
         },
         "DEF W Switch {\n"
         "  whichChoice -1\n"
         "  choice [\n"
         "    USE A\n"
         "    USE B\n"
         "  ]\n"
         "}\n"},
        {"every child shown: a Group",
         [](GroupingWriterCases& f) -> KrObj* {
             // A choice of -3 turns the Switch into a Group that keeps the DEF name.
             return withChoice(f.group(krGESwitch, {f.use("A"), f.use("B")}, "W"), -3);
         },
         "DEF W Group {\n"
         "  children [\n"
         "    USE A\n"
         "    USE B\n"
         "  ]\n"
         "}\n"},
        {"a moved Switch without children",
         [](GroupingWriterCases& f) -> KrObj* {
             // The move wraps the Switch in a Transform. With no children, no choice field is
             // written.
             return f.moved(withChoice(f.node(krGESwitch), 0), 0, 1, 0);
         },
         "Transform {\n"
         "  translation 0 1 0\n"
         "  children [\n"
         "    Switch {\n"
         "      whichChoice 0\n"
         "    }\n"
         "  ]\n"
         "}\n"},
    });
}

// url and abs_url both point at the caller's text, and the entry does not copy it. The const_cast
// is there only because the fields are char*.
KrUrlHash urlEntry(const char* url) {
    KrUrlHash entry{};
    entry.url = const_cast<char*>(url);
    entry.abs_url = entry.url;
    return entry;
}

// A null description stays null, and any other one is duplicated before the anchor is set into the
// extension.
KrObj* withAnchor(KrObj* object, KrUrlHash* entry, const char* description) {
    KrWWWAnchor anchor;
    krGFinitKrWWWAnchor(&anchor);
    anchor.name = entry;
    anchor.description = description != nullptr ? krStrdup(description) : nullptr;
    krGFsetKrWWWAnchorInKrObjExtension(object, &anchor);
    return object;
}

TEST_F(GroupingWriterTest, AnchorsPadTheirFieldsToTheLongestName) {
    KrUrlHash home = urlEntry("home.wrl");
    // Both names are padded to the width of "description", 11.
    EXPECT_EQ(render(withAnchor(group(krGEAnchor, {use("A")}, "Door"), &home, "Go home")),
              "DEF Door Anchor {\n"
              "  url         \"home.wrl\"\n"
              "  description \"Go home\"\n"
              "  children [\n"
              "    USE A\n"
              "  ]\n"
              "}\n");
    EXPECT_EQ(render(withAnchor(node(krGEAnchor), &home, nullptr)), "Anchor {\n"
                                                                    "  url \"home.wrl\"\n"
                                                                    "}\n");
    // With no URL entry and an empty description, no field is written.
    EXPECT_EQ(render(withAnchor(node(krGEAnchor), nullptr, "")), "Anchor {\n"
                                                                 "}\n");
}

KrObj* withInline(KrObj* object, KrUrlHash* entry, KrSFVec3f center, KrSFVec3f size) {
    KrWWWInline link;
    krGFinitKrWWWInline(&link);
    link.name = entry;
    link.bboxCenter = center;
    link.bboxSize = size;
    krGFsetKrWWWInlineInKrObjExtension(object, &link);
    return object;
}

// The Inline names the file that the recursion will write: the converted
// name with -r, compressed again with -rz.
TEST_F(GroupingWriterTest, InlinesNameTheFileTheRecursionWrites) {
    // With recursion on, ".gz" is dropped and "20" goes before the first dot of the file name, but
    // only when sameFolder is set. compress puts ".gz" back. A backslash becomes a slash, and an
    // http URL is kept as it is.
    struct Case {
        const char* url;
        int recursive, compress, sameFolder;
        const char* written;
    } cases[] = {
        {"sub/a.wrl.gz", 0, 0, 1, "sub/a.wrl.gz"},     {"sub/a.wrl.gz", 1, 0, 1, "sub/a20.wrl"},
        {"sub/a.wrl.gz", 1, 1, 1, "sub/a20.wrl.gz"},   {"sub/a.wrl.gz", 1, 0, 0, "sub/a.wrl"},
        {"sub\\b.x.wrl", 1, 0, 1, "sub/b20.x.wrl"},    {"c.Z", 1, 1, 0, "c.Z.gz"},
        {"http://h/p.wrl", 1, 1, 1, "http://h/p.wrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        KrConverterOptions& options = krPF1to2dumpOptions();
        options.recursive = c.recursive;
        options.compress = c.compress;
        options.sameFolder = c.sameFolder;
        KrUrlHash entry = urlEntry(c.url);
        EXPECT_EQ(render(withInline(node(krGEInline), &entry, {0, 0, 0}, {0, 0, 0})),
                  std::string("Inline {\n  url \"") + c.written + "\"\n}\n");
        // Each render leaves an entry at the tail of the URL list.
        ASSERT_NE(krPF1to2dumpGetTailUrlList(), nullptr);
    }
    // All seven cases are counted, including the one without recursion and the http one.
    int recorded = 0;
    for (VpUrlList* entry = krPF1to2dumpGetHeadUrlList(); entry != nullptr; entry = entry->next)
        ++recorded;
    EXPECT_EQ(recorded, static_cast<int>(std::size(cases))) << "every Inline is recorded";
}

TEST_F(GroupingWriterTest, InlineBoundingBoxFieldsOnlyWhenGiven) {
    KrUrlHash entry = urlEntry("room.wrl");
    // A zero center is left out and the given size is written, so the padding follows the longest
    // name actually written.
    EXPECT_EQ(render(withInline(node(krGEInline, "R"), &entry, {0, 0, 0}, {2, 2, 2})),
              "DEF R Inline {\n"
              "  url      \"room.wrl\"\n"
              "  bboxSize 2 2 2\n"
              "}\n");
    EXPECT_EQ(render(withInline(node(krGEInline), &entry, {0, 1, 0}, {2, 2, 2})),
              "Inline {\n"
              "  url        \"room.wrl\"\n"
              "  bboxCenter 0 1 0\n"
              "  bboxSize   2 2 2\n"
              "}\n");
    EXPECT_EQ(render(withInline(node(krGEInline), nullptr, {0, 0, 0}, {0, 0, 0})), "Inline {\n"
                                                                                   "}\n");
}

// A failing child ends every writer around it; nothing closes what they
// opened, and the failure reaches the caller.
TEST_F(GroupingWriterTest, AFailingChildEndsItsParents) {
    // No Inline extension is registered for this object, so writing it fails.
    KrObj* broken = node(krGEInline);
    KrObj* root = group(krGESeparator, {group(krGEGroup, {use("A"), broken}), use("B")});
    KrDiagnosticCapture capture;
    // The text stops at the Inline's opening line, and B after the inner Group is never written.
    EXPECT_EQ(render(root, -1), "Transform {\n"
                                "  children [\n"
                                "    Group {\n"
                                "      children [\n"
                                "        USE A\n"
                                "        Inline {\n");
    EXPECT_NE(capture.text().find("krGetObjExtension failed."), std::string::npos);
}

} // namespace
