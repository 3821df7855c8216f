#include "config.h"

#include "output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

ServerSettings serverSettings;

namespace {

// ---- Reading a line --------------------------------------------------------

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool endsLine(char c) {
    return c == '#' || c == '\r' || c == '\n';
}

bool endsWord(char c) {
    return isBlank(c) || endsLine(c);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The text before the first blank, tab, "#", carriage return or newline.
std::string_view firstWord(std::string_view text) {
    std::size_t length = 0;
    while (length < text.size() && !endsWord(text[length]))
        ++length;
    return text.substr(0, length);
}

// The text before the first "#", carriage return or newline.
std::string_view beforeComment(std::string_view text) {
    std::size_t length = 0;
    while (length < text.size() && !endsLine(text[length]))
        ++length;
    return text.substr(0, length);
}

std::vector<std::string_view> blankSeparatedWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        std::size_t start = at;
        while (at < text.size() && !isBlank(text[at]))
            ++at;
        if (at > start)
            words.push_back(text.substr(start, at - start));
    }
    return words;
}

// Digits only, no sign, the whole word, and no larger than maximum.
std::optional<int> parseCount(std::string_view word, int maximum) {
    if (word.empty())
        return std::nullopt;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    int value = 0;
    auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (status != std::errc() || end != word.data() + word.size() || value > maximum)
        return std::nullopt;
    return value;
}

void reportBadValue(std::string_view key) {
    printError("[E] Error in config file : %.*s\n", static_cast<int>(key.size()), key.data());
}

// ---- Key table -------------------------------------------------------------

// The audio aura of a browser never reaches beyond its visual aura.
void limitAudioAura() {
    if (serverSettings.AAuraSize > serverSettings.VAuraSize)
        serverSettings.AAuraSize = serverSettings.VAuraSize;
}

enum class KeyKind { Integer, LogFolder, Password, AuthInterface, Flag };

struct ConfigKey {
    const char* name;
    KeyKind kind;
    int ServerSettings::*integer = nullptr;
    int maximum = INT_MAX;
    void (*afterStore)() = nullptr;
    int minimum = 0;
    bool required = false;      // a bad value keeps the server from starting
    bool zeroMeansNone = false; // 0 is taken beside minimum to maximum
};

// Times that the server scales (minutes to seconds, seconds to milliseconds)
// are kept small enough for the scaled value to stay within an int.
constexpr int MaxMinutes = INT_MAX / 120;
constexpr int MaxTickSeconds = INT_MAX / 1000;
// A smaller log bound would rotate at nearly every line, one file each.
constexpr int SmallestLogBound = 4096;

const ConfigKey configKeys[] = {
    {"ServerLogDir", KeyKind::LogFolder},
    // Port 0 would listen on a port nobody can be told about.
    {"ServerPort", KeyKind::Integer, &ServerSettings::ServerPort, 65535, nullptr, 1, true},
    {"AdminPasswd", KeyKind::Password, nullptr, INT_MAX, nullptr, 0, true},
    {"VAuraSize", KeyKind::Integer, &ServerSettings::VAuraSize, INT_MAX, limitAudioAura},
    {"AAuraSize", KeyKind::Integer, &ServerSettings::AAuraSize, INT_MAX, limitAudioAura},
    {"MaxClientsInVAura", KeyKind::Integer, &ServerSettings::MaxClientsInVAura},
    {"LogRenameTime", KeyKind::Integer, &ServerSettings::LogRenameTime, 24},
    {"LogStoreNum", KeyKind::Integer, &ServerSettings::LogStoreNum},
    {"LogMaxBytes", KeyKind::Integer, &ServerSettings::LogMaxBytes, INT_MAX, nullptr,
     SmallestLogBound, true, true},
    {"MaxUserNum", KeyKind::Integer, &ServerSettings::MaxUserNum, MaxUserSlots},
    {"AuthInterfaceType", KeyKind::AuthInterface},
    {"TcpRecBuffer", KeyKind::Integer, &ServerSettings::TcpRecBuffer},
    {"TcpSendBuffer", KeyKind::Integer, &ServerSettings::TcpSendBuffer},
    {"KrcpAcceptVerMaj", KeyKind::Integer, &ServerSettings::KrcpAcceptVerMaj},
    {"KrcpAcceptVerMin", KeyKind::Integer, &ServerSettings::KrcpAcceptVerMin},
    {"KeepConnectionTime", KeyKind::Integer, &ServerSettings::KeepConnectionTime, MaxMinutes},
    {"IdleWarnTime", KeyKind::Integer, &ServerSettings::IdleWarnTime, MaxMinutes},
    {"IdleDiscTime", KeyKind::Integer, &ServerSettings::IdleDiscTime, MaxMinutes},
    {"ClockTick", KeyKind::Integer, &ServerSettings::ClockTick, MaxTickSeconds},
    {"KrapAccept", KeyKind::Flag},
    // 0 would close every opening still under way at the next look, and no
    // opening at all would be let through.
    {"OpeningTimeOut", KeyKind::Integer, &ServerSettings::OpeningTimeOut, MaxTickSeconds, nullptr,
     1, true},
    {"MaxOpeningsPerAddress", KeyKind::Integer, &ServerSettings::MaxOpeningsPerAddress, INT_MAX,
     nullptr, 1, true},
};

// "Socket <daemon name> <time-out>".
bool storeAuthInterface(std::string_view value) {
    std::vector<std::string_view> words = blankSeparatedWords(beforeComment(value));
    if (words.size() < 3 || !equalsIgnoringCase(words[0], "Socket"))
        return false;
    std::optional<int> timeOut = parseCount(words[2], INT_MAX);
    if (!timeOut)
        return false;
    serverSettings.AuthInterfaceType = words[0];
    serverSettings.AuthSocketName = words[1];
    serverSettings.AuthTimeOut = *timeOut;
    serverSettings.AuthInterface = true;
    return true;
}

// Returns false when the value is bad; value is empty when the line has none.
bool storeValue(const ConfigKey& key, std::string_view value) {
    if (value.empty())
        return false;
    std::string_view word = firstWord(value);
    switch (key.kind) {
    case KeyKind::Integer: {
        std::optional<int> number = parseCount(word, key.maximum);
        if (!number || (*number < key.minimum && !(key.zeroMeansNone && *number == 0)))
            return false;
        serverSettings.*key.integer = *number;
        if (key.afterStore)
            key.afterStore();
        return true;
    }
    case KeyKind::LogFolder:
        serverSettings.ServerLogDir = word;
        return true;
    case KeyKind::Password:
        // Kept whole: a shortened password, or one cut at a blank, would never
        // match what the operator types.
        if (word.size() > std::size_t(MaxAdminPasswordLength) ||
            blankSeparatedWords(beforeComment(value)).size() > 1)
            return false;
        serverSettings.AdminPasswd = word;
        serverSettings.AdminPasswdChk = true;
        return true;
    case KeyKind::AuthInterface:
        return storeAuthInterface(value);
    case KeyKind::Flag:
        if (equalsIgnoringCase(word, "TRUE"))
            serverSettings.KrapAccept = true;
        return true;
    }
    return false;
}

// What a refused key must be, for the line that names it.
std::string allowedValues(const ConfigKey& key) {
    if (key.kind == KeyKind::Password)
        return "one word of 1 to " + std::to_string(MaxAdminPasswordLength) + " characters";
    std::string range = std::to_string(key.minimum) + " to " + std::to_string(key.maximum);
    return key.zeroMeansNone ? "0 (no bound) or " + range : range;
}

// Long enough for any key of ours, short enough that a line of junk does not
// flood the terminal.
constexpr int LongestKeyShown = 40;

// A bad value the server must not start with goes into the refusal.
void readConfigLine(std::string_view line, int number, ConfigRefusal& refusal) {
    std::size_t at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (at == line.size() || endsLine(line[at]))
        return;
    std::string_view key = firstWord(line.substr(at));
    at += key.size();
    std::string_view value;
    if (at < line.size() && isBlank(line[at])) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        if (at < line.size() && !endsLine(line[at]))
            value = line.substr(at);
    }
    for (const ConfigKey& known : configKeys) {
        if (!equalsIgnoringCase(key, known.name))
            continue;
        if (storeValue(known, value))
            return;
        reportBadValue(key);
        if (known.required)
            refusal.lines.push_back("line " + std::to_string(number) + ": " + known.name +
                                    " must be " + allowedValues(known));
        return;
    }
    const std::string shown = printable(key);
    printError("[W] Unknown key in config file line %d : %.*s%s ignored\n", number, LongestKeyShown,
               shown.c_str(), shown.size() > std::size_t(LongestKeyShown) ? "..." : "");
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, at most one byte more than the largest we take; -1 with
// errno when it cannot be read.
int readWholeFile(const std::string& path, std::string& text) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return -1;
    std::array<char, 8192> chunk;
    while (text.size() <= MaxConfigFileBytes) {
        const std::size_t wanted = std::min(chunk.size(), MaxConfigFileBytes + 1 - text.size());
        const std::size_t got = std::fread(chunk.data(), 1, wanted, file.get());
        text.append(chunk.data(), got);
        if (got < wanted)
            return std::ferror(file.get()) ? -1 : 0;
    }
    return 0;
}

// Some editors save UTF-8 with a byte-order mark; it would glue itself to the
// first key and make it unknown.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

const char* trueOrFalse(bool flag) {
    return flag ? "True" : "False";
}

} // namespace

void setDefaultSettings() {
    serverSettings = ServerSettings{};
}

int readConfigFile(const std::string& path, ConfigRefusal* refusal) {
    ConfigRefusal found;
    std::string text;
    if (path.empty()) {
        found.error = ENOENT;
    } else {
        errno = 0;
        if (readWholeFile(path, text) != 0)
            found.error = errno != 0 ? errno : EIO;
    }
    if (found.error != 0) {
        if (refusal)
            *refusal = found;
        return -1;
    }
    if (text.size() > MaxConfigFileBytes)
        return ConfigTooLarge;
    std::string_view rest = text;
    if (rest.starts_with(ByteOrderMark))
        rest.remove_prefix(ByteOrderMark.size());
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        readConfigLine(rest.substr(0, end), number, found);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const bool usable = found.lines.empty();
    if (refusal)
        *refusal = std::move(found);
    return usable ? 0 : ConfigRefused;
}

bool adminPasswordIsSet() {
    return serverSettings.AdminPasswdChk;
}

void printSettings() {
    const ServerSettings& s = serverSettings;
    printDebug("UseStdin       %s\n", trueOrFalse(s.UseStdin));
    printDebug("DisplayMsg     %s\n", trueOrFalse(s.DisplayMsg));
    printDebug("TimerExpire    %s\n", trueOrFalse(s.TimerExpire));
    printDebug("UIsock         %d\n", s.UIsock);
    printDebug("UIcon          %d\n", s.UIcon);
    printDebug("AdminPasswdChk %s\n", trueOrFalse(s.AdminPasswdChk));
    printDebug("AuthInterface  %s\n", trueOrFalse(s.AuthInterface));
    printDebug("ClockTick      %d\n", s.ClockTick);
    printPlain("ConfigFile     %s\n", s.ConfigFile.c_str());
    printPlain("ServerLogDir   %s\n", s.ServerLogDir.c_str());
    printPlain("ServerPort     %d\n", s.ServerPort);
    // Whether a password is asked for, never the password itself.
    printPlain("AdminPasswd    %s\n", adminPasswordIsSet() ? "(set)" : "(not set)");
    printPlain("VAuraSize      %d\n", s.VAuraSize);
    printPlain("AAuraSize      %d\n", s.AAuraSize);
    printPlain("MaxClientsInVAura %d\n", s.MaxClientsInVAura);
    printPlain("LogRenameTime  %d\n", s.LogRenameTime);
    printPlain("LogStoreNum    %d\n", s.LogStoreNum);
    printPlain("LogMaxBytes    %d\n", s.LogMaxBytes);
    printPlain("MaxUserNum     %d\n", s.MaxUserNum);
    printDebug("KrcpRecBuffer  %d\n", KrcpRecBuffer);
    printPlain("TcpRecBuffer   %d\n", s.TcpRecBuffer);
    printPlain("TcpSendBuffer  %d\n", s.TcpSendBuffer);
    printDebug("KRSendBuffer   %d\n", KRSendBuffer);
    printDebug("KRSendQLen     %d\n", KRSendQLen);
    printDebug("KrcpAcceptVerMaj %d\n", s.KrcpAcceptVerMaj);
    printDebug("KrcpAcceptVerMin %d\n", s.KrcpAcceptVerMin);
    printPlain("KeepConnectionTime %d\n", s.KeepConnectionTime);
    printPlain("IdleWarnTime   %d\n", s.IdleWarnTime);
    printPlain("IdleDiscTime   %d\n", s.IdleDiscTime);
    printPlain("KrapAccept     %s\n", trueOrFalse(s.KrapAccept));
}
