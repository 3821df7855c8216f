/*
 * Applies the settings that Info nodes name by key to a KrWorld. krPFsetTravInfo looks the key up
 * in a fixed table and hands the text to that key's handler, which writes one world field.
 * Handlers read numbers and load URLs only through the process-wide readers table, which starts as
 * the library's own readers and which krSetTravInfoReaders replaces member by member. Most text
 * settings and the background image keep the first value a world gets; the archive list grows with
 * each one, while gravity, avatar room and the background texture type take the latest.
 */
#include "scene/world_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "host/hooks.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "scene/world.h"

namespace {

// --- The library's own readers ------------------------------------------------------

const char* skipSpace(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') {
        ++text;
    }
    return text;
}

// Reads a leading number and ignores what follows it, so "2.5m" gives 2.5; text with no number
// gives 0.0, a warning and -1.
int readDouble(const char* text, double* value) {
    const char* start = skipSpace(text);
    char* end = nullptr;
    *value = std::strtod(start, &end);
    if (end == start) {
        *value = 0.0;
        krWarning("krPFsetTravInfo: '%s' is not a number.", text);
        return -1;
    }
    return 0;
}

int readInt32(const char* text, int32_t* value) {
    const char* start = skipSpace(text);
    char* end = nullptr;
    // Cleared first so that ERANGE can only come from this strtoll call; values outside int32,
    // such as "3000000000", are refused like text that is no number.
    errno = 0;
    const long long number = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
        *value = 0;
        krWarning("krPFsetTravInfo: '%s' is not a 32-bit integer.", text);
        return -1;
    }
    *value = static_cast<int32_t>(number);
    return 0;
}

KrUrlHash* loadUrl(const char* url) {
    // Resolves the URL against the parent that krUrlParentMainEntry gives; null when it cannot be
    // loaded.
    return krWwwLoadFile(url, krUrlParentMainEntry());
}

// Does nothing: with the library's readers a new texture type is reported nowhere.
void textureTypeSet() {}

void refuseValue(const char* text) {
    krWarning("krPFsetTravInfo: '%s' is out of range.", text);
}

// Handlers call through readers, never these functions directly, so an installed reader takes over
// every setting at once.
constexpr KrTravInfoReaders kLibraryReaders{readDouble, readInt32, loadUrl, textureTypeSet,
                                            refuseValue};
// Process-wide: the reader installs its own once for every world it fills.
KrTravInfoReaders readers = kLibraryReaders;

// --- Handlers -----------------------------------------------------------------------
// Each gets a non-empty text.

// Stores an own copy in an unset text setting; the first one counts.
int storeOnce(char*& setting, const char* text, const char* handler, const char* what) {
    // A second Title, say, leaves the first in place and still gives 0.
    if (setting) {
        return 0;
    }
    setting = krStrdup(text);
    if (!setting) {
        krWarning("%s: cannot allocate memory for %s.", handler, what);
        return -5;
    }
    return 0;
}

int trvArchive(const char* text, KrWorld* world) {
    char* copy = krStrdup(text);
    if (!copy) {
        return -5;
    }
    // On success the list keeps the copy; on failure the copy is freed here and the failure code
    // is passed on.
    const int result = krGFaddMFString(&world->archive, copy);
    if (result != 0) {
        krFree(copy);
    }
    return result;
}

int trvArmLength(const char* text, KrWorld* world) {
    // Only the first ArmLength counts; -1 marks the setting unset.
    if (world->armLengthSquared != -1) {
        return 0;
    }
    double length = 0.0;
    if (const int result = readers.readDouble(text, &length); result != 0) {
        return result;
    }
    // Negative lengths and NaN fail this test, so they leave the setting unset without a warning.
    if (!(length >= 0.0)) {
        return 0;
    }
    // Worked: "1.5" squares to 2.25 and is stored truncated as 2; 46340 squares to 2147395600 and
    // fits, 46341 squares to 2147488281 and is refused.
    const double squared = length * length;
    // The square is kept as a 32-bit integer; one that does not fit would
    // turn into garbage, so the setting stays unset instead.
    if (!(squared < 2147483648.0)) {
        krWarning("trvArmLength: arm length '%s' is too long.", text);
        return 0;
    }
    world->armLengthSquared = static_cast<int32_t>(squared);
    return 0;
}

int trvBackgroundColor(const char* text, KrWorld* world) {
    double rgb[3] = {0.0, 0.0, 0.0};
    int parseResult = 0;
    const char* at = text;
    // Splits the text at blanks and tabs into three tokens; a missing token is an empty string,
    // which the double reader rejects, so "0.5 0.5" fails on the third. "1 0.5 2" reads 1 and 0.5,
    // then refuses 2 as outside 0..1.
    for (double& component : rgb) {
        at = skipSpace(at);
        const std::size_t length = std::strcspn(at, " \t");
        const std::string token(at, length);
        at += length;
        parseResult = readers.readDouble(token.c_str(), &component);
        if (parseResult == 0 && !(component >= 0.0 && component <= 1.0)) {
            readers.refuseValue(token.c_str());
            parseResult = -1;
        }
        if (parseResult != 0) {
            // A colour read only in part is no colour: the sky stays as it was.
            return parseResult;
        }
    }
    KrMFColor& sky = world->background.skyColor;
    // Only an empty sky colour list is filled, so the first BackgroundColor wins; later ones are
    // still parsed and checked but change nothing.
    if (sky.count == 0) {
        if (const int result = krGFinitMFColor(&sky, 1); result != 0) {
            krWarning("trvBackgroundColor: cannot allocate memory for skyColor in KrMFColor.");
            return result;
        }
        sky.array[0] = {rgb[0], rgb[1], rgb[2]};
    }
    return parseResult;
}

int trvBackgroundImage(const char* text, KrWorld* world) {
    KrMFUrlHash& images = world->background.rightUrl;
    // BackgroundImage and BackgroundTexture both land here and fill rightUrl once; later images
    // are not even loaded.
    if (images.count != 0) {
        return 0;
    }
    KrUrlHash* entry = readers.loadUrl(text);
    if (!entry) {
        return -1;
    }
    return krGFaddMFUrlHash(&images, entry);
}

int trvBackgroundImageType(const char* text, KrWorld* world) {
    int32_t type = 0;
    if (const int result = readers.readInt32(text, &type); result != 0) {
        return result;
    }
    // Each type overwrites the last, and the reader is told only after the value is in place.
    world->background.textureType = type;
    readers.backgroundTextureTypeSet();
    return 0;
}

int trvGravity(const char* text, KrWorld* world) {
    // Only the exact lowercase text "on" turns gravity on; "ON" or "yes" turns it off.
    world->gravity = std::strcmp(text, "on") == 0 ? 1 : 0;
    return 0;
}

int trvWorldLocationServer(const char* text, KrWorld* world) {
    return storeOnce(world->worldLocationServer, text, "trvWorldLocationServer",
                     "WorldLocationServer");
}

int trvTitle(const char* text, KrWorld* world) {
    return storeOnce(world->title, text, "trvTitle", "Title");
}

// The speed goes to the browser, not the world, so the world argument is unused.
int trvViewerSpeed(const char* text, KrWorld*) {
    double speed = 0.0;
    if (const int result = readers.readDouble(text, &speed); result != 0) {
        return result;
    }
    krUFsetBrowserNavigationSpeed(speed);
    return 0;
}

int trvKrServer(const char* text, KrWorld* world) {
    return storeOnce(world->server, text, "trvKrServer", "KrServer");
}

int trvKavoAvatarRoom(const char* text, KrWorld* world) {
    world->avatarRoom = std::strcmp(text, "TRUE") == 0 ? 1 : 0;
    return 0;
}

using Handler = int (*)(const char* text, KrWorld* world);

// Keys are compared whole and case-sensitively; keys that share a handler also share its
// first-value rule.
struct Setting {
    std::string_view key;
    Handler handler; // null: the key is known but acts elsewhere
};

// Searched in this order; the first equal key decides.
constexpr Setting kSettings[] = {
    {"Kinemation", nullptr}, // the parser acts on it while reading
    {"Archive", trvArchive},
    {"ArmLength", trvArmLength},
    {"BackgroundColor", trvBackgroundColor},
    {"BackgroundImage", trvBackgroundImage},
    {"BackgroundTexture", trvBackgroundImage},
    {"BackgroundImageType", trvBackgroundImageType},
    {"BackgroundTextureType", trvBackgroundImageType},
    {"Gravity", trvGravity},
    {"WorldLocationServer", trvWorldLocationServer},
    {"Title", trvTitle},
    {"ViewerSpeed", trvViewerSpeed},
    {"KrServer", trvKrServer},
    {"REZudivi", trvKrServer},
    {"VAZarizeVEZ", trvWorldLocationServer},
    {"KavoAvatarRoom", trvKavoAvatarRoom},
};

} // namespace

int krPFsetTravInfo(const char* key, const char* text, KrWorld* world) {
    // Null arguments and empty text give 0 here, which is why the handlers may assume non-empty
    // text.
    if (!key || !text || text[0] == '\0' || !world) {
        return 0;
    }
    for (const Setting& setting : kSettings) {
        if (setting.key == key) {
            // A known key with no handler, such as Kinemation, gives 0 like an unknown one.
            return setting.handler ? setting.handler(text, world) : 0;
        }
    }
    return 0;
}

void krSetTravInfoReaders(const KrTravInfoReaders* replacement) {
    // Every call starts again from the library's readers, so readers installed by an earlier call
    // do not survive a partial replacement.
    readers = kLibraryReaders;
    if (!replacement) {
        return;
    }
    // A reader left null keeps the library's own.
    if (replacement->readDouble) {
        readers.readDouble = replacement->readDouble;
    }
    if (replacement->readInt32) {
        readers.readInt32 = replacement->readInt32;
    }
    if (replacement->loadUrl) {
        readers.loadUrl = replacement->loadUrl;
    }
    if (replacement->backgroundTextureTypeSet) {
        readers.backgroundTextureTypeSet = replacement->backgroundTextureTypeSet;
    }
    if (replacement->refuseValue) {
        readers.refuseValue = replacement->refuseValue;
    }
}
