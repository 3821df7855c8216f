// The motion file is read word by word: a small tokenizer over the open
// stream, and one reader per section written as a sequence of expected
// keywords. Every count and channel number is checked against what the file
// itself declares before anything is indexed with it, so no file can make a
// reader write or read outside its tables.
#include "kinemation_readers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "base/hash_table.h"
#include "base/matrix_reduce.h"
#include "base/memory.h"
#include "nodes/kinemation.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kRootValues = 6;
// More channels than this would describe a figure of over twenty thousand
// joints; the target table and the frame buffer are sized from it.
constexpr int kMaxChannels = 65536;
// How deep segments may hang below the root: the figure's objects nest this
// deep under the model's own nesting, and every walk over them recurses.
constexpr int kMaxSegmentDepth = 256;

// --- Reading state -----------------------------------------------------------

// What is kept while one motion file is read: the tokenizer's word, the
// channel targets found by the capture reader for the motion reader, and why
// a reader failed. It lives between calls, because the capture reader leaves
// its targets to the motion reader; one motion file is read at a time.
struct MotionReading {
    std::FILE* stream = nullptr; // the stream the last word came from
    std::string token;
    bool pushedBack = false;
    bool tooLong = false; // the last word read was longer than a word may be
    std::vector<KrKinSegment*> targets;
    std::string failure;
    long failureLine = 0; // 0: at the end of the file
};
MotionReading reading;

// The line the stream stands in, or 0 at its end. Only a failure asks, so
// the lines before are counted only then.
long lineOfStream(std::FILE* stream) {
    if (stream == nullptr || std::feof(stream) != 0)
        return 0;
    std::fpos_t here;
    const long stop = std::ftell(stream);
    if (stop < 0 || std::fgetpos(stream, &here) != 0 || std::fseek(stream, 0, SEEK_SET) != 0)
        return 0;
    long line = 1;
    for (long at = 0; at < stop; ++at) {
        const int c = std::getc(stream);
        if (c == EOF)
            break;
        line += c == '\n' ? 1 : 0;
    }
    std::fsetpos(stream, &here);
    return line;
}

// Records the first reason a section fails for, and where; the later steps
// that fail because of it keep that reason. Always false.
bool fail(std::string why) {
    if (reading.failure.empty()) {
        reading.failure = std::move(why);
        reading.failureLine = lineOfStream(reading.stream);
    }
    return false;
}

std::string quoted(std::string_view word) {
    return krKinQuotedWord(word);
}

// What stands where a word was wanted and none came.
std::string missingWord() {
    return reading.tooLong ? "a word of more than " + std::to_string(krKinMaxTokenLength) +
                                 " characters"
                           : std::string("the end of the file");
}

bool isWhiteSpace(int c) {
    // A carriage return is an ordinary character of a token.
    return c == ' ' || c == '\t' || c == '\n';
}

void skipWhiteSpace(std::FILE* stream) {
    int c;
    while ((c = std::getc(stream)) != EOF && isWhiteSpace(c)) {
    }
    if (c != EOF)
        std::ungetc(c, stream);
}

void forgetTargets() {
    reading.targets.clear();
    reading.targets.shrink_to_fit();
}

// --- Words and numbers -------------------------------------------------------

bool nextIs(std::FILE* stream, std::string_view keyword) {
    const char* token = krGetToken(stream);
    if (token == nullptr)
        return fail(quoted(keyword) + " expected, found " + missingWord());
    if (keyword != token)
        return fail(quoted(keyword) + " expected, found " + quoted(token));
    return true;
}

// The next word, which names what: null at the end of the file.
const char* nextName(std::FILE* stream, const char* what) {
    const char* token = krGetToken(stream);
    if (token == nullptr)
        fail(std::string(what) + " expected, found " + missingWord());
    return token;
}

// The next word is the keyword; it is left for the next read either way.
bool peekIs(std::FILE* stream, std::string_view keyword) {
    const char* token = krGetToken(stream);
    if (token == nullptr)
        return false;
    krUngetToken();
    return keyword == token;
}

// Reads words up to and including the keyword; false at the end of the file.
bool skipPast(std::FILE* stream, std::string_view keyword) {
    while (const char* token = krGetToken(stream))
        if (keyword == token)
            return true;
    return false;
}

// A decimal text as the C library reads it whatever the locale: the longest
// number at the start of the text, 0.0 when there is none.
double decimalValue(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc{} ? value : 0.0;
}

// A whole integer in range, or false.
bool wholeInteger(std::string_view text, int low, int high, int* out) {
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// A number as the C library reads it, but never an infinity or a NaN: no
// place or angle of a figure can be one.
bool readNumber(std::FILE* stream, double* out) {
    const char* token = krGetToken(stream);
    if (token == nullptr)
        return fail("a number expected, found " + missingWord());
    *out = decimalValue(token);
    if (!std::isfinite(*out))
        return fail(quoted(token) + " is not a finite number");
    return true;
}

double radians(double degrees) {
    return degrees * kPi / 180.0;
}

// The rotation of the angles of a site, the root or a root frame: built from
// the negated angles and inverted.
void negatedAnglesRotation(double x, double y, double z, KrMatrix3& out) {
    krAngleXYZ2Rotate(-radians(x), -radians(y), -radians(z), out);
    krRotateInverse1(out);
}

// Six numbers: a translation, then rotation angles about x, y and z in degrees.
bool parseXfm(std::FILE* stream, KrRotateTrans* xfm) {
    double values[6];
    for (double& value : values)
        if (!readNumber(stream, &value))
            return false;
    xfm->t = {values[0], values[1], values[2]};
    negatedAnglesRotation(values[3], values[4], values[5], xfm->m);
    return true;
}

template <typename Record> Record* lookUp(const KrHash* table, const std::string& name) {
    void* value = nullptr;
    if (krLookupHashEntry(table, name.c_str(), static_cast<std::uint32_t>(name.size() + 1),
                          &value) != 0)
        return nullptr;
    return static_cast<Record*>(value);
}

// Enters the record under its name; a name entered before keeps its record.
bool enter(KrHash* table, const char* name, void* record) {
    void* existing = nullptr;
    const auto keyLength = static_cast<std::uint32_t>(std::strlen(name) + 1);
    if (krLookupHashEntry(table, name, keyLength, &existing) == 0)
        return false;
    return krNewHashEntry(table, name, keyLength, record) == 0;
}

// --- Body --------------------------------------------------------------------

bool parseSite(std::FILE* stream, const char* segmentName, KrKinBody* body, KrKinSite** out) {
    if (!nextIs(stream, "bgnsite") || !nextIs(stream, "name"))
        return false;
    const char* siteName = nextName(stream, "a site name");
    if (siteName == nullptr)
        return false;
    const std::string qualified = std::string(segmentName) + "." + siteName;
    KrKinSite* site = krKinAllocSite();
    if (site == nullptr || (site->name = krStrdup(qualified.c_str())) == nullptr) {
        krKinFreeSite(site);
        return fail("out of memory");
    }
    if (!enter(body->sites, site->name, site)) {
        krKinFreeSite(site);
        return fail("site " + quoted(qualified) + " is declared twice");
    }
    *out = site;
    if (!nextIs(stream, "xfm") || !parseXfm(stream, &site->xfm))
        return false;
    if (peekIs(stream, "#")) {
        krGetToken(stream);
        for (int unused = 0; unused < 7; ++unused)
            if (nextName(stream, "a word of the site's comment") == nullptr)
                return false;
    }
    return nextIs(stream, "endsite");
}

bool parseSegment(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "bgnsegment") || !nextIs(stream, "name"))
        return false;
    const char* name = nextName(stream, "a segment name");
    if (name == nullptr)
        return false;
    KrKinSegment* segment = krKinAllocSegment();
    if (segment == nullptr || (segment->name = krStrdup(name)) == nullptr) {
        krKinFreeSegment(segment);
        return fail("out of memory");
    }
    if (!enter(body->segments, segment->name, segment)) {
        krKinFreeSegment(segment);
        return fail("segment " + quoted(name) + " is declared twice");
    }
    if (!nextIs(stream, "scale"))
        return false;
    for (int unused = 0; unused < 3; ++unused)
        if (nextName(stream, "a scale value") == nullptr)
            return false;
    KrKinSite** tail = &segment->sites;
    while (peekIs(stream, "bgnsite")) {
        KrKinSite* site = nullptr;
        const bool read = parseSite(stream, segment->name, body, &site);
        if (site != nullptr) {
            site->segment = segment;
            *tail = site;
            tail = &site->next;
        }
        if (!read)
            return false;
    }
    return nextIs(stream, "endsegment");
}

bool parseSegments(std::FILE* stream, KrKinBody* body) {
    while (peekIs(stream, "bgnsegment"))
        if (!parseSegment(stream, body))
            return false;
    if (peekIs(stream, "root"))
        return true;
    const char* token = krGetToken(stream);
    return fail("\"bgnsegment\" or \"root\" expected, found " +
                (token != nullptr ? quoted(token) : missingWord()));
}

// The site becomes its segment's attaching site. It leaves the segment's
// list once all joints are read (leaveSiteLists): taking it out at once
// would walk the list per joint, the square of the sites of a segment that
// many joints name.
void attachBy(KrKinSite* site) {
    site->attach = 1;
    site->segment->attachingSite = site;
}

int leaveSiteList(void* value, void*) {
    auto* segment = static_cast<KrKinSegment*>(value);
    KrKinSite** link = &segment->sites;
    while (KrKinSite* site = *link) {
        if (site->attach == 1) {
            *link = site->next;
            site->next = nullptr;
        } else {
            link = &site->next;
        }
    }
    return 1;
}

// Every attaching site leaves its segment's list, the others keep their order.
void leaveSiteLists(KrKinBody* body) {
    krIterateHash(body->segments, &leaveSiteList, nullptr);
}

bool parseRoot(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "root"))
        return false;
    const char* name = nextName(stream, "the root's site");
    if (name == nullptr)
        return false;
    KrKinSite* site = lookUp<KrKinSite>(body->sites, name);
    if (site == nullptr)
        return fail("no site " + quoted(name) + " is declared");
    body->rootSite = site;
    body->rootSegment = site->segment;
    attachBy(site);
    return nextIs(stream, "xfm") && parseXfm(stream, &body->xfm);
}

bool parseJoint(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "bgnjoint") || !nextIs(stream, "name"))
        return false;
    const char* name = nextName(stream, "a joint name");
    if (name == nullptr)
        return false;
    KrKinJoint* joint = krKinAllocJoint();
    if (joint == nullptr || (joint->name = krStrdup(name)) == nullptr) {
        krKinFreeJoint(joint);
        return fail("out of memory");
    }
    const auto refuse = [joint](std::string why) {
        krKinFreeJoint(joint);
        return fail(std::move(why));
    };
    if (!nextIs(stream, "connect"))
        return refuse({});
    const char* firstName = nextName(stream, "the joint's first site");
    if (firstName == nullptr)
        return refuse({});
    KrKinSite* first = lookUp<KrKinSite>(body->sites, firstName);
    const std::string unknownFirst = first == nullptr ? firstName : "";
    const char* secondName = nextName(stream, "the joint's second site");
    if (secondName == nullptr)
        return refuse({});
    KrKinSite* second = lookUp<KrKinSite>(body->sites, secondName);
    if (first == nullptr || second == nullptr)
        return refuse("joint " + quoted(joint->name) + " connects the unknown site " +
                      quoted(first == nullptr ? unknownFirst : secondName));
    if (!skipPast(stream, "endjoint"))
        return refuse("joint " + quoted(joint->name) + " has no \"endjoint\"");
    if (!enter(body->joints, joint->name, joint))
        return refuse("joint " + quoted(joint->name) + " is declared twice");
    joint->first = first;
    joint->second = second;
    first->partner = second;
    second->partner = first;
    attachBy(second);
    return true;
}

bool parseJoints(std::FILE* stream, KrKinBody* body) {
    while (peekIs(stream, "bgnjoint"))
        if (!parseJoint(stream, body))
            break;
    if (peekIs(stream, "bgnhandle") || peekIs(stream, "endbody"))
        return true;
    const char* token = krGetToken(stream);
    return fail("\"bgnjoint\", \"bgnhandle\" or \"endbody\" expected, found " +
                (token != nullptr ? quoted(token) : missingWord()));
}

using ReachedSegments = std::unordered_set<const KrKinSegment*>;

bool calcPositionRecursive(KrKinSegment* segment, ReachedSegments& reached, int depth);

// Every segment hanging from the sites of the segment's own list.
bool calcChildren(const KrKinSegment* segment, ReachedSegments& reached, int depth) {
    for (const KrKinSite* site = segment->sites; site != nullptr; site = site->next)
        if (site->attach != 1 && site->partner != nullptr)
            if (!calcPositionRecursive(site->partner->segment, reached, depth + 1))
                return false;
    return true;
}

bool calcPositionRecursive(KrKinSegment* segment, ReachedSegments& reached, int depth) {
    if (segment == nullptr)
        return fail("a joint leads to no segment");
    if (depth > kMaxSegmentDepth)
        return fail("segment " + quoted(segment->name) + " hangs more than " +
                    std::to_string(kMaxSegmentDepth) + " joints below the root");
    if (!reached.insert(segment).second)
        return fail("segment " + quoted(segment->name) + " is reached twice");
    const KrKinSite* attaching = segment->attachingSite;
    const KrKinSite* partner = attaching != nullptr ? attaching->partner : nullptr;
    const KrKinSite* parentAttaching =
        partner != nullptr ? partner->segment->attachingSite : nullptr;
    if (parentAttaching == nullptr)
        return fail("segment " + quoted(segment->name) +
                    " hangs from a segment that hangs from nothing");
    segment->T = {partner->xfm.t.x - parentAttaching->xfm.t.x,
                  partner->xfm.t.y - parentAttaching->xfm.t.y,
                  partner->xfm.t.z - parentAttaching->xfm.t.z};
    std::memcpy(segment->R1, partner->xfm.m, sizeof(KrMatrix3));
    krRotateInverse(attaching->xfm.m, segment->R2);
    return calcChildren(segment, reached, depth);
}

bool calcRootPosition(KrKinBody* body) {
    KrKinSegment* root = body->rootSegment;
    if (root == nullptr || body->rootSite == nullptr)
        return false;
    root->T = body->xfm.t;
    std::memcpy(root->R1, body->xfm.m, sizeof(KrMatrix3));
    krRotateInverse(body->rootSite->xfm.m, root->R2);
    ReachedSegments reached{root};
    return calcChildren(root, reached, 0);
}

// The section's failure with what it was reading when it failed.
int bodyFailure(const char* part) {
    reading.failure = std::string(part) + (reading.failure.empty() ? "" : ": ") + reading.failure;
    return -1;
}

// --- Capture -----------------------------------------------------------------

bool parseCapInput(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "bgninput") || !nextIs(stream, "name") ||
        nextName(stream, "the input's name") == nullptr || !nextIs(stream, "file"))
        return false;
    const char* count = nextName(stream, "the values a frame");
    int channels = 0;
    if (count == nullptr)
        return false;
    // The root alone takes six values per frame.
    if (!wholeInteger(count, kRootValues, kMaxChannels, &channels))
        return fail("the values a frame, " + quoted(count) + ", are no whole number from " +
                    std::to_string(kRootValues) + " to " + std::to_string(kMaxChannels));
    if (!nextIs(stream, "filename") || nextName(stream, "the input's file name") == nullptr ||
        !nextIs(stream, "endinput"))
        return false;
    body->channelCount = channels;
    reading.targets.assign(static_cast<std::size_t>(channels), nullptr);
    return true;
}

// The joint named after the first "." of a target's object name.
std::string nameAfterDot(std::string_view name) {
    const std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool parseCapTarget(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "bgntarget") || !nextIs(stream, "object"))
        return false;
    const char* kindToken = nextName(stream, "the target's kind");
    if (kindToken == nullptr)
        return false;
    const bool isJoint = std::string_view(kindToken) == "joint";
    const char* nameToken = nextName(stream, "the target's name");
    if (nameToken == nullptr)
        return false;
    const std::string jointName = isJoint ? nameAfterDot(nameToken) : std::string();
    if (isJoint && jointName.empty())
        return fail("the joint target " + quoted(nameToken) +
                    " names no joint after a \".\"");
    for (int unused = 0; unused < 2; ++unused)
        if (nextName(stream, "the target's type") == nullptr)
            return false;
    const char* channelToken = nextName(stream, "the target's channel");
    if (channelToken == nullptr)
        return false;
    const bool ended = std::string_view(channelToken) == "endtarget";
    if (isJoint) {
        // A channel word that ends the target reads as channel 0, which
        // drives nothing. A joint takes three values from its channel on, so
        // the last channel it may name is the second last of the frame.
        int channel = 0;
        const int last = body->channelCount - 3 + 1;
        if (!ended && !wholeInteger(channelToken, 0, last, &channel))
            return fail("the channel " + quoted(channelToken) + " of joint " + quoted(jointName) +
                        " is no whole number from 0 to " + std::to_string(last));
        const KrKinJoint* joint = lookUp<KrKinJoint>(body->joints, jointName);
        if (joint == nullptr)
            return fail("the target names the unknown joint " + quoted(jointName));
        if (joint->second->segment != nullptr)
            reading.targets[static_cast<std::size_t>(channel)] = joint->second->segment;
    }
    return ended || skipPast(stream, "endtarget") ||
           fail("the target of " + quoted(nameToken) + " has no \"endtarget\"");
}

int captureFailure() {
    forgetTargets();
    reading.failure = "the capture" + (reading.failure.empty() ? "" : ": " + reading.failure);
    return -1;
}

// --- Motion ------------------------------------------------------------------

// Bytes from here to the end of the stream, or -1.
long long bytesLeft(std::FILE* stream) {
    std::fpos_t start;
    if (std::fgetpos(stream, &start) != 0)
        return -1;
    const long here = std::ftell(stream);
    long end = -1;
    if (here >= 0 && std::fseek(stream, 0, SEEK_END) == 0)
        end = std::ftell(stream);
    if (std::fsetpos(stream, &start) != 0)
        return -1;
    return end >= here && here >= 0 ? static_cast<long long>(end - here) : -1;
}

struct SegmentMotion {
    int frames;
};

int allocateMotion(void* value, void* argument) {
    auto* segment = static_cast<KrKinSegment*>(value);
    const int frames = static_cast<SegmentMotion*>(argument)->frames;
    krFree(segment->motion);
    segment->motion = static_cast<KrMatrix3*>(krMalloc(sizeof(KrMatrix3) * frames));
    if (segment->motion == nullptr)
        return fail("out of memory for the frames"); // stops the visit
    // A segment no channel drives keeps still rather than taking whatever the
    // memory held.
    for (int frame = 0; frame < frames; ++frame)
        krRotateIdentity(segment->motion[frame]);
    return 1;
}

bool allocateFrames(KrKinBody* body) {
    const auto frames = static_cast<std::size_t>(body->frameCount);
    krFree(body->frameRotations);
    krFree(body->frameTranslations);
    body->frameRotations = static_cast<KrMatrix3*>(krMalloc(sizeof(KrMatrix3) * frames));
    body->frameTranslations = static_cast<KrVec3*>(krMalloc(sizeof(KrVec3) * frames));
    if (body->frameRotations == nullptr || body->frameTranslations == nullptr)
        return fail("out of memory for the frames");
    SegmentMotion motion{body->frameCount};
    return krIterateHash(body->segments, &allocateMotion, &motion) == 0;
}

bool readFrame(std::FILE* stream, KrKinBody* body, int frame, std::vector<double>& values,
               KrVec3& previous) {
    for (double& value : values) {
        if (!readNumber(stream, &value)) {
            reading.failure = "frame " + std::to_string(frame + 1) + " of " +
                              std::to_string(body->frameCount) + ": " + reading.failure;
            return false;
        }
    }
    const KrVec3 position{values[0], values[1], values[2]};
    body->frameTranslations[frame] = {position.x - previous.x, position.y - previous.y,
                                      position.z - previous.z};
    previous = position;
    negatedAnglesRotation(values[3], values[4], values[5], body->frameRotations[frame]);
    // Joint angles are taken as they are: neither negated nor inverted.
    const std::size_t channels = values.size();
    for (std::size_t c = kRootValues; c + 1 < channels && c < reading.targets.size(); ++c)
        if (KrKinSegment* segment = reading.targets[c])
            krAngleXYZ2Rotate(radians(values[c - 1]), radians(values[c]), radians(values[c + 1]),
                              segment->motion[frame]);
    return true;
}

} // namespace

void krInitTokenizer() {
    reading.token.clear();
    reading.pushedBack = false;
    reading.tooLong = false;
    reading.failure.clear();
    reading.failureLine = 0;
}

const char* krGetToken(std::FILE* stream) {
    reading.stream = stream;
    if (reading.pushedBack) {
        reading.pushedBack = false;
        return reading.token.c_str();
    }
    reading.token.clear();
    reading.tooLong = false;
    skipWhiteSpace(stream);
    int c;
    while ((c = std::getc(stream)) != EOF) {
        if (isWhiteSpace(c)) {
            std::ungetc(c, stream);
            return reading.token.c_str();
        }
        if (reading.token.size() == krKinMaxTokenLength) {
            reading.tooLong = true;
            return nullptr;
        }
        reading.token.push_back(static_cast<char>(c));
    }
    return nullptr;
}

void krUngetToken() {
    reading.pushedBack = true;
}

// The message stays one plain line whatever bytes the word holds.
std::string krKinQuotedWord(std::string_view word) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            text += c;
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text + "\"";
}

const std::string& krKinReadingFailure() {
    return reading.failure;
}

long krKinReadingFailureLine() {
    return reading.failureLine;
}

int krKinParseBody(std::FILE* stream, KrKinBody* body) {
    krInitTokenizer();
    if (!skipPast(stream, "bgnbody"))
        return bodyFailure("no body: \"bgnbody\" is missing");
    krUngetToken();
    if (!nextIs(stream, "bgnbody") || !nextIs(stream, "name"))
        return bodyFailure("the body's name");
    const char* name = nextName(stream, "the body's name");
    if (name == nullptr)
        return bodyFailure("the body's name");
    krFree(body->name);
    body->name = krStrdup(name);
    if (body->name == nullptr)
        return bodyFailure("out of memory");
    if (!parseSegments(stream, body))
        return bodyFailure("the segments");
    if (!parseRoot(stream, body))
        return bodyFailure("the root");
    if (!parseJoints(stream, body))
        return bodyFailure("the joints");
    leaveSiteLists(body);
    skipPast(stream, "endbody"); // the handles; the body ends with the file too
    if (!calcRootPosition(body))
        return bodyFailure("the joints' tree");
    return 0;
}

int krParseCapFile(std::FILE* stream, KrKinBody* body) {
    forgetTargets();
    reading.failure.clear();
    reading.stream = stream;
    skipWhiteSpace(stream);
    if (!skipPast(stream, "bgncapture")) {
        fail("no capture: \"bgncapture\" is missing");
        return -1;
    }
    if (!parseCapInput(stream, body))
        return captureFailure();
    while (const char* token = krGetToken(stream)) {
        const std::string_view word = token;
        if (word == "endcapture")
            return 0;
        if (word != "bgntarget")
            continue;
        krUngetToken();
        if (!parseCapTarget(stream, body))
            return captureFailure();
    }
    fail("\"endcapture\" is missing");
    return captureFailure();
}

int krLineCount(std::FILE* stream, KrKinBody* body) {
    reading.failure.clear();
    reading.stream = stream;
    std::fpos_t start;
    if (std::fgetpos(stream, &start) != 0) {
        fail("the frames cannot be counted: the file cannot be read again");
        return -1;
    }
    std::int64_t lines = 0;
    for (int c; (c = std::getc(stream)) != EOF;)
        lines += c == '\n' ? 1 : 0;
    if (std::fsetpos(stream, &start) != 0) {
        fail("the frames cannot be counted: the file cannot be read again");
        return -1;
    }
    if (lines > INT32_MAX) {
        fail("more frames than can be counted");
        return -1;
    }
    body->frameCount = static_cast<int32_t>(lines);
    return 0;
}

namespace {

// Why the frames cannot be read at all, or empty.
std::string framesRefusal(std::FILE* stream, const KrKinBody* body) {
    const int frames = body->frameCount;
    const int channels = body->channelCount;
    if (frames < 1)
        return "no frames after the capture";
    if (channels < kRootValues || channels > kMaxChannels)
        return "no capture of " + std::to_string(kRootValues) + " to " +
               std::to_string(kMaxChannels) + " values a frame";
    // Frames that cannot all fit in what is left of the file (a value takes
    // a digit and a separator at least) would only be allocated to fail at
    // its end.
    const long long left = bytesLeft(stream);
    if (left < 0 || static_cast<long long>(frames) * channels * 2 > left)
        return std::to_string(frames) + " frames of " + std::to_string(channels) +
               " values cannot fit in the rest of the file";
    const std::int64_t rotations =
        (std::int64_t{body->segments->entryCount} + 1) * std::int64_t{frames};
    if (rotations > krKinMaxRotations)
        return std::to_string(body->segments->entryCount) + " segments moving over " +
               std::to_string(frames) + " frames: more than the " +
               std::to_string(krKinMaxRotations) + " rotations a figure may hold";
    return {};
}

} // namespace

int krLoadMov(std::FILE* stream, KrKinBody* body) {
    reading.failure.clear();
    const int frames = body->frameCount;
    const int channels = body->channelCount;
    reading.stream = stream;
    if (std::string refusal = framesRefusal(stream, body); !refusal.empty()) {
        forgetTargets();
        fail(std::move(refusal));
        return -1;
    }
    std::vector<double> values(static_cast<std::size_t>(channels));
    if (!allocateFrames(body)) {
        forgetTargets();
        return -1;
    }
    KrVec3 previous = body->xfm.t;
    for (int frame = 0; frame < frames; ++frame) {
        if (!readFrame(stream, body, frame, values, previous)) {
            forgetTargets();
            return -1;
        }
    }
    forgetTargets();
    return 0;
}
