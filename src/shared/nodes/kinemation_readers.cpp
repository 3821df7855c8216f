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

// --- Tokenizer ---------------------------------------------------------------

struct Tokenizer {
    std::string token;
    bool pushedBack = false;
};
Tokenizer tokenizer;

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

// The channel targets found by the capture reader, for the motion reader.
std::vector<KrKinSegment*> targets;

void forgetTargets() {
    targets.clear();
    targets.shrink_to_fit();
}

// --- Words and numbers -------------------------------------------------------

bool nextIs(std::FILE* stream, std::string_view keyword) {
    const char* token = krGetToken(stream);
    return token != nullptr && keyword == token;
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

bool readNumber(std::FILE* stream, double* out) {
    const char* token = krGetToken(stream);
    if (token == nullptr)
        return false;
    *out = decimalValue(token);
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
    const char* siteName = krGetToken(stream);
    if (siteName == nullptr)
        return false;
    const std::string qualified = std::string(segmentName) + "." + siteName;
    KrKinSite* site = krKinAllocSite();
    if (site == nullptr || (site->name = krStrdup(qualified.c_str())) == nullptr) {
        krKinFreeSite(site);
        krError("parseSite: memory allocation failed.");
        return false;
    }
    if (!enter(body->sites, site->name, site)) {
        krKinFreeSite(site); // a second site of the same name
        return false;
    }
    *out = site;
    if (!nextIs(stream, "xfm") || !parseXfm(stream, &site->xfm))
        return false;
    const char* token = krGetToken(stream);
    if (token != nullptr && std::string_view(token) == "#") {
        for (int unused = 0; unused < 7; ++unused)
            if (krGetToken(stream) == nullptr)
                return false;
        token = krGetToken(stream);
    }
    return token != nullptr && std::string_view(token) == "endsite";
}

bool parseSegment(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "bgnsegment") || !nextIs(stream, "name"))
        return false;
    const char* name = krGetToken(stream);
    if (name == nullptr)
        return false;
    KrKinSegment* segment = krKinAllocSegment();
    if (segment == nullptr || (segment->name = krStrdup(name)) == nullptr) {
        krKinFreeSegment(segment);
        krError("parseSegment: memory allocation error");
        return false;
    }
    if (!enter(body->segments, segment->name, segment)) {
        krKinFreeSegment(segment);
        return false;
    }
    if (!nextIs(stream, "scale"))
        return false;
    for (int unused = 0; unused < 3; ++unused)
        if (krGetToken(stream) == nullptr)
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
    return peekIs(stream, "root");
}

// The site leaves its segment's list to become the segment's attaching site.
void attachBy(KrKinSite* site) {
    KrKinSegment* segment = site->segment;
    for (KrKinSite** link = &segment->sites; *link != nullptr; link = &(*link)->next) {
        if (*link == site) {
            *link = site->next;
            break;
        }
    }
    site->next = nullptr;
    site->attach = 1;
    segment->attachingSite = site;
}

bool parseRoot(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "root"))
        return false;
    const char* name = krGetToken(stream);
    if (name == nullptr)
        return false;
    KrKinSite* site = lookUp<KrKinSite>(body->sites, name);
    if (site == nullptr)
        return false;
    body->rootSite = site;
    body->rootSegment = site->segment;
    attachBy(site);
    return nextIs(stream, "xfm") && parseXfm(stream, &body->xfm);
}

bool parseJoint(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "bgnjoint") || !nextIs(stream, "name"))
        return false;
    const char* name = krGetToken(stream);
    if (name == nullptr)
        return false;
    KrKinJoint* joint = krKinAllocJoint();
    if (joint == nullptr || (joint->name = krStrdup(name)) == nullptr) {
        krKinFreeJoint(joint);
        krError("parseJoint: memory allocation failed.");
        return false;
    }
    const auto fail = [joint] {
        krKinFreeJoint(joint);
        return false;
    };
    if (!nextIs(stream, "connect"))
        return fail();
    const char* firstName = krGetToken(stream);
    if (firstName == nullptr)
        return fail();
    KrKinSite* first = lookUp<KrKinSite>(body->sites, firstName);
    const char* secondName = krGetToken(stream);
    if (secondName == nullptr)
        return fail();
    KrKinSite* second = lookUp<KrKinSite>(body->sites, secondName);
    if (first == nullptr || second == nullptr)
        return fail();
    if (!skipPast(stream, "endjoint") || !enter(body->joints, joint->name, joint))
        return fail();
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
    return peekIs(stream, "bgnhandle") || peekIs(stream, "endbody");
}

bool calcPositionRecursive(KrKinSegment* segment, std::vector<const KrKinSegment*>& reached,
                           int depth);

// Every segment hanging from the sites of the segment's own list.
bool calcChildren(const KrKinSegment* segment, std::vector<const KrKinSegment*>& reached,
                  int depth) {
    for (const KrKinSite* site = segment->sites; site != nullptr; site = site->next)
        if (site->attach != 1 && site->partner != nullptr)
            if (!calcPositionRecursive(site->partner->segment, reached, depth + 1))
                return false;
    return true;
}

bool calcPositionRecursive(KrKinSegment* segment, std::vector<const KrKinSegment*>& reached,
                           int depth) {
    if (segment == nullptr) {
        krError("calcPositionRrcursive: input pseg == NULL.");
        return false;
    }
    if (depth > kMaxSegmentDepth)
        return false;
    for (const KrKinSegment* seen : reached)
        if (seen == segment)
            return false; // the joints make no tree
    reached.push_back(segment);
    const KrKinSite* attaching = segment->attachingSite;
    const KrKinSite* partner = attaching != nullptr ? attaching->partner : nullptr;
    const KrKinSite* parentAttaching =
        partner != nullptr ? partner->segment->attachingSite : nullptr;
    if (parentAttaching == nullptr)
        return false;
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
    std::vector<const KrKinSegment*> reached{root};
    return calcChildren(root, reached, 0);
}

int bodyFailure(const char* text) {
    krWarning("%s", text);
    return -1;
}

// --- Capture -----------------------------------------------------------------

bool parseCapInput(std::FILE* stream, KrKinBody* body) {
    if (!nextIs(stream, "bgninput") || !nextIs(stream, "name") || krGetToken(stream) == nullptr ||
        !nextIs(stream, "file"))
        return false;
    const char* count = krGetToken(stream);
    int channels = 0;
    // The root alone takes six values per frame.
    if (count == nullptr || !wholeInteger(count, kRootValues, kMaxChannels, &channels))
        return false;
    if (!nextIs(stream, "filename") || krGetToken(stream) == nullptr || !nextIs(stream, "endinput"))
        return false;
    body->channelCount = channels;
    targets.assign(static_cast<std::size_t>(channels), nullptr);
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
    const char* kindToken = krGetToken(stream);
    if (kindToken == nullptr)
        return false;
    const bool isJoint = std::string_view(kindToken) == "joint";
    const char* nameToken = krGetToken(stream);
    if (nameToken == nullptr)
        return false;
    const std::string jointName = isJoint ? nameAfterDot(nameToken) : std::string();
    if (isJoint && jointName.empty())
        return false;
    for (int unused = 0; unused < 2; ++unused)
        if (krGetToken(stream) == nullptr)
            return false;
    const char* channelToken = krGetToken(stream);
    if (channelToken == nullptr)
        return false;
    const bool ended = std::string_view(channelToken) == "endtarget";
    if (isJoint) {
        // A channel word that ends the target reads as channel 0, which
        // drives nothing. A joint takes three values from its channel on, so
        // the last channel it may name is the second last of the frame.
        int channel = 0;
        if (!ended && !wholeInteger(channelToken, 0, body->channelCount - 3 + 1, &channel))
            return false;
        const KrKinJoint* joint = lookUp<KrKinJoint>(body->joints, jointName);
        if (joint == nullptr)
            return false;
        if (joint->second->segment != nullptr)
            targets[static_cast<std::size_t>(channel)] = joint->second->segment;
    }
    return ended || skipPast(stream, "endtarget");
}

int captureFailure() {
    forgetTargets();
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
    if (segment->motion == nullptr) {
        krError("movDataAlloc: memory allocation failed");
        return 0; // stops the visit
    }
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
    if (body->frameRotations == nullptr || body->frameTranslations == nullptr) {
        krError("movDataAlloc: memory allocation failed");
        return false;
    }
    SegmentMotion motion{body->frameCount};
    return krIterateHash(body->segments, &allocateMotion, &motion) == 0;
}

bool readFrame(std::FILE* stream, KrKinBody* body, int frame, std::vector<double>& values,
               KrVec3& previous) {
    for (double& value : values)
        if (!readNumber(stream, &value))
            return false;
    const KrVec3 position{values[0], values[1], values[2]};
    body->frameTranslations[frame] = {position.x - previous.x, position.y - previous.y,
                                      position.z - previous.z};
    previous = position;
    negatedAnglesRotation(values[3], values[4], values[5], body->frameRotations[frame]);
    // Joint angles are taken as they are: neither negated nor inverted.
    const std::size_t channels = values.size();
    for (std::size_t c = kRootValues; c + 1 < channels && c < targets.size(); ++c)
        if (KrKinSegment* segment = targets[c])
            krAngleXYZ2Rotate(radians(values[c - 1]), radians(values[c]), radians(values[c + 1]),
                              segment->motion[frame]);
    return true;
}

} // namespace

void krInitTokenizer() {
    tokenizer.token.clear();
    tokenizer.pushedBack = false;
}

const char* krGetToken(std::FILE* stream) {
    if (tokenizer.pushedBack) {
        tokenizer.pushedBack = false;
        return tokenizer.token.c_str();
    }
    tokenizer.token.clear();
    skipWhiteSpace(stream);
    int c;
    while ((c = std::getc(stream)) != EOF) {
        if (isWhiteSpace(c)) {
            std::ungetc(c, stream);
            return tokenizer.token.c_str();
        }
        if (tokenizer.token.size() == krKinMaxTokenLength)
            return nullptr;
        tokenizer.token.push_back(static_cast<char>(c));
    }
    return nullptr;
}

void krUngetToken() {
    tokenizer.pushedBack = true;
}

int krKinParseBody(std::FILE* stream, KrKinBody* body) {
    krInitTokenizer();
    if (!skipPast(stream, "bgnbody"))
        return bodyFailure("Kinemation bod file seems corrupted. 0");
    krUngetToken();
    if (!nextIs(stream, "bgnbody"))
        return bodyFailure("Kinemation bod file seems corrupted. 1");
    if (!nextIs(stream, "name"))
        return bodyFailure("Kinemation bod file seems corrupted. 2");
    const char* name = krGetToken(stream);
    if (name == nullptr)
        return -1;
    krFree(body->name);
    body->name = krStrdup(name);
    if (body->name == nullptr) {
        krError("krKinParseBody: memory allocation failed.");
        return -1;
    }
    if (!parseSegments(stream, body))
        return bodyFailure("Kinemation bod file has incorrect segment declaration.");
    if (!parseRoot(stream, body))
        return bodyFailure("Kinemation bod file has incorrect root declaration.");
    if (!parseJoints(stream, body))
        return bodyFailure("Kinemation bod file has incorrect joint declaration.");
    skipPast(stream, "endbody"); // the handles; the body ends with the file too
    if (!calcRootPosition(body))
        return bodyFailure("Kinemation bod file has incorrect tree structure.");
    return 0;
}

int krParseCapFile(std::FILE* stream, KrKinBody* body) {
    forgetTargets();
    skipWhiteSpace(stream);
    if (!skipPast(stream, "bgncapture"))
        return -1;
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
    return captureFailure();
}

int krLineCount(std::FILE* stream, KrKinBody* body) {
    std::fpos_t start;
    if (std::fgetpos(stream, &start) != 0) {
        krError("krLineCount: fgetpos failed.");
        return -1;
    }
    std::int64_t lines = 0;
    for (int c; (c = std::getc(stream)) != EOF;)
        lines += c == '\n' ? 1 : 0;
    if (std::fsetpos(stream, &start) != 0) {
        krError("krLineCount: fsetpos failed.");
        return -1;
    }
    if (lines > INT32_MAX) {
        krError("krLineCount: incorrect mov data.");
        return -1;
    }
    body->frameCount = static_cast<int32_t>(lines);
    return 0;
}

int krLoadMov(std::FILE* stream, KrKinBody* body) {
    const int frames = body->frameCount;
    const int channels = body->channelCount;
    // Without frames, or without the root's six values a frame, there is no
    // motion; and frames that cannot all fit in what is left of the file (a
    // value takes a digit and a separator at least) would only be allocated
    // to fail at its end.
    const long long left = bytesLeft(stream);
    if (frames < 1 || channels < kRootValues || channels > kMaxChannels || left < 0 ||
        static_cast<long long>(frames) * channels * 2 > left) {
        forgetTargets();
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
