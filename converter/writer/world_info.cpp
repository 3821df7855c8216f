/*
 * Writes the world's global settings as up to three VRML 2.0 nodes, in this order: a WorldInfo, a
 * Background and a NavigationInfo. Each node is written only when some field differs from its
 * default, so a plain world gives nothing here. The info strings are gathered into key/value pairs
 * first, so the written form can depend on how many there are. A Background comes either from the
 * file's own Background node, inside a Transform that turns it, or from the Info settings, as
 * writerBackgroundNotice chooses.
 */
#include "world_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "field_printing.h"
#include "host/url_cache.h"
#include "output.h"
#include "scene/world.h"
#include "writer.h"
#include "writer_notices.h"

namespace {

// A key, already ending in its colon, and the text that follows it inside one quoted info string.
struct InfoString {
    const char* key;
    std::string value;
};

bool isSet(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// The info strings in the order they are written.
std::vector<InfoString> collectInfoStrings(const KrWorld* world) {
    std::vector<InfoString> strings;
    // -1 marks an unset arm length. A stored square of 4 is written as "2", and any other negative
    // value is written as "-1".
    if (world->armLengthSquared != -1) {
        char text[64];
        if (world->armLengthSquared >= 0)
            std::snprintf(text, sizeof text, "%g", std::sqrt(double(world->armLengthSquared)));
        else
            std::snprintf(text, sizeof text, "-1");
        strings.push_back({"ArmLength:", text});
    }
    // A texture type of 0 is left out. Any other number is written in decimal.
    if (world->background.textureType != 0)
        strings.push_back(
            {"BackgroundTextureType:", std::to_string(world->background.textureType)});
    for (int i = 0; i < world->archive.count; ++i) {
        const char* archive = world->archive.array[i];
        // A null archive entry still takes its place, as an empty text.
        strings.push_back({"Archive:", archive != nullptr ? archive : ""});
    }
    if (isSet(world->worldLocationServer))
        strings.push_back({"WorldLocationServer:", world->worldLocationServer});
    if (isSet(world->server))
        strings.push_back({"KrServer:", world->server});
    return strings;
}

// hasTitle decides only the spacing of the single-string form.
void writeInfoStrings(const std::vector<InfoString>& strings, bool hasTitle) {
    if (strings.empty())
        return;
    if (strings.size() == 1) {
        // Two blanks line the string up under the title's.
        krPF1to2dump(hasTitle ? "info  \"%s %s\"" : "info \"%s %s\"", strings[0].key,
                     writtenStringText(strings[0].value).c_str());
        return;
    }
    // Every key is padded to the longest one, so the values line up. With "ArmLength:" (10) and
    // "KrServer:" (9), both keys take width 10.
    int keyWidth = 0;
    for (const InfoString& string : strings)
        keyWidth = std::max(keyWidth, static_cast<int>(std::strlen(string.key)));
    krPF1to2dump("info [");
    krPF1to2dumpIncIndent();
    for (std::size_t i = 0; i < strings.size(); ++i) {
        std::string key = krPF1to2dumpGetFieldName(strings[i].key, keyWidth);
        // Each string except the last is followed by a comma.
        krPF1to2dump("\"%s %s\"%s", key.c_str(), writtenStringText(strings[i].value).c_str(),
                     i + 1 < strings.size() ? "," : "");
    }
    krPF1to2dumpDecIndent();
    krPF1to2dump("]");
}

void writeWorldInfo(const KrWorld* world) {
    bool hasTitle = isSet(world->title);
    std::vector<InfoString> strings = collectInfoStrings(world);
    // With no title and no info strings, no WorldInfo node is written at all.
    if (!hasTitle && strings.empty())
        return;
    krPF1to2dump("WorldInfo {");
    krPF1to2dumpIncIndent();
    if (hasTitle)
        krPF1to2dump("title \"%s\"", writtenStringText(world->title).c_str());
    writeInfoStrings(strings, hasTitle);
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
}

// Returns the length of the longest name whose flag is true, or 0 when none is. The field names
// are padded to this width.
int widest(std::initializer_list<std::pair<bool, const char*>> names) {
    int width = 0;
    for (const auto& [written, name] : names)
        if (written)
            width = std::max(width, static_cast<int>(std::strlen(name)));
    return width;
}

// Reads array[0], so it is only meaningful when count is 1; the && stops the reads for any other
// count.
bool isOneBlack(const KrMFColor& colors) {
    return colors.count == 1 && colors.array[0].r == 0 && colors.array[0].g == 0 &&
           colors.array[0].b == 0;
}

// The Background that Info settings give: a sky colour and one image, which
// stands in front.
void writeSettingsBackground(const KrBackground& background) {
    const KrMFColor& sky = background.skyColor;
    bool hasSky = sky.count > 0;
    // A sky whose first colour is black is not written. hasSky still counts toward the field
    // width.
    bool skyWritten =
        hasSky && !(sky.array[0].r == 0 && sky.array[0].g == 0 && sky.array[0].b == 0);
    bool hasImage = background.rightUrl.count > 0;
    if (!hasImage && !skyWritten)
        return;
    krPF1to2dump("Background {");
    krPF1to2dumpIncIndent();
    int width = widest({{hasSky, "skyColor"}, {hasImage, "frontUrl"}});
    if (skyWritten)
        krPF1to2dumpMFColor(&sky, krPF1to2dumpGetFieldName("skyColor", width));
    if (hasImage) {
        // The first right image of the settings becomes the front image.
        const char* url = krGetUrl(background.rightUrl.entries[0]);
        krPF1to2dumpSFString(url, krPF1to2dumpGetFieldName("frontUrl", width));
    }
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
}

// A Background node of the file: every field it holds under its own name,
// turned as the transforms in force where it stood turn it, as VRML 2.0
// turns a Background by the transforms above it.
void writeBackgroundNode(const KrBackground& background, const BackgroundNotice& turned) {
    struct Urls {
        const char* name;
        const KrMFUrlHash& list;
    };
    const Urls urls[] = {{"frontUrl", background.frontUrl}, {"backUrl", background.backUrl},
                         {"leftUrl", background.leftUrl},   {"rightUrl", background.rightUrl},
                         {"topUrl", background.topUrl},     {"bottomUrl", background.bottomUrl}};
    // A single black sky colour is the default and is left out.
    const bool sky = !isOneBlack(background.skyColor) && background.skyColor.count > 0;
    const bool skyAngle = background.skyAngle.count > 0;
    const bool ground = background.groundColor.count > 0;
    const bool groundAngle = background.groundAngle.count > 0;
    bool anyUrl = false;
    int width = widest({{sky, "skyColor"},
                        {skyAngle, "skyAngle"},
                        {ground, "groundColor"},
                        {groundAngle, "groundAngle"}});
    for (const Urls& url : urls) {
        anyUrl = anyUrl || url.list.count > 0;
        // Each URL list that has entries widens the field names, just as the colour and angle
        // fields do.
        width = std::max(width, widest({{url.list.count > 0, url.name}}));
    }
    // When no field is written, neither the Background nor its Transform is opened.
    if (!sky && !skyAngle && !ground && !groundAngle && !anyUrl)
        return;
    int transformState = 0;
    const double noMove[3] = {0, 0, 0};
    const KrSFRotation& rotation = turned.rotation;
    const double turn[4] = {rotation.x, rotation.y, rotation.z, rotation.angle};
    const double scale[3] = {turned.scale.x, turned.scale.y, turned.scale.z};
    const KrSFRotation& orientation = turned.scaleOrientation;
    const double scaleTurn[4] = {orientation.x, orientation.y, orientation.z, orientation.angle};
    // The wrapper has no translation, only the turn, scale and scale orientation of the notice. It
    // opens a Transform only when one of these is not the default, and sets transformState to 1
    // when it does.
    openTransformWrapper(noMove, turn, scale, &transformState, scaleTurn);
    krPF1to2dump("Background {");
    krPF1to2dumpIncIndent();
    if (sky)
        krPF1to2dumpMFColor(&background.skyColor, krPF1to2dumpGetFieldName("skyColor", width));
    if (skyAngle)
        krPF1to2dumpMFFloat(&background.skyAngle, krPF1to2dumpGetFieldName("skyAngle", width));
    if (ground)
        krPF1to2dumpMFColor(&background.groundColor,
                            krPF1to2dumpGetFieldName("groundColor", width));
    if (groundAngle)
        krPF1to2dumpMFFloat(&background.groundAngle,
                            krPF1to2dumpGetFieldName("groundAngle", width));
    for (const Urls& url : urls)
        if (url.list.count > 0)
            krPF1to2dumpMFString(&url.list.urls, krPF1to2dumpGetFieldName(url.name, width));
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    // Closes the Transform only when transformState shows that one was opened.
    krPF1to2dumpTransformNodeE(&transformState);
}

void writeBackground(const KrWorld* world) {
    if (const BackgroundNotice& notice = writerBackgroundNotice(); notice.fromNode)
        writeBackgroundNode(world->background, notice);
    else
        writeSettingsBackground(world->background);
}

// The avatar size is default only with exactly these three values, compared exactly. Any other
// count counts as set.
bool isDefaultAvatarSize(const KrMFFloat& size) {
    return size.count == 3 && size.array[0] == 0.25 && size.array[1] == 1.6 &&
           size.array[2] == 0.75;
}

// The type is default only as "WALK", "EXAMINE", "FLY" in this order. A null entry or a different
// order counts as set.
bool isDefaultNavigationType(const KrMFString& type) {
    static const char* const defaults[] = {"WALK", "EXAMINE", "FLY"};
    if (type.count != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (type.array[i] == nullptr || std::strcmp(type.array[i], defaults[i]) != 0)
            return false;
    return true;
}

void writeNavigationInfo(KrWorld* world) {
    KrNavigationInfo& info = world->navigationInfo;
    // VRML 1.0 has no headlight of its own to give: viewers light such a
    // world with the headlight on, whatever lights it holds, unless the
    // file's own NavigationInfo says otherwise.
    if (info.traversedCount == 0)
        info.headlight = 1;
    // An empty list is treated like the default and is not written.
    bool avatarSize = info.avatarSize.count > 0 && !isDefaultAvatarSize(info.avatarSize);
    bool type = info.type.count > 0 && !isDefaultNavigationType(info.type);
    // This writes headlight only when it is off, since 1 is the default in VRML 2.0.
    bool headlight = info.headlight != 1;
    bool speed = info.speed != 1.0;
    bool visibilityLimit = info.visibilityLimit != 0.0;
    if (!avatarSize && !type && !headlight && !speed && !visibilityLimit)
        return;
    int width = widest({{avatarSize, "avatarSize"},
                        {type, "type"},
                        {headlight, "headlight"},
                        {speed, "speed"},
                        {visibilityLimit, "visibilityLimit"}});
    krPF1to2dump("NavigationInfo {");
    krPF1to2dumpIncIndent();
    if (avatarSize)
        krPF1to2dumpMFFloat(&info.avatarSize, krPF1to2dumpGetFieldName("avatarSize", width));
    if (type)
        krPF1to2dumpMFString(&info.type, krPF1to2dumpGetFieldName("type", width));
    if (headlight)
        krPF1to2dumpSFBool(info.headlight, krPF1to2dumpGetFieldName("headlight", width));
    if (speed)
        krPF1to2dumpSFFloat(info.speed, krPF1to2dumpGetFieldName("speed", width));
    if (visibilityLimit)
        krPF1to2dumpSFFloat(info.visibilityLimit,
                            krPF1to2dumpGetFieldName("visibilityLimit", width));
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
}

} // namespace

// A null world writes nothing. Each of the three writers decides for itself whether its node
// appears.
int krPF1to2dumpInfo(KrWorld* world) {
    if (world == nullptr)
        return 0;
    writeWorldInfo(world);
    writeBackground(world);
    writeNavigationInfo(world);
    return 0;
}
