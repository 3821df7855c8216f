/*
 * Keeps the library's numbered message texts and its preference settings in process-wide tables.
 * krGFinitMessageTable copies the built-in rows, walked by index through krGFgetHxMsgForUnix, into
 * the English and Japanese string tables. krGFgetResourceString reads a text back by id, and the
 * four message functions use that text as a printf format, fill it with their arguments and hand
 * it to the diagnostics sink with a prefix. Messages asked for before the table is built come out
 * as an empty line with their prefix. Preferences are a fixed row table made on first use; each
 * row's value buffer is filled from its default only when the id is first used, then offered to
 * the registry hooks, which keep nothing.
 */
#include "host/messages.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"

// Process-wide: the host's one language set serves every world, and the
// callers reach the tables by these names.
KrMFString* pMsgTableEng = nullptr;
KrMFString* pMsgTableJpn = nullptr;

namespace {

// One built-in text: id is the number under which krGFinitMessageTable files the text, and text is
// its printf format.
struct MessageRow {
    int id;
    const char* text;
};

// The system's message vocabulary; the parser numbers its reports with the
// same ids. A backslash before a quote is part of the text.
constexpr MessageRow kMessageRows[] = {
    {0, "Can't find URL '%s'."},
    {1, "Can't load VRML file '%s'."},
    {2, "Illegal font style '%d'."},
    {3, "Can't get font info '%s'."},
    {4, "Illegal font family name '%s'."},
    {5, "Please run Netscape Navigator, and try again."},
    {6, "No node in VRML file."},
    {7, "URL is too long."},
    {8, "Can't load %s from %s."},
    {9, "Fatal Error!"},
    {10, "Can't load local file of '%s'"},
    {11, "Authentication NG"},
    {12, "Can't open VRML file '%s'"},
    {50, "Connected to a Lumora Revuza WLS \\'%s:%4d\\'."},
    {51, "Connected to a Lumora Revuza."},
    {52, "Connected to a socks Server \\'%s\\'."},
    {53, "Failed to connect to a Lumora Revuza WLS \\'%s:%4d\\'."},
    {54, "Failed to connect to a Lumora Revuza."},
    {55, "Failed to connect to a socks server \\'%s\\'."},
    {56, "Rejected by a Lumora Revuza."},
    {57, "Disconnected from a Lumora Revuza."},
    {58, "Connection Failed."},
    {59, "Failed to connect a WLS/Lumora Revuza."},
    {60, "Invalid URL name: %s"},
    {61, "Unknown file: %s"},
    {62, "Can't open file (%s)."},
    {63, "Can't write to file (%s)."},
    {64, "Windows Sockets (Winsock) is not installed on this machine. You cannot use multiuser "
         "functions of Lumora Browser. Browsing VRML 2.0 files just works fine."},
    {99, "VRML 1.0 to 2.0 converter, built on the scene library."},
    {100, "Can't attach %s to Shape."},
    {101, "Can't joint an element list."},
    {102, "line %lu:Unknown field type '%s'."},
    {103, "line %lu:Unmatch 'IS' field type."},
    {104, "line %lu:Unmatch 'IS' event type."},
    {105, "line %lu:Can't find 'PROTO' for '%s'"},
    {106, "line %lu:Can't find '%s' on 'IS'"},
    {107, "Can't analyze VRML file."},
    {108, "line %lu:Can't find USE '%s' keyword."},
    {109, "LINE   1:Can't analyze for invalid or its old!!\nHEADER: %s"},
    {110, "Can't add Proto field."},
    {111, "Can't create Proto new world."},
    {112, "line %lu:Invalid '%s' field."},
    {113, "line %lu:Unknown '%s' field name in '%s' node."},
    {114, "line %lu:Invalid value '%s' field in '%s' node."},
    {115, "line %lu:Unknown '%s' field type in '%s' node."},
    {116, "Can't find event '%s' in table."},
    {117, "Can't find type for '%s' in table."},
    {118, "line %lu:Can't find source node."},
    {119, "line %lu:Can't find 'TO'."},
    {120, "line %lu:Can't find destination node."},
    {121, "line %lu:Can't find '%s' DEF name."},
    {122, "line %lu:Unmatch 'ROUTE' field type."},
    {123, "line %lu:url-field not found."},
    {124, "line %lu:No java file."},
    {125, "line %lu:'%s' is unsupported in url-field."},
    {126, "line %lu:Unknown url-field."},
    {127, "Can't convert strings to value!"},
    {128, "Can't analyze %s."},
    {139, "Texture2 and TransparentTexture2 node exists."},
    {140, "Can't set font style in KrAsciiText."},
    {141, "Can't register 'PROTO' field (%s)."},
    {142, "Can't initialize 'PROTO' field (%s)."},
    {143, "line %lu:Non-name field."},
    {144, "line %lu:Non-url field."},
    {145, "State info is insufficient."},
    {146, "Can't set an information of IndexedFaceSet."},
    {150, "Can't set an information of IndexedLineSet."},
    {200, "Non-filename in Movie2 node."},
    {201, "Non-url in MovieTexture."},
    {202, "line %lu:Unknown '%s' field name in '%s' node ignored."},
    {203, "line %lu:Unknown '%s' node, ignored."},
    {204, "line %lu:'%s' node is unsupported, ignored."},
    {205, "Invalid node name '%s'."},
    {206, "Not found transformNode in Kavo_Bind Shared node."},
    {207, "Not found scriptNode in Kavo_Bind Shared node."},
    {208, "Not found '%s' SFBitMask."},
    {210, "line %lu: '%s' node should be located in '%s' node's '%s' field."},
    {300, "Connected."},
    {301, "Connection Closed."},
    {302, "Connection Busy."},
    {303, "Calling..."},
    {304, "Cannot Connect."},
    {305, "Connection Lost."},
    {306, "No Reply."},
    {307, "Too Far Away."},
    {308, "Reconnected."},
    {309, "%s is calling you for private chat. Do you accept it ?"},
    {310, "Do you want to chat with %s ?"},
    {311, "Chat request to %s rejected."},
    {312, "Nickname has been changed."},
};

// Room for a filled message: vsnprintf cuts longer results to 1023 characters plus the terminator,
// so a long %s argument shortens the line instead of overflowing it.
constexpr int kFormattedMessageSize = 1024;

// Returns the global pointer itself, by reference, so deleteTable can null it; any language other
// than Japanese falls back to English.
KrMFString*& tableOf(int language) {
    return language == kKrLanguageJapanese ? pMsgTableJpn : pMsgTableEng;
}

// Nulling the global after the free lets later lookups, and a later krGFinitMessageTable, see the
// table as absent instead of reading freed memory.
void deleteTable(KrMFString*& table) {
    krGFdeleteMFString(table);
    table = nullptr;
}

// The text of id filled with the arguments; an id without text gives "".
std::string formatMessage(int id, va_list arguments) {
    // Starts empty so that a missing id still leaves a valid empty format; the reset below covers
    // a failed read as well.
    char format[kKrResourceStringSize] = "";
    if (krGFgetResourceString(id, format) != 0)
        format[0] = '\0';
    char text[kFormattedMessageSize];
    // Example: id 0 with the argument "a.wrl" gives "Can't find URL 'a.wrl'."; the arguments must
    // match the format's conversions, so the parser rows with %lu need an unsigned long for the
    // line number.
    std::vsnprintf(text, sizeof text, format, arguments);
    return text;
}

// Prefix, text and newline are joined first, so each message reaches the sink in a single call.
void emitWithPrefix(const char* prefix, const std::string& text) {
    krEmitDiagnostic(std::string(prefix) + text + "\n");
}

} // namespace

// Walks the built-in rows until krGFgetHxMsgForUnix reports id -1, then returns 0. Ids 0..499 fill
// the English slot of the same number (id 312 goes to slot 312), and ids 1000..1499 fill Japanese
// slot id - 1000 (1005 would go to slot 5). Every row of kMessageRows has an id below 500, so from
// these rows only the English table receives texts.
int krGFinitMessageTable() {
    static const char* const self = "krGFinitMessageTable";
    // Building again replaces what an earlier build made.
    deleteTable(pMsgTableEng);
    deleteTable(pMsgTableJpn);

    // Each table has kKrMessageSlots slots, so a message id is used directly as the index.
    pMsgTableEng = krGFnewMFString(kKrMessageSlots);
    if (!pMsgTableEng) {
        krWarning("%s: cannot allocate memory for pMsgTableEng.", self);
        return -5;
    }
    pMsgTableJpn = krGFnewMFString(kKrMessageSlots);
    if (!pMsgTableJpn) {
        krWarning("%s: cannot allocate memory for pMsgTableJpn.", self);
        return -5;
    }
    for (int index = 0;; ++index) {
        int id = -1;
        const char* text = krGFgetHxMsgForUnix(index, &id);
        // Id -1 marks the end of the rows, so the loop needs no row count of its own.
        if (id == -1)
            return 0;
        if (id >= 0 && id < kKrMessageSlots) {
            pMsgTableEng->array[id] = krStrdup(text);
            // A null result means the duplication failed: that table is dropped and -5 returned,
            // so the build stops partway.
            if (!pMsgTableEng->array[id]) {
                krWarning("%s: cannot allocate memory for msgEng[%d].", self, id);
                deleteTable(pMsgTableEng);
                return -5;
            }
        } else if (id >= kKrLanguageJapanese && id < kKrLanguageJapanese + kKrMessageSlots) {
            const int slot = id - kKrLanguageJapanese;
            pMsgTableJpn->array[slot] = krStrdup(text);
            if (!pMsgTableJpn->array[slot]) {
                krWarning("%s: cannot allocate memory for msgJpn[%d].", self, id);
                deleteTable(pMsgTableJpn);
                return -5;
            }
        } else {
            // An id in neither range, such as 500 or 999, is reported and skipped, and the walk
            // goes on with the next row.
            krWarning("%s : can not read '%d' indexNo.", self, id);
        }
    }
}

// Frees the tables only when both exist; with either one missing it returns -1 and leaves the
// other as it is.
int krGFdeleteMessageTable() {
    if (!pMsgTableEng || !pMsgTableJpn)
        return -1;
    deleteTable(pMsgTableEng);
    deleteTable(pMsgTableJpn);
    return 0;
}

// Fixed at English, so krGFgetResourceString always reads the English table and never the Japanese
// one.
int krGFcurrentLanguage() {
    return kKrLanguageEnglish;
}

int krGFgetResourceString(int id, char* buffer) {
    if (!buffer)
        return -1;
    if (!pMsgTableEng) {
        // No English table means nothing was built: the buffer is emptied so that callers still
        // get a valid empty string.
        buffer[0] = '\0';
        return -1;
    }
    const KrMFString* table = tableOf(krGFcurrentLanguage());
    const char* text = nullptr;
    // The id must lie inside the slot range and below the table's own count; a null slot counts as
    // a missing text.
    if (table && id >= 0 && id < kKrMessageSlots && id < table->count)
        text = table->array[id];
    if (!text) {
        krWarning("InValidMessageNumber : can not read '%d'.", id);
        return -1;
    }
    // The text is copied through %s, so a percent sign in it is not interpreted here; the copy is
    // cut to 511 characters and a terminator.
    std::snprintf(buffer, kKrResourceStringSize, "%s", text);
    return 0;
}

const char* krGFgetHxMsgForUnix(int index, int* id) {
    // The row count comes from the array itself, so a new row in kMessageRows is found by the
    // walk.
    const int rowCount = static_cast<int>(std::size(kMessageRows));
    const bool inside = index >= 0 && index < rowCount;
    if (id)
        *id = inside ? kMessageRows[index].id : -1;
    return inside ? kMessageRows[index].text : "";
}

int krGFpopupMessage(int /*line*/, const char* /*file*/, int /*boxKind*/, int id, ...) {
    va_list arguments;
    va_start(arguments, id);
    const std::string text = formatMessage(id, arguments);
    // formatMessage reads the arguments through the va_list, so va_end may come only after it has
    // returned.
    va_end(arguments);
    emitWithPrefix("KrError: ", text);
    return 0;
}

void krGFconsoleMessage(int id, ...) {
    va_list arguments;
    va_start(arguments, id);
    const std::string text = formatMessage(id, arguments);
    va_end(arguments);
    emitWithPrefix("KrWarning: ", text);
}

void krGFconsoleMessageWhenVerboseOn(int id, ...) {
    int verbose = 0;
    // A failed read or any value but 1 stays silent; the Verbose default is "no", which krGetPref
    // reads as 0, so these messages show only after the preference is set to 1.
    if (krGetPref(kKrPrefVerbose, &verbose) != 0 || verbose != 1)
        return;
    va_list arguments;
    va_start(arguments, id);
    const std::string text = formatMessage(id, arguments);
    va_end(arguments);
    emitWithPrefix("KrWarning: ", text);
}

void krGFtelopMessage(int id, ...) {
    va_list arguments;
    va_start(arguments, id);
    const std::string text = formatMessage(id, arguments);
    va_end(arguments);
    // Printed exactly as krGFconsoleMessage prints, under the same prefix.
    emitWithPrefix("KrWarning: ", text);
}

// --- Preferences -------------------------------------------------------------

namespace {

// One preference as written in source: id is what callers pass, section and key name it for the
// registry hooks, size is its value buffer in bytes and text the default written into that buffer.
struct PrefDefault {
    int32_t id;
    const char* section;
    const char* key;
    int32_t type;
    int32_t size;
    const char* text;
};

// Boolean rows have 4 bytes, room for "yes" and its terminator; a string row holds at most size -
// 1 characters, so a nickname keeps at most 31.
constexpr PrefDefault kPrefDefaults[] = {
    {1, "Options", "WireFrame", KR_PREF_BOOLEAN, 4, "no"},
    {2, "Options", "Sound", KR_PREF_BOOLEAN, 4, "yes"},
    {3, "Options", "Texture", KR_PREF_BOOLEAN, 4, "yes"},
    {5, "Options", "LoadTexture", KR_PREF_BOOLEAN, 4, "yes"},
    {6, "Options", "LoadSound", KR_PREF_BOOLEAN, 4, "yes"},
    {7, "Preference", "Verbose", KR_PREF_BOOLEAN, 4, "no"},
    {8, "Preference", "NickName", KR_PREF_STRING, 32, "(nik)"},
    {10, "Preference", "SOCKS Host", KR_PREF_STRING, 256, ""},
    {11, "Preference", "SOCKS Port", KR_PREF_STRING, 256, ""},
    {12, "Install", "Directory", KR_PREF_STRING, 1024, ""},
    {13, "DEBUG", "measure perf", KR_PREF_BOOLEAN, 4, "no"},
    {14, "DEBUG", "alloc test", KR_PREF_BOOLEAN, 4, "no"},
};
constexpr std::size_t kPrefCount = std::size(kPrefDefaults);

// Registry value kinds.
constexpr int kRegistryText = 1;
constexpr int kRegistryBinary = 3;

// Row i of table and buffers[i] belong together: the vector owns the bytes that the row's value
// points at. The table has one more row than there are preferences, closing it.
struct PrefState {
    std::array<KrPrefEntry, kPrefCount + 1> table;
    std::array<std::vector<char>, kPrefCount> buffers;
};

// Every row starts with a null value, so each preference counts as unused until preparedEntry
// fills it. The closing "TERMINATER" row has id 0, and the id searches never reach it because they
// stop at kPrefCount.
PrefState makePrefState() {
    PrefState state{};
    for (std::size_t i = 0; i < kPrefCount; ++i) {
        const PrefDefault& d = kPrefDefaults[i];
        state.table[i] = {d.section, d.key, nullptr, d.size, d.type, d.id};
    }
    state.table[kPrefCount] = {"TERMINATER", "", nullptr, 0, 0, 0};
    return state;
}

PrefState& prefs() {
    // Built on the first call and then shared by every caller in the process.
    static PrefState state = makePrefState();
    return state;
}

int registryKind(const KrPrefEntry& entry) {
    // Binary rows go to the registry under the binary kind, and all other rows under the text
    // kind.
    return entry.type == KR_PREF_BINARY ? kRegistryBinary : kRegistryText;
}

// The row of id with its value buffer ready, or null.
KrPrefEntry* preparedEntry(int id) {
    PrefState& state = prefs();
    for (std::size_t i = 0; i < kPrefCount; ++i) {
        KrPrefEntry& entry = state.table[i];
        if (entry.id != id)
            continue;
        // A row with a value is ready: the default and the registry are consulted only the first
        // time an id is used after start or after krResetPrefs.
        if (entry.value)
            return &entry;
        std::vector<char>& buffer = state.buffers[i];
        // The buffer is sized to the row and zero-filled before the default is written; snprintf
        // keeps a terminator even when a default is longer than the row.
        buffer.assign(static_cast<std::size_t>(entry.size), '\0');
        std::snprintf(buffer.data(), buffer.size(), "%s", kPrefDefaults[i].text);
        entry.value = buffer.data();
        const int kind = registryKind(entry);
        // The registry read may replace the default; when it fails the default is written out
        // instead, and the id is treated as missing only when both calls fail. The hooks shown
        // always return 0.
        if (krWFregGetValue(entry.section, entry.key, entry.value, entry.size, kind) != 0 &&
            krWFregSetValue(entry.section, entry.key, entry.value, entry.size, kind) != 0)
            return nullptr;
        return &entry;
    }
    return nullptr;
}

// The text of a boolean or string row, never longer than its buffer.
std::string_view storedText(const KrPrefEntry& entry) {
    const char* text = static_cast<const char*>(entry.value);
    return {text, strnlen(text, static_cast<std::size_t>(entry.size))};
}

// Replaces the text when it differs; true when it changed.
bool replaceText(KrPrefEntry& entry, std::string_view text) {
    const std::size_t capacity = static_cast<std::size_t>(entry.size);
    if (capacity == 0)
        return false;
    // Keeps one byte for the terminator: in a 4-byte boolean row "yes" fits whole, while a
    // 40-character nickname in a 32-byte row is cut to 31.
    text = text.substr(0, capacity - 1);
    // Equal text reports no change, which makes krSetPref return -1 without calling the store.
    if (storedText(entry) == text)
        return false;
    char* buffer = static_cast<char*>(entry.value);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

} // namespace

int krGetPref(int id, void* value) {
    // preparedEntry runs before the null check, so even a call with a null value fills the row
    // from its default on first use.
    KrPrefEntry* entry = preparedEntry(id);
    if (!entry || !value)
        return -1;
    switch (entry->type) {
    case KR_PREF_BOOLEAN:
        *static_cast<int32_t*>(value) = storedText(*entry) == "yes" ? 1 : 0;
        break;
    case KR_PREF_STRING: {
        const std::string_view text = storedText(*entry);
        // The caller's buffer must hold the text and a terminator, up to the row's size.
        std::memcpy(value, text.data(), text.size());
        static_cast<char*>(value)[text.size()] = '\0';
        break;
    }
    default:
        std::memcpy(value, entry->value, static_cast<std::size_t>(entry->size));
        break;
    }
    return 0;
}

int krSetPref(int id, const void* value) {
    KrPrefEntry* entry = preparedEntry(id);
    if (!entry || !value)
        return -1;
    bool changed = false;
    switch (entry->type) {
    case KR_PREF_BOOLEAN:
        // Only 1 means yes: 0, 2 or -1 all store "no".
        changed = replaceText(*entry, *static_cast<const int32_t*>(value) == 1 ? "yes" : "no");
        break;
    case KR_PREF_STRING: {
        const char* text = static_cast<const char*>(value);
        // The new text is measured with strnlen up to the row's size, so an input without a
        // terminator is read no further than that.
        changed = replaceText(*entry, {text, strnlen(text, static_cast<std::size_t>(entry->size))});
        break;
    }
    default: {
        const std::size_t size = static_cast<std::size_t>(entry->size);
        // Binary values compare byte for byte over the whole row size.
        changed = std::memcmp(entry->value, value, size) != 0;
        if (changed)
            std::memcpy(entry->value, value, size);
        break;
    }
    }
    if (!changed)
        return -1;
    // Only a real change reaches the registry hook, and the hook's result becomes the return
    // value.
    return krWFregSetValue(entry->section, entry->key, entry->value, entry->size,
                           registryKind(*entry));
}

void krResetPrefs() {
    // Replacing the whole state frees every value buffer and nulls every row's value, so the next
    // use of each id starts again from its default.
    prefs() = makePrefState();
}

const char* krWFregAppKeyPath() {
    return "";
}

// Leaves the buffer as it is, so preparedEntry keeps the default it has just written.
int krWFregGetValue(const char* /*section*/, const char* /*key*/, void* /*buffer*/,
                    int32_t /*size*/, int /*kind*/) {
    return 0;
}

int krWFregSetValue(const char* /*section*/, const char* /*key*/, const void* /*buffer*/,
                    int32_t /*size*/, int /*kind*/) {
    return 0;
}
