/*
 * Exercises the readers that turn a Kinemation motion file into a KrKinBody: the tokenizer, the
 * body parser, the capture parser, the line counter and the frame loader. Each fixture test opens
 * its text as an in-memory stream and works on one body allocated in SetUp and freed in TearDown.
 * readAll runs the readers in order on that one stream, giving the body and capture readers a
 * fresh tokenizer first. Successful reads are checked through the segment hash and the per-frame
 * matrices. Refused ones are checked through readAll's return code, the reason krKinReadingFailure
 * gives and an empty diagnostic capture.
 */
#include "nodes/kinemation_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/matrix_reduce.h"
#include "nodes/kinemation.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The text as an open stream; nothing is left on disk.
class TextStream {
  public:
    // fmemopen reads straight from text_'s buffer, so the string is kept as a member for the
    // stream's whole life; if fmemopen fails, get() returns null.
    explicit TextStream(std::string text) : text_(std::move(text)) {
        stream_ = fmemopen(text_.data(), text_.size(), "rb");
    }
    // The stream is closed in the destructor body, before the members are destroyed, so it never
    // outlives text_.
    ~TextStream() {
        if (stream_ != nullptr)
            std::fclose(stream_);
    }
    // Copies are refused because both copies' destructors would close the one stream.
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    std::FILE* get() const { return stream_; }

  private:
    std::string text_;
    std::FILE* stream_ = nullptr;
};

// Hips with the root site and a hip; a thigh hanging from the hip by its top,
// turned a quarter about z at that site; a shin on the thigh's knee.
const std::string kBody = "preamble words\n"
                          "bgnbody name walker\n"
                          "bgnsegment name hips scale 1 1 1\n"
                          "  bgnsite name base xfm 0 0 0 0 0 0 endsite\n"
                          "  bgnsite name hip xfm 0.2 -0.2 0 0 0 0 # 1 2 3 4 5 6 7 endsite\n"
                          "endsegment\n"
                          "bgnsegment name thigh scale 1 1 1\n"
                          "  bgnsite name top xfm 0 0.4 0 0 0 90 endsite\n"
                          "  bgnsite name knee xfm 0 -0.4 0 0 0 0 endsite\n"
                          "endsegment\n"
                          "bgnsegment name shin scale 1 1 1\n"
                          "  bgnsite name top xfm 0 0.4 0 0 0 0 endsite\n"
                          "endsegment\n"
                          "root hips.base xfm 1 2 3 0 0 0\n"
                          "bgnjoint name hip connect hips.hip thigh.top type ball endjoint\n"
                          "bgnjoint name knee connect thigh.knee shin.top endjoint\n"
                          "bgnhandle name foot endhandle\n"
                          "endbody\n";

// Nine values a frame: the root's six and the hip's three from channel 7.
const std::string kCapture = "bgncapture\n"
                             "bgninput name walk file 9 filename walk.dat endinput\n"
                             "bgntarget object body walker type xfm 1 endtarget\n"
                             "stray words\n"
                             "bgntarget object joint walker.hip type angles 7 endtarget\n"
                             "endcapture\n";

// Frame 1 puts the root at the body's place 1 2 3 with angles 30 40 0 and gives the hip 30 40 0.
// Frame 2 lifts the root's y to 2.5 and turns the hip 90 about z.
const std::string kFrames = "1 2 3 30 40 0 30 40 0\n"
                            "1 2.5 3 0 0 0 0 0 90\n";

// Flags are reset on both sides so that no test sees another's state; the capture holds whatever
// the readers print.
class KinemationReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        body = krKinAllocBody();
        ASSERT_NE(body, nullptr);
        // Tests that call a reader directly rely on this fresh tokenizer.
        krInitTokenizer();
    }
    void TearDown() override {
        krKinFreeBody(body);
        krResetFlags();
    }

    // The three readers one after the other, as the figure runs them.
    int readAll(const std::string& text) {
        // One stream serves all four readers, so each picks up exactly where the previous one
        // stopped.
        TextStream stream(text);
        // A fresh tokenizer before each word reader keeps a word pushed back by one reader from
        // being handed to the next, as PushedBackWordComesBackOnce shows init forgets it.
        krInitTokenizer();
        if (int result = krKinParseBody(stream.get(), body); result != 0)
            return 1;
        krInitTokenizer();
        if (int result = krParseCapFile(stream.get(), body); result != 0)
            return 2;
        // Drops the rest of the line that ends the capture, so the line count starts at the first
        // frame line.
        for (int c; (c = std::getc(stream.get())) != EOF && c != '\n';) {
        }
        // Codes 1 to 4 name the reader that refused the text, which SectionFault::failingReader
        // matches.
        if (krLineCount(stream.get(), body) != 0)
            return 3;
        return krLoadMov(stream.get(), body) == 0 ? 0 : 4;
    }

    // Segment names are hashed with their terminating NUL, hence strlen + 1; an unknown name
    // leaves value null.
    KrKinSegment* segment(const char* name) {
        void* value = nullptr;
        krLookupHashEntry(body->segments, name, static_cast<std::uint32_t>(std::strlen(name) + 1),
                          &value);
        return static_cast<KrKinSegment*>(value);
    }

    KrKinBody* body = nullptr;
    KrDiagnosticCapture capture;
};

// Each of the nine elements is compared within 1e-12, and a failure names its row and column.
void expectMatrix(const KrMatrix3& actual, const KrMatrix3& expected) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(actual[row][column], expected[row][column], 1e-12) << row << "," << column;
}

double radians(double degrees) {
    return degrees * kPi / 180.0;
}

// Each case expects exactly its tokens and then null. Only blanks, tabs and line feeds separate
// words, so a carriage return stays in the word; 99 characters is the longest word taken, and 100
// yields no token.
TEST(KinemationTokenizerTest, SplitsAtBlanksTabsAndLineFeedsOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> tokens; // then the end
    };
    const Case cases[] = {
        {"separators", "  a\tbb\n\nccc \n", {"a", "bb", "ccc"}},
        {"carriage return stays in the word", "endbody\r\nx ", {"endbody\r", "x"}},
        {"last word without white space is lost", "one two", {"one"}},
        {"longest word taken", std::string(99, 'w') + " ", {std::string(99, 'w')}},
        {"longer word refused", std::string(100, 'w') + " ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStream stream(c.text);
        krInitTokenizer();
        for (const std::string& expected : c.tokens) {
            const char* token = krGetToken(stream.get());
            ASSERT_NE(token, nullptr);
            EXPECT_EQ(token, expected);
        }
        // The null after the expected tokens shows that nothing more is produced.
        EXPECT_EQ(krGetToken(stream.get()), nullptr);
    }
}

// The pushed-back word is returned by the next call, after which reading goes on past it.
TEST(KinemationTokenizerTest, PushedBackWordComesBackOnce) {
    TextStream stream("first second ");
    krInitTokenizer();
    EXPECT_STREQ(krGetToken(stream.get()), "first");
    krUngetToken();
    EXPECT_STREQ(krGetToken(stream.get()), "first");
    EXPECT_STREQ(krGetToken(stream.get()), "second");
    krUngetToken();
    krInitTokenizer(); // forgets the pushed-back word
    EXPECT_EQ(krGetToken(stream.get()), nullptr);
}

// kBody also has words before bgnbody and a # followed by numbers inside the hip site; it reads
// without error, so the parser passes over both.
TEST_F(KinemationReaderTest, BodyBuildsTheSegmentTreeAlongTheJoints) {
    TextStream stream(kBody);
    ASSERT_EQ(krKinParseBody(stream.get(), body), 0) << capture.text();
    EXPECT_STREQ(body->name, "walker");

    KrKinSegment* hips = segment("hips");
    KrKinSegment* thigh = segment("thigh");
    KrKinSegment* shin = segment("shin");
    ASSERT_TRUE(hips && thigh && shin);
    EXPECT_EQ(body->rootSegment, hips);
    ASSERT_NE(body->rootSite, nullptr);
    // The root site is named by its segment and site joined with a dot.
    EXPECT_STREQ(body->rootSite->name, "hips.base");

    // Attaching sites leave their segment's list; the others stay in order.
    EXPECT_EQ(hips->attachingSite, body->rootSite);
    ASSERT_NE(hips->sites, nullptr);
    EXPECT_STREQ(hips->sites->name, "hips.hip");
    EXPECT_EQ(hips->sites->next, nullptr);
    ASSERT_NE(thigh->attachingSite, nullptr);
    EXPECT_STREQ(thigh->attachingSite->name, "thigh.top");
    EXPECT_EQ(thigh->attachingSite->attach, 1);
    // Partners are linked both ways between the joint's two sites.
    EXPECT_EQ(thigh->attachingSite->partner, hips->sites);
    EXPECT_EQ(hips->sites->partner, thigh->attachingSite);
    EXPECT_EQ(shin->sites, nullptr); // a segment of one site hangs by it

    // The root stands at the body's place; a segment at its parent's site,
    // measured from the parent's own attaching site.
    EXPECT_EQ(hips->T.x, 1);
    EXPECT_EQ(hips->T.y, 2);
    EXPECT_EQ(hips->T.z, 3);
    // Worked: thigh's T is the hip site (0.2, -0.2) less hips' attaching site base at the origin.
    // Shin's is the thigh's knee y -0.4 less its top y 0.4, which gives -0.8.
    EXPECT_DOUBLE_EQ(thigh->T.x, 0.2);
    EXPECT_DOUBLE_EQ(thigh->T.y, -0.2);
    EXPECT_DOUBLE_EQ(shin->T.y, -0.8);

    // A site's angles are negated and the rotation inverted; R2 undoes it.
    KrMatrix3 siteTurn;
    // Top's 90 about z becomes -90 before the matrix is built and is then inverted in place, which
    // is what the site must hold.
    krAngleXYZ2Rotate(0, 0, radians(-90), siteTurn);
    krRotateInverse1(siteTurn);
    expectMatrix(thigh->attachingSite->xfm.m, siteTurn);
    KrMatrix3 undo;
    krRotateInverse(siteTurn, undo);
    expectMatrix(thigh->R2, undo);
    // A successful parse prints nothing.
    EXPECT_EQ(capture.text(), "");
}

// A segment with no sites, ended on its own line, is accepted with a null site list; the second
// segment supplies the site the root needs.
TEST_F(KinemationReaderTest, SegmentWithoutSitesIsRead) {
    const std::string text = "bgnbody name b\n"
                             "bgnsegment name lone scale 1 1 1 endsegment\n"
                             "bgnsegment name root scale 1 1 1\n"
                             "  bgnsite name s xfm 0 0 0 0 0 0 endsite\n"
                             "endsegment\n"
                             "root root.s xfm 0 0 0 0 0 0\n"
                             "endbody\n";
    TextStream stream(text);
    EXPECT_EQ(krKinParseBody(stream.get(), body), 0) << capture.text();
    ASSERT_NE(segment("lone"), nullptr);
    EXPECT_EQ(segment("lone")->sites, nullptr);
}

struct BodyFault {
    const char* name;
    std::string from, to; // kBody with this text replaced
    std::string failure;  // what the figure reports as the reason
};

class BodyFaultTest : public KinemationReaderTest,
                      public ::testing::WithParamInterface<BodyFault> {};

// Only the first occurrence of from is replaced, so each fault edits one place in kBody. The
// assert catches a from that kBody does not contain.
TEST_P(BodyFaultTest, RefusesTheBodySayingWhatIsWrong) {
    const BodyFault& fault = GetParam();
    std::string text = kBody;
    const std::size_t at = text.find(fault.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, fault.from.size(), fault.to);
    TextStream stream(text);
    // Refusal is -1, with the reason kept for krKinReadingFailure to return.
    EXPECT_EQ(krKinParseBody(stream.get(), body), -1);
    EXPECT_EQ(krKinReadingFailure(), fault.failure);
    EXPECT_EQ(capture.text(), ""); // the figure reports it, with the file's name
}

// Worked: SiteWithoutEnd drops the base site's endsite, so the parser meets the hip's bgnsite
// instead. SameSiteTwice renames hip to base inside hips. JointsInACircle adds a joint from
// thigh.knee back to hips.base, so hips is reached from the root and again through the thigh.
// Unprintable bytes are reported as \x escapes in upper-case hex.
INSTANTIATE_TEST_SUITE_P(
    Faults, BodyFaultTest,
    ::testing::Values(
        BodyFault{"NoBody", "bgnbody", "body", "no body: \"bgnbody\" is missing"},
        BodyFault{"NoName", "bgnbody name", "bgnbody label",
                  "the body's name: \"name\" expected, found \"label\""},
        BodyFault{"SiteWithoutEnd", "0 0 0 0 0 0 endsite", "0 0 0 0 0 0",
                  "the segments: \"endsite\" expected, found \"bgnsite\""},
        BodyFault{"SameSiteTwice", "name hip xfm", "name base xfm",
                  "the segments: site \"hips.base\" is declared twice"},
        BodyFault{"SameSegmentTwice", "name shin", "name thigh",
                  "the segments: segment \"thigh\" is declared twice"},
        BodyFault{"SiteNameTooLong", "name knee", "name " + std::string(100, 'k'),
                  "the segments: a site name expected, found a word of more than 99 "
                  "characters"},
        BodyFault{"UnprintableWordShownAsBytes", "endsegment\nbgnsegment name thigh",
                  "end\x01\xffsegment\nbgnsegment name thigh",
                  "the segments: \"endsegment\" expected, found \"end\\x01\\xFFsegment\""},
        BodyFault{"RootOnUnknownSite", "root hips.base", "root hips.heel",
                  "the root: no site \"hips.heel\" is declared"},
        BodyFault{"XfmCutShortByTheEnd", kBody.substr(kBody.find("root ")),
                  "root hips.base xfm 1 2 3 ",
                  "the root: a number expected, found the end of the file"},
        BodyFault{"InfiniteNumber", "xfm 0.2 -0.2 0", "xfm 0.2 -inf 0",
                  "the segments: \"-inf\" is not a finite number"},
        BodyFault{"JointOnUnknownSite", "connect thigh.knee", "connect thigh.ankle",
                  "the joints: joint \"knee\" connects the unknown site \"thigh.ankle\""},
        BodyFault{"NoEndOfJoints", "bgnhandle name foot endhandle\nendbody\n", "",
                  "the joints: \"bgnjoint\", \"bgnhandle\" or \"endbody\" expected, found "
                  "the end of the file"},
        BodyFault{"JointsInACircle", "bgnhandle",
                  "bgnjoint name back connect thigh.knee hips.base endjoint\nbgnhandle",
                  "the joints' tree: segment \"hips\" is reached twice"}),
    [](const auto& info) { return std::string(info.param.name); });

// A segment that many joints name keeps the sites no joint hangs it by, in
// their order, whatever the order of the joints.
TEST_F(KinemationReaderTest, AttachingSitesLeaveTheirSegmentsLists) {
    // hub hangs by s2, the root site, and arm hangs by a1. So hub keeps s0, s1 and s3 in
    // declaration order, and arm keeps a0; s3 stays because it carries arm rather than hanging
    // hub.
    const std::string text = "bgnbody name b\n"
                             "bgnsegment name hub scale 1 1 1\n"
                             "  bgnsite name s0 xfm 0 0 0 0 0 0 endsite\n"
                             "  bgnsite name s1 xfm 0 0 0 0 0 0 endsite\n"
                             "  bgnsite name s2 xfm 0 0 0 0 0 0 endsite\n"
                             "  bgnsite name s3 xfm 0 0 0 0 0 0 endsite\n"
                             "endsegment\n"
                             "bgnsegment name arm scale 1 1 1\n"
                             "  bgnsite name a0 xfm 0 0 0 0 0 0 endsite\n"
                             "  bgnsite name a1 xfm 0 0 0 0 0 0 endsite\n"
                             "endsegment\n"
                             "root hub.s2 xfm 0 0 0 0 0 0\n"
                             "bgnjoint name j connect hub.s3 arm.a1 endjoint\n"
                             "endbody\n";
    TextStream stream(text);
    ASSERT_EQ(krKinParseBody(stream.get(), body), 0) << krKinReadingFailure();
    std::vector<std::string> hubSites, armSites;
    for (const KrKinSite* site = segment("hub")->sites; site != nullptr; site = site->next)
        hubSites.push_back(site->name);
    for (const KrKinSite* site = segment("arm")->sites; site != nullptr; site = site->next)
        armSites.push_back(site->name);
    EXPECT_EQ(hubSites, (std::vector<std::string>{"hub.s0", "hub.s1", "hub.s3"}));
    EXPECT_EQ(armSites, (std::vector<std::string>{"arm.a0"}));
    EXPECT_STREQ(segment("hub")->attachingSite->name, "hub.s2");
    // The attaching site is unlinked, with its next cleared.
    EXPECT_EQ(segment("hub")->attachingSite->next, nullptr);
    EXPECT_STREQ(segment("arm")->attachingSite->name, "arm.a1");
}

// The channel count 9 comes from file 9 in the capture, and the frame count from the two lines of
// kFrames.
TEST_F(KinemationReaderTest, MotionTurnsTheRootAndTheTargetedJoints) {
    ASSERT_EQ(readAll(kBody + kCapture + kFrames), 0) << capture.text();
    EXPECT_EQ(body->channelCount, 9);
    ASSERT_EQ(body->frameCount, 2);

    // The root's position moves from the body's place, then frame by frame.
    EXPECT_DOUBLE_EQ(body->frameTranslations[0].x, 0);
    EXPECT_DOUBLE_EQ(body->frameTranslations[0].y, 0);
    EXPECT_DOUBLE_EQ(body->frameTranslations[1].y, 0.5);

    // The root's angles are negated and inverted, a joint's taken as they are:
    // with turns about two axes the two differ.
    KrMatrix3 root, joint;
    // Frame 1's root angles 30 40 0 are negated here and inverted on the next line.
    krAngleXYZ2Rotate(radians(-30), radians(-40), 0, root);
    krRotateInverse1(root);
    // The hip values 30 40 0, from channel 7 on, are used unchanged.
    krAngleXYZ2Rotate(radians(30), radians(40), 0, joint);
    expectMatrix(body->frameRotations[0], root);
    KrKinSegment* thigh = segment("thigh");
    ASSERT_NE(thigh->motion, nullptr);
    expectMatrix(thigh->motion[0], joint);
    KrMatrix3 quarter;
    // Frame 2's hip values 0 0 90 give a quarter turn about z.
    krAngleXYZ2Rotate(0, 0, radians(90), quarter);
    expectMatrix(thigh->motion[1], quarter);
    EXPECT_NE(segment("shin")->motion, nullptr); // every segment has its frames
}

TEST_F(KinemationReaderTest, NumbersAreReadAsTheCLibraryReadsThem) {
    // Each of these lines has nine words; the second line is frame 2, whose x reads as no number.
    ASSERT_EQ(readAll(kBody + kCapture + "+1 2.5e0 3x 0 0 0 0 0 0\nnone 2 3 0 0 0 0 0 0\n"), 0)
        << capture.text();
    EXPECT_DOUBLE_EQ(body->frameTranslations[0].x, 0);   // +1 from the body's 1
    EXPECT_DOUBLE_EQ(body->frameTranslations[0].y, 0.5); // 2.5e0 from 2
    EXPECT_DOUBLE_EQ(body->frameTranslations[0].z, 0);   // 3x reads 3
    EXPECT_DOUBLE_EQ(body->frameTranslations[1].x, -1);  // no number reads 0
}

struct SectionFault {
    const char* name;
    std::string text;
    int failingReader;   // 2 capture, 4 motion
    std::string failure; // what the figure reports as the reason
};

class SectionFaultTest : public KinemationReaderTest,
                         public ::testing::WithParamInterface<SectionFault> {};

TEST_P(SectionFaultTest, RefusesTheFileSayingWhatIsWrong) {
    EXPECT_EQ(readAll(GetParam().text), GetParam().failingReader);
    EXPECT_EQ(krKinReadingFailure(), GetParam().failure);
    EXPECT_EQ(capture.text(), "");
}

// Swaps the first occurrence of from in kCapture and sets the result between kBody and kFrames;
// from must occur in kCapture.
std::string captureWith(const std::string& from, const std::string& to) {
    std::string text = kCapture;
    text.replace(text.find(from), from.size(), to);
    return kBody + text + kFrames;
}

// The capture giving this many values a frame, refused for it.
SectionFault channelCountFault(const char* name, const std::string& count) {
    // Worked: 5 is below the bound of 6 and 99999999999 is above 65536, so both are refused with
    // the word quoted as written.
    return {name, captureWith("file 9", "file " + count), 2,
            "the capture: the values a frame, \"" + count +
                "\", are no whole number from 6 to 65536"};
}

// The capture driving the hip by this channel word, refused for it.
SectionFault channelFault(const char* name, const std::string& channel) {
    // Worked: with 9 values a frame, 7 is the highest channel accepted and 8 and 9 are refused. 7a
    // is refused too, rather than being read as 7 the way frame numbers are.
    return {name, captureWith("angles 7", "angles " + channel), 2,
            "the capture: the channel \"" + channel +
                "\" of joint \"hip\" is no whole number from 0 to 7"};
}

// Worked: TrailingEmptyLine gives three lines for two frames of data. MoreLinesThanValues gives
// three lines of three values, claiming 27 values where only 9 exist. FrameCutShort's last line
// ends in blanks, so the ninth number meets the end of the file. NoCapture and NoFrames fail at
// the capture and frame readers, codes 2 and 4.
INSTANTIATE_TEST_SUITE_P(
    Faults, SectionFaultTest,
    ::testing::Values(
        SectionFault{"NoCapture", kBody, 2, "no capture: \"bgncapture\" is missing"},
        channelCountFault("FiveChannels", "5"),
        channelCountFault("HugeChannelCount", "99999999999"),
        channelFault("ChannelPastTheTable", "9"), channelFault("LastChannel", "8"),
        channelFault("ChannelWithText", "7a"),
        SectionFault{"JointNameWithoutDot", captureWith("walker.hip", "hip"), 2,
                     "the capture: the joint target \"hip\" names no joint after a \".\""},
        SectionFault{"UnknownJoint", captureWith("walker.hip", "walker.elbow"), 2,
                     "the capture: the target names the unknown joint \"elbow\""},
        SectionFault{"NoEndOfCapture", captureWith("endcapture", "end"), 2,
                     "the capture: \"endcapture\" is missing"},
        SectionFault{"NoFrames", kBody + kCapture, 4, "no frames after the capture"},
        SectionFault{"TrailingEmptyLine", kBody + kCapture + kFrames + "\n", 4,
                     "3 frames of 9 values cannot fit in the rest of the file"},
        SectionFault{"MoreLinesThanValues", kBody + kCapture + "1 2 3\n4 5 6\n7 8 9\n", 4,
                     "3 frames of 9 values cannot fit in the rest of the file"},
        SectionFault{"FrameCutShort",
                     kBody + kCapture + "1 2 3 30 40 0 30 40 0\n1 2.5 3 0 0 0 0 0        \n", 4,
                     "frame 2 of 2: a number expected, found the end of the file"},
        SectionFault{"NanInAFrame", kBody + kCapture + "1 2 3 30 40 0 30 nan 0\n", 4,
                     "frame 1 of 1: \"nan\" is not a finite number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KinemationReaderTest, ChannelWordThatEndsTheTargetDrivesNothing) {
    // Removing the channel word leaves the hip on channel 0.
    ASSERT_EQ(readAll(captureWith("type angles 7 endtarget", "type angles endtarget")), 0)
        << capture.text();
    // Channel 0 lies among the root's values, which no joint takes: the thigh
    // keeps the rotation every segment starts its frames with.
    KrMatrix3 identity;
    krRotateIdentity(identity);
    for (int frame = 0; frame < body->frameCount; ++frame)
        expectMatrix(segment("thigh")->motion[frame], identity);
}

} // namespace

namespace {

// A short file may claim many frames for a body of many segments; each
// segment keeps a rotation per frame, so past a bound the figure is refused
// before anything is taken for it.
TEST_F(KinemationReaderTest, FigureOfMoreRotationsThanTheBoundIsRefused) {
    // Only root has a site; the other 2099 segments are empty, so the text stays short while the
    // segment count grows.
    constexpr int kSegments = 2100;
    constexpr int kFrames = 2000; // (2100 + 1) x 2000 is past 2^22
    std::string text = "bgnbody name b\n"
                       "bgnsegment name root scale 1 1 1\n"
                       "  bgnsite name s xfm 0 0 0 0 0 0 endsite\n"
                       "endsegment\n";
    for (int s = 1; s < kSegments; ++s)
        text += "bgnsegment name s" + std::to_string(s) + " scale 1 1 1 endsegment\n";
    text += "root root.s xfm 0 0 0 0 0 0\nendbody\n"
            "bgncapture bgninput name w file 6 filename w.dat endinput endcapture\n";
    for (int f = 0; f < kFrames; ++f)
        text += "0 0 0 0 0 0\n";
    // Worked: (2100 + 1) x 2000 = 4202000, which is above 4194304, so the frame loader, code 4,
    // refuses.
    EXPECT_EQ(readAll(text), 4);
    EXPECT_EQ(krKinReadingFailure(), "2100 segments moving over 2000 frames: more than the "
                                     "4194304 rotations a figure may hold");
    // A null motion shows that no segment got its frames before the refusal.
    EXPECT_EQ(segment("root")->motion, nullptr);
}

} // namespace
