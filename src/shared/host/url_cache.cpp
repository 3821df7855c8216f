/*
 * Caches what the library knows about each URL it meets, one entry per absolute URL in a chained
 * hash table: the name as given, its absolute form, an optional local file name, a MIME type and a
 * parent entry. krNewUrlHashEntry resolves a name against its parent or the current world's main
 * entry, returns the entry already filed under that absolute URL or puts a new one at the head of
 * its bucket, and then lets the table grow. The local file name is filled on demand, from the
 * absolute URL itself by krGetLocalFile or through the browser link by krGetMimeTypeFromUrlHash.
 * The table frees its entries, and any local file they own, when they are deleted; the KrMFUrlHash
 * lists only point at entries held by a table.
 */
#include "host/url_cache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/text_hash.h"
#include "host/browser_link.h"
#include "host/messages.h"
#include "host/url_names.h"
#include "scene/world.h"

namespace {

// Returned by krGetMimeTypeFromUrlHash whenever there is no entry or no local file can be had.
constexpr int kUnknownMime = 14;

// Broken caller contracts stop the process in every build type, naming the
// module and the line as the library always has.
void requireArguments(bool satisfied, const char* condition, int line) {
    if (!satisfied)
        krAssertionFailed(condition, "urlhash", line);
}
// The condition travels as text, so the report shows the broken contract as written, together with
// the caller's line.
#define REQUIRE(condition, text) requireArguments((condition), text, __LINE__)

bool isEntryParent(const KrUrlHash* parent) {
    // krUrlParentAbsolute returns a marker meaning "already absolute"; it is not an entry, so it
    // is never stored as a parent.
    return parent != nullptr && parent != krUrlParentAbsolute();
}

// A name in URL form: URLs with a scheme stay as they are, a name with a
// drive letter becomes a "file:" URL, any other name only has its
// backslashes turned into slashes.
std::string normalizeUrlName(const std::string& name) {
    if (urlSchemeLength(name.c_str()) >= 2)
        return name;
    bool hasDrive = false;
    std::string converted;
    converted.reserve(name.size());
    for (char c : name) {
        if (c == '\\') {
            c = '/';
        } else if (c == ':') {
            c = '|';
            hasDrive = true;
        }
        converted.push_back(c);
    }
    return hasDrive ? "file:///" + converted : converted;
}

// The absolute URL of url; nothing when it cannot be resolved.
std::optional<std::string> absoluteUrl(const char* url, KrUrlHash* parent) {
    // The marker parent takes url as it stands, without the rewriting that every other name goes
    // through.
    if (parent == krUrlParentAbsolute())
        return url;
    const char* base = nullptr;
    // The base is the parent's absolute URL, or else the current world's main entry; with no
    // world, or a world without a main entry, the name is resolved against an empty base.
    if (parent) {
        base = parent->abs_url;
    } else if (KrWorld* world = krGetCurrentWorld(); !world) {
        krWarning("krNewUrlHashEntry: world not created.");
    } else if (world->mainEntry) {
        base = world->mainEntry->abs_url;
    }
    const std::string normalized = normalizeUrlName(url);
    const char* resolved = krParseAnchor(base ? base : "", normalized.c_str());
    // A null from krParseAnchor is the only failure; the resolved text is copied into the returned
    // string.
    if (!resolved)
        return std::nullopt;
    return resolved;
}

void destroyEntry(KrUrlHash* entry) {
    // The file on disk is removed only when ownsLocalFile is set; a file named by the caller stays
    // where it is.
    if (entry->ownsLocalFile && entry->local_filename)
        std::remove(entry->local_filename);
    krFree(entry->local_filename);
    krFree(entry->url);
    krFree(entry->abs_url);
    krFree(entry);
}

std::size_t bucketIndex(std::string_view absUrl, int32_t bucketCount) {
    // bucketCount is at least 1 from creation and only grows, so the modulo never divides by zero.
    return static_cast<std::size_t>(keyedTextHash(absUrl) %
                                    static_cast<std::uint32_t>(bucketCount));
}

KrUrlHash** bucketOf(const KrUrlHashTable* table, std::string_view absUrl) {
    return &table->buckets[bucketIndex(absUrl, table->bucketCount)];
}

// Twice the buckets once there are more entries than buckets. The memory is
// asked of the system directly: a table that cannot grow stays as it was,
// only slower, instead of ending the program as a failed krMalloc would.
void growIfFull(KrUrlHashTable* table) {
    // Grows only once entries outnumber buckets, and stops before a count whose 2n+1 would
    // overflow int32_t.
    if (table->entryCount <= static_cast<std::size_t>(table->bucketCount) ||
        table->bucketCount > (INT32_MAX - 1) / 2)
        return;
    // Example: a table made with 4 buckets grows to 9 when its fifth entry arrives, and to 19 at
    // the tenth.
    const int32_t grownCount = table->bucketCount * 2 + 1;
    auto** grown = static_cast<KrUrlHash**>(
        std::calloc(static_cast<std::size_t>(grownCount), sizeof(KrUrlHash*)));
    if (!grown)
        return;
    // Each entry is rehashed under the new count and pushed onto its new chain; entries are
    // relinked, not copied, so pointers to them held elsewhere stay valid.
    for (int32_t i = 0; i < table->bucketCount; ++i) {
        for (KrUrlHash* entry = table->buckets[i]; entry;) {
            KrUrlHash* next = entry->next;
            KrUrlHash** bucket = &grown[bucketIndex(entry->abs_url, grownCount)];
            entry->next = *bucket;
            *bucket = entry;
            entry = next;
        }
    }
    krFree(table->buckets);
    table->buckets = grown;
    table->bucketCount = grownCount;
}

KrUrlHash* makeEntry(const char* url, const std::string& absUrl, const char* localFile,
                     int mimeType, KrUrlHash* parent) {
    auto* entry = static_cast<KrUrlHash*>(krMalloc(sizeof(KrUrlHash)));
    if (!entry) {
        krError("krAddHashedFilenameEntry: Memory Allocation Failed.");
        return nullptr;
    }
    // A null or marker parent is stored as null, so parent always names a real entry or nothing.
    entry->parent = isEntryParent(parent) ? parent : nullptr;
    entry->url = krStrdup(url);
    entry->abs_url = krStrdup(absUrl.c_str());
    entry->mime_type = mimeType;
    if (localFile)
        entry->local_filename = krStrdup(localFile);
    // Any failed duplication frees what was made through destroyEntry, so a half-built entry never
    // reaches the table.
    if (!entry->url || !entry->abs_url || (localFile && !entry->local_filename)) {
        destroyEntry(entry);
        krError("krAddHashedFilenameEntry: Memory Allocation Failed.");
        return nullptr;
    }
    return entry;
}

} // namespace

int krNewUrlHashTable(int bucketCount, KrUrlHashTable** out) {
    REQUIRE(out != nullptr, "ppHashtable != NULL");
    *out = nullptr;
    // Without a bucket no entry could ever be placed.
    if (bucketCount < 1) {
        krWarning("krNewUrlHashTable: Invalid argument.");
        return -1;
    }
    auto* table = static_cast<KrUrlHashTable*>(krMalloc(sizeof(KrUrlHashTable)));
    // The bucket array is asked for only after the table itself exists; either failure frees what
    // was made and returns -5, with *out left null.
    auto* buckets = static_cast<KrUrlHash**>(
        table ? krMalloc(sizeof(KrUrlHash*) * static_cast<std::size_t>(bucketCount)) : nullptr);
    if (!buckets) {
        krFree(table);
        krError("krNewHash: Memory Allocation Failed.");
        return -5;
    }
    table->bucketCount = bucketCount;
    table->buckets = buckets;
    table->entryCount = 0;
    *out = table;
    return 0;
}

void krDeleteUrlHashTable(KrUrlHashTable* table) {
    if (!table)
        return;
    // Frees every entry of every chain, each with the file it owns, and then the two arrays; a
    // null table is ignored.
    for (int32_t i = 0; i < table->bucketCount; ++i) {
        for (KrUrlHash* entry = table->buckets[i]; entry;) {
            // next is read before destroyEntry frees the entry that holds it.
            KrUrlHash* next = entry->next;
            destroyEntry(entry);
            entry = next;
        }
    }
    krFree(table->buckets);
    krFree(table);
}

KrUrlHash* krNewUrlHashEntry(KrUrlHashTable* table, const char* url, const char* localFile,
                             int mimeType, KrUrlHash* parent) {
    if (!url || !table) {
        krWarning("krNewUrlHashEntry: URL or pHashtable is NULL");
        return nullptr;
    }
    // The lookup uses the absolute URL, so two names that resolve to the same text share one
    // entry.
    const std::optional<std::string> absUrl = absoluteUrl(url, parent);
    if (!absUrl)
        return nullptr;
    if (KrUrlHash* found = krLookupUrlHashEntry(table, absUrl->c_str()))
        return found;

    KrUrlHash* entry = makeEntry(url, *absUrl, localFile, mimeType, parent);
    if (!entry)
        return nullptr;
    // New entries go to the head of their bucket; the count is raised before growIfFull so that
    // its check sees the new entry.
    KrUrlHash** bucket = bucketOf(table, entry->abs_url);
    entry->next = *bucket;
    *bucket = entry;
    ++table->entryCount;
    growIfFull(table);
    return entry;
}

KrUrlHash* krLookupUrlHashEntry(const KrUrlHashTable* table, const char* absUrl) {
    if (!table || !absUrl)
        return nullptr;
    // Compares the whole absolute URL exactly; the name is not resolved here, so a relative or
    // differently written name will not match.
    for (KrUrlHash* entry = *bucketOf(table, absUrl); entry; entry = entry->next) {
        if (std::string_view(entry->abs_url) == absUrl)
            return entry;
    }
    return nullptr;
}

void krDeleteUrlHashEntry(KrUrlHashTable* table, const char* absUrl) {
    if (!table) {
        krWarning("krDeleteUrlHashEntry: pHashtable is NULL");
        return;
    }
    if (!absUrl) {
        krWarning("krDeleteUrlHashEntry: abs_url is NULL");
        return;
    }
    // Walking the link pointer rather than the entry lets the head of a chain be removed like any
    // other entry; a URL that is not there changes nothing.
    for (KrUrlHash** link = bucketOf(table, absUrl); *link; link = &(*link)->next) {
        KrUrlHash* entry = *link;
        if (std::string_view(entry->abs_url) != absUrl)
            continue;
        *link = entry->next;
        destroyEntry(entry);
        --table->entryCount;
        return;
    }
}

void krDeleteUrlFileHashTable(KrWorld* world) {
    if (!world)
        return;
    krDeleteUrlHashTable(world->urlCache);
    world->urlCache = nullptr;
    // mainEntry pointed into the table just freed, so it is cleared along with it.
    world->mainEntry = nullptr;
}

const char* krGetUrl(const KrUrlHash* entry) {
    REQUIRE(entry != nullptr, "pUrlHash != NULL");
    return entry->url;
}

const char* krGetAbsUrl(const KrUrlHash* entry) {
    REQUIRE(entry != nullptr, "pUrlHash != NULL");
    return entry->abs_url;
}

KrUrlHash* krGetParentUrlHash(const KrUrlHash* entry) {
    REQUIRE(entry != nullptr, "pUrlHash != NULL");
    return entry->parent;
}

const char* krGetLocalFileWithoutLoading(const KrUrlHash* entry) {
    return entry ? entry->local_filename : nullptr;
}

int krLocalFileIsAvailable(const KrUrlHash* pUrlHash) {
    REQUIRE(pUrlHash != nullptr, "pUrlHash != NULL");
    return pUrlHash->local_filename ? 1 : 0;
}

const char* krGetLocalFile(KrUrlHash* entry) {
    if (!entry)
        return nullptr;
    bool setHere = false;
    // Without a local name, the absolute URL itself is taken as the file path and kept in the
    // entry; the name is returned only while that file can be read.
    if (!entry->local_filename) {
        if (!entry->abs_url) {
            krWarning("krGetLocalFile(): NULL");
            return nullptr;
        }
        entry->local_filename = krStrdup(entry->abs_url);
        if (!entry->local_filename) {
            krWarning("krWwwLoadFile: inconsistent pUrlHash->local_filename");
            return nullptr;
        }
        setHere = true;
    }
    // Asked, not opened: the reader opens the file once, and opening a pipe
    // here would wait for a writer.
    if (access(entry->local_filename, R_OK) == 0)
        return entry->local_filename;
    // Only the attempt that named the file tells the user; the name stays, so
    // later attempts fail quietly.
    if (setHere)
        krGFconsoleMessage(0, entry->local_filename);
    return nullptr;
}

int krGetMimeTypeFromUrlHash(KrUrlHash* entry) {
    if (!entry) {
        krWarning("krGetMimeType: argument pointer to KrUrlHash is null.");
        return kUnknownMime;
    }
    // A known local file means the entry was loaded already, so the stored MIME type is returned
    // without loading again; otherwise krWwwDoLoadFile fetches it and the name it returns is
    // duplicated into the entry.
    if (entry->local_filename)
        return entry->mime_type;
    const char* loaded = krWwwDoLoadFile(entry);
    if (!loaded) {
        krWarning("krGetLocalFile(): NULL");
        return kUnknownMime;
    }
    entry->local_filename = krStrdup(loaded);
    if (!entry->local_filename) {
        krWarning("krWwwLoadFile: inconsistent pUrlHash->local_filename");
        return kUnknownMime;
    }
    return entry->mime_type;
}

// Does nothing: entries are freed only through krDeleteUrlHashEntry or together with their table.
void krDeleteUrlHash(KrUrlHash*) {}

// --- Lists of entries ---------------------------------------------------------

int krGFinitMFUrlHash(KrMFUrlHash* p, int n) {
    REQUIRE(p != nullptr, "p != NULL");
    p->count = 0;
    p->entries = nullptr;
    p->urls = {};
    // An n below 1 gives an empty list and 0; otherwise the entry array and the URL list each get
    // n slots and count becomes n.
    if (n < 1)
        return 0;
    p->entries =
        static_cast<KrUrlHash**>(krMalloc(sizeof(KrUrlHash*) * static_cast<std::size_t>(n)));
    if (!p->entries) {
        krWarning("krGFinitMFUrlHash: cannot allocate memory.");
        return -5;
    }
    p->count = n;
    if (const int result = krGFinitMFString(&p->urls, n); result != 0) {
        krWarning("krGFinitMFUrlHash: krGFinitMFString( ) failed.");
        // A failed URL list also drops the entry array, leaving the list empty.
        krGFclearMFUrlHash(p);
        return result;
    }
    return 0;
}

void krGFclearMFUrlHash(KrMFUrlHash* p) {
    REQUIRE(p != nullptr, "p != NULL");
    // The strings are the entries' own: only the arrays go.
    krFree(p->entries);
    krFree(p->urls.array);
    p->entries = nullptr;
    p->count = 0;
    p->urls = {};
}

void krGFdeleteMFUrlHash(KrMFUrlHash* list) {
    if (!list)
        return;
    krGFclearMFUrlHash(list);
    krFree(list);
}

KrMFUrlHash* krGFnewMFUrlHash(int n) {
    auto* list = static_cast<KrMFUrlHash*>(krMalloc(sizeof(KrMFUrlHash)));
    if (!list) {
        krWarning("krGFnewMFUrlHash: cannot allocate memory.");
        return nullptr;
    }
    if (krGFinitMFUrlHash(list, n) != 0) {
        krFree(list);
        return nullptr;
    }
    return list;
}

int krGFaddMFUrlHash(KrMFUrlHash* p, KrUrlHash* pUrlHash) {
    REQUIRE(p != nullptr && pUrlHash != nullptr, "p != NULL && pUrlHash != NULL");
    // A negative count is read as 0; the array grows by exactly one slot per call, so adding n
    // entries reallocates n times.
    const int32_t count = p->count > 0 ? p->count : 0;
    auto* grown = static_cast<KrUrlHash**>(
        count < INT32_MAX
            ? krRealloc(p->entries, sizeof(KrUrlHash*) * (static_cast<std::size_t>(count) + 1))
            : nullptr);
    if (!grown) {
        krWarning("krGFaddMFUrlHash: cannot allocate memory.");
        return -5;
    }
    grown[count] = pUrlHash;
    p->entries = grown;
    p->count = count + 1;
    // The entry is counted before its URL is added, so a failed URL add returns its error with the
    // entry already in the list.
    if (const int result = krGFaddMFString(&p->urls, pUrlHash->url); result != 0) {
        krWarning("krGFaddMFUrlHash: krGFaddMFString( ) failed.");
        return result;
    }
    return 0;
}

int krGFcopyMFUrlHash(KrMFUrlHash* pDst, const KrMFUrlHash* pSrc) {
    REQUIRE(pDst != nullptr && pSrc != nullptr, "pDst != NULL && pSrc != NULL");
    // An empty source, or a copy of a list onto itself, returns 0 and leaves the destination
    // untouched rather than cleared.
    if (pSrc->count < 1 || !pSrc->entries || pDst == pSrc)
        return 0;
    krGFclearMFUrlHash(pDst);
    const auto count = static_cast<std::size_t>(pSrc->count);
    pDst->entries = static_cast<KrUrlHash**>(krMalloc(sizeof(KrUrlHash*) * count));
    if (!pDst->entries) {
        krWarning("krGFcopyMFUrlHash: cannot allocate memory.");
        return -5;
    }
    pDst->count = pSrc->count;
    for (std::size_t i = 0; i < count; ++i) {
        pDst->entries[i] = pSrc->entries[i];
        // Entries are shared with the source, not duplicated; a null entry adds a null URL, which
        // keeps the two arrays in step.
        char* url = pSrc->entries[i] ? pSrc->entries[i]->url : nullptr;
        if (const int result = krGFaddMFString(&pDst->urls, url); result != 0) {
            krWarning("krGFcopyMFUrlHash: krGFaddMFString( ) failed.");
            krGFclearMFUrlHash(pDst);
            return result;
        }
    }
    return 0;
}

int krGFcheckMFUrlHash(const KrMFUrlHash* pMFUrlHash) {
    REQUIRE(pMFUrlHash != nullptr, "NULL != pMFUrlHash");
    // Returns 1 at the first entry with a non-empty URL; an empty list, or one holding only null
    // entries and empty names, gives 0.
    for (int32_t i = 0; i < pMFUrlHash->count && pMFUrlHash->entries; ++i) {
        const KrUrlHash* entry = pMFUrlHash->entries[i];
        if (entry && entry->url && entry->url[0] != '\0')
            return 1;
    }
    return 0;
}
