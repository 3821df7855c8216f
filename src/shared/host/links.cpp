/*
 * Keeps the Inline and Anchor link records of scene objects and answers link queries about an
 * object. A url becomes a cache entry in the current world through krWwwLoadFile, and the record's
 * setters store that entry. The set…InKrObjExtension functions then attach a copy of the record to
 * the object, and the query functions read it back through linkEntry. An Inline record owns no
 * memory, while an Anchor owns its description, map and parameter strings, which pass to the
 * attached copy.
 */
#include "host/links.h"

#include <strings.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/messages.h"
#include "host/url_cache.h"
#include "host/url_names.h"
#include "scene/extension.h"
#include "scene/world.h"

namespace {

constexpr KrObjExtensionID kInlineExtension = krWWWInlineNode;
constexpr KrObjExtensionID kAnchorExtension = krWWWAnchorNode;

constexpr int kMessageCannotLoad = 8;
constexpr int kMessageFatalError = 9;
constexpr int kMessageNoLocalFile = 10;

// Reports a failed argument check under the tag "krwww". REQUIRE supplies __LINE__, so the report
// names the line of the check itself.
void requireArguments(bool satisfied, const char* condition, int line) {
    if (!satisfied)
        krAssertionFailed(condition, "krwww", line);
}
#define REQUIRE(condition, text) requireArguments((condition), text, __LINE__)

// Replaces an owned text by an own copy of text; an empty text changes nothing.
int storeText(char** slot, const char* text, const char* function, const char* what) {
    // A null or empty text returns 0 and keeps the old value, so these setters cannot clear a
    // field with "".
    if (!text || text[0] == '\0')
        return 0;
    // The copy is made before the old text is freed, so an allocation failure leaves the old text
    // in place and returns -5.
    char* copy = krStrdup(text);
    if (!copy) {
        krWarning("%s: cannot allocate memory for %s.", function, what);
        return -5;
    }
    krFree(*slot);
    *slot = copy;
    return 0;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The value of "name = value" when text names the parameter, else null.
const char* parameterValue(const char* text, std::string_view name) {
    // Matches name as a prefix in any letter case, then allows blanks, '=' and more blanks. With
    // name "target", the text "TARGET = _top" gives "_top". "targets=1" fails because 's' is
    // neither a blank nor '='.
    if (!text || krStrlen(text) < name.size() || ::strncasecmp(text, name.data(), name.size()) != 0)
        return nullptr;
    const char* rest = text + name.size();
    while (isBlank(*rest))
        ++rest;
    if (*rest != '=')
        return nullptr;
    ++rest;
    while (isBlank(*rest))
        ++rest;
    // "target =" with nothing after it counts as no value.
    return *rest != '\0' ? rest : nullptr;
}

int fetchInline(KrObj* obj, KrWWWInline** record) {
    return krGFgetKrWWWInlineInKrObjExtension(obj, record);
}
int fetchAnchor(KrObj* obj, KrWWWAnchor** record) {
    return krGFgetKrWWWAnchorInKrObjExtension(obj, record);
}

// The cache entry of the object's link; a result other than 0 when there is
// no such link.
int linkEntry(KrObj* obj, int extensionId, const char* function, KrUrlHash** entry) {
    *entry = nullptr;
    // The caller's ids 9 and 10 select the Inline or Anchor fetch. A failed fetch passes its own
    // result through, and *entry may still be null when the link's url was never set.
    if (extensionId == 9) {
        KrWWWInline* record = nullptr;
        const int result = fetchInline(obj, &record);
        if (result == 0)
            *entry = record->name;
        return result;
    }
    if (extensionId == 10) {
        KrWWWAnchor* record = nullptr;
        const int result = fetchAnchor(obj, &record);
        if (result == 0)
            *entry = record->name;
        return result;
    }
    krWarning("%s: Invalid KrObjExtensionID.", function);
    return -1;
}

} // namespace

// Only resolves the url into an entry. It passes no local name and an unknown MIME type.
KrUrlHash* krWwwLoadFile(const char* url, KrUrlHash* parent) {
    KrWorld* world = krGetCurrentWorld();
    if (!world) {
        krWarning("krWwwLoadFile: krGetCurrentWorld returns is null.");
        return nullptr;
    }
    return krNewUrlHashEntry(world->urlCache, url, nullptr, KR_MIME_UNKNOWN, parent);
}

// --- Inline ------------------------------------------------------------------------

void krGFinitKrWWWInline(KrWWWInline* record) {
    *record = {};
}

void krGFclearKrWWWInline(KrWWWInline* record) {
    // The entry belongs to the cache and the name table to its scope.
    krGFinitKrWWWInline(record);
}

// A null record is ignored.
void krGFdeleteKrWWWInline(KrWWWInline* record) {
    if (!record)
        return;
    krGFclearKrWWWInline(record);
    krFree(record);
}

// An empty url keeps the current entry and returns 0. A url that cannot be resolved sets name to
// null and returns -1.
int krGFsetNameKrWWWInline(KrWWWInline* record, const char* url, KrUrlHash* parent) {
    if (!url || url[0] == '\0')
        return 0;
    record->name = krWwwLoadFile(url, parent);
    return record->name ? 0 : -1;
}

void krGFsetBboxSizeKrWWWInline(KrWWWInline* record, double x, double y, double z) {
    record->bboxSize = {x, y, z};
}

void krGFsetBboxCenterKrWWWInline(KrWWWInline* record, double x, double y, double z) {
    record->bboxCenter = {x, y, z};
}

// --- Anchor ------------------------------------------------------------------------

void krGFinitKrWWWAnchor(KrWWWAnchor* record) {
    *record = {};
}

// Frees the owned strings and parameters, then zeroes every field, the entry and the boxes
// included.
void krGFclearKrWWWAnchor(KrWWWAnchor* record) {
    krFree(record->description);
    krFree(record->map);
    krGFclearMFString(&record->parameter);
    krGFinitKrWWWAnchor(record);
}

void krGFdeleteKrWWWAnchor(KrWWWAnchor* record) {
    if (!record)
        return;
    krGFclearKrWWWAnchor(record);
    krFree(record);
}

// Unlike the Inline setter, a url that cannot be resolved also raises the cannot-load message with
// the url and "Anchor".
int krGFsetNameKrWWWAnchor(KrWWWAnchor* record, const char* url, KrUrlHash* parent) {
    if (!url || url[0] == '\0')
        return 0;
    record->name = krWwwLoadFile(url, parent);
    if (!record->name) {
        krGFpopupMessage(__LINE__, __FILE__, 0, kMessageCannotLoad, url, "Anchor");
        return -1;
    }
    return 0;
}

int krGFsetDescriptionKrWWWAnchor(KrWWWAnchor* record, const char* text) {
    return storeText(&record->description, text, "krGFsetDescriptionKrWWWAnchor", "description");
}

int krGFsetMapKrWWWAnchor(KrWWWAnchor* record, const char* text) {
    return storeText(&record->map, text, "krGFsetMapKrWWWAnchor", "map");
}

// A null or empty list returns 0 and leaves the present parameters as they are.
int krGFsetParameterKrWWWAnchor(KrWWWAnchor* record, const KrMFString* parameters) {
    if (!parameters || parameters->count < 1 || !parameters->array)
        return 0;
    if (krGFcopyMFString(&record->parameter, parameters) != 0) {
        krWarning("%s: cannot allocate memory for parameter.", "krGFsetParameterKrWWWAnchor");
        return -5;
    }
    return 0;
}

// The first matching string wins. With {"target=a", "Target=b"} and name "target", out becomes a
// copy of "a", which the caller must free.
int krGFsearchParameterKrWWWAnchor(const KrWWWAnchor* record, const char* name, char** out) {
    *out = nullptr;
    if (!record || !name)
        return 0;
    for (int32_t i = 0; i < record->parameter.count; ++i) {
        const char* value = parameterValue(record->parameter.array[i], name);
        if (!value)
            continue;
        *out = krStrdup(value);
        if (!*out) {
            krWarning("%s: cannot allocate memory for parameter.", "krGFgetParameterKrWWWAnchor");
            return -5;
        }
        return 0;
    }
    return 0;
}

// --- Links as object extensions ----------------------------------------------------

int krGFsetKrWWWInlineInKrObjExtension(KrObj* pObj, KrWWWInline* p) {
    // The copy is shallow: the entry and nameTable pointers stay shared with the caller's record.
    // This is harmless because an Inline owns neither of them.
    static const char* const self = "krGFsetKrWWWInlineInKrObjExtension";
    REQUIRE(pObj != nullptr, "pObj != NULL");
    REQUIRE(p != nullptr, "p != NULL");
    // The object's own record handed back: attaching it again changes nothing.
    if (krGetObjExtension(pObj, kInlineExtension) == p)
        return 0;
    auto* copy = static_cast<KrWWWInline*>(krMalloc(sizeof(KrWWWInline)));
    if (!copy) {
        krWarning("%s: cannot allocate memory for KrWWWInline.", self);
        return -5;
    }
    *copy = *p;
    // Any earlier extension is removed before the new copy is registered.
    if (krGetObjExtension(pObj, kInlineExtension))
        krDeleteObjExtension(pObj, kInlineExtension);
    if (const int result = krRegisterObjExtension(pObj, kInlineExtension, copy); result != 0) {
        // Deleting the copy frees only the struct, since clearing an Inline frees nothing it
        // points to.
        krGFdeleteKrWWWInline(copy);
        krWarning("%s: krRegisterObjExtension failed.", self);
        return result;
    }
    return 0;
}

// The shallow copy takes over the caller's description, map and parameter storage, so the caller's
// record is emptied once the copy is attached.
int krGFsetKrWWWAnchorInKrObjExtension(KrObj* pObj, KrWWWAnchor* p) {
    static const char* const self = "krGFsetKrWWWAnchorInKrObjExtension";
    REQUIRE(pObj != nullptr, "pObj != NULL");
    REQUIRE(p != nullptr, "p != NULL");
    // The object's own record handed back: replacing it would free the very
    // strings the copy is to take over.
    if (krGetObjExtension(pObj, kAnchorExtension) == p)
        return 0;
    auto* copy = static_cast<KrWWWAnchor*>(krMalloc(sizeof(KrWWWAnchor)));
    if (!copy) {
        krWarning("%s: cannot allocate memory for KrWWWAnchor.", self);
        return -5;
    }
    *copy = *p;
    if (krGetObjExtension(pObj, kAnchorExtension))
        krDeleteObjExtension(pObj, kAnchorExtension);
    if (const int result = krRegisterObjExtension(pObj, kAnchorExtension, copy); result != 0) {
        // The strings stay with the caller.
        krFree(copy);
        krWarning("%s: krRegisterObjExtension failed.", self);
        return result;
    }
    // The extension owns the strings now; clearing the caller's record must
    // not reach them.
    p->description = nullptr;
    p->map = nullptr;
    p->parameter = {};
    return 0;
}

// When the object has no Inline extension, *pp is null and the result is -1 with a warning.
int krGFgetKrWWWInlineInKrObjExtension(KrObj* pObj, KrWWWInline** pp) {
    REQUIRE(pObj != nullptr, "pObj != NULL");
    REQUIRE(pp != nullptr, "pp != NULL");
    *pp = static_cast<KrWWWInline*>(krGetObjExtension(pObj, kInlineExtension));
    if (!*pp) {
        krWarning("%s: krGetObjExtension failed.", "krGFgetKrWWWInlineInKrObjExtension");
        return -1;
    }
    return 0;
}

int krGFgetKrWWWAnchorInKrObjExtension(KrObj* pObj, KrWWWAnchor** pp) {
    REQUIRE(pObj != nullptr, "pObj != NULL");
    REQUIRE(pp != nullptr, "pp != NULL");
    *pp = static_cast<KrWWWAnchor*>(krGetObjExtension(pObj, kAnchorExtension));
    if (!*pp) {
        krWarning("%s: krGetObjExtension failed.", "krGFgetKrWWWAnchorInKrObjExtension");
        return -1;
    }
    return 0;
}

// Returns -1 when the link has no entry or the entry has no absolute url; otherwise *name points
// into the cache entry.
int krGetUrlNameOfWWW(KrObj* pObj, int extensionId, const char** name) {
    REQUIRE(pObj != nullptr, "pObj != NULL");
    REQUIRE(name != nullptr, "name != NULL");
    *name = nullptr;
    KrUrlHash* entry = nullptr;
    if (const int result = linkEntry(pObj, extensionId, "krGetUrlNameOfWWW", &entry); result != 0)
        return result;
    if (!entry)
        return -1;
    *name = entry->abs_url;
    return *name ? 0 : -1;
}

// First asks for the loaded local file. If there is none, a name known without loading means -8
// with no message. Otherwise it shows the no-local-file message with the url, or the fatal message
// when there is no url, and returns -1.
int krGetLocalNameOfWWW(KrObj* pObj, int extensionId, const char** name) {
    REQUIRE(pObj != nullptr, "pObj != NULL");
    REQUIRE(name != nullptr, "name != NULL");
    *name = nullptr;
    KrUrlHash* entry = nullptr;
    if (const int result = linkEntry(pObj, extensionId, "krGetLocalNameOfWWW", &entry); result != 0)
        return result;
    if (!entry) {
        krGFpopupMessage(__LINE__, __FILE__, 0, kMessageFatalError);
        return -1;
    }
    *name = krGetLocalFile(entry);
    if (*name)
        return 0;
    // Named but not there yet: a host that downloads may still bring it.
    if (krGetLocalFileWithoutLoading(entry))
        return -8;
    if (entry->abs_url)
        krGFpopupMessage(__LINE__, __FILE__, 0, kMessageNoLocalFile, entry->abs_url);
    else
        krGFpopupMessage(__LINE__, __FILE__, 0, kMessageFatalError);
    return -1;
}

// *name is null when the object has no Anchor, and the fetch's -1 is returned. An Anchor without a
// description gives null with result 0.
int krGetDescriptionOfWWW(KrObj* pObj, const char** name) {
    REQUIRE(pObj != nullptr, "pObj != NULL");
    REQUIRE(name != nullptr, "name != NULL");
    KrWWWAnchor* record = nullptr;
    const int result = fetchAnchor(pObj, &record);
    *name = record ? record->description : nullptr;
    return result;
}
