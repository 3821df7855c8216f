/*
 * Keeps per-socket received and sent byte totals in two fixed tables and runs the console's trace,
 * user and socket-speed commands on one TraceStatistics. Counting updates a socket's existing
 * entry or takes the first free one. The reports divide totals by elapsed seconds or by the trace
 * period. The top-five lists use each entry's picked flag to rank without sorting. A command line
 * is split into words, the first being the command letter and the rest options.
 */
#include "statistics.h"

#include "output.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

namespace {

// ---- Counting --------------------------------------------------------------

void addBytes(std::array<ByteCount, ByteCountEntries>& table, int socket, std::int64_t bytes,
              int type) {
    if (socket < 0) // -1 marks a free entry and must never match one
        return;
    // The first pass updates an existing entry. Its total grows, its type follows the latest call,
    // and largest keeps the biggest single amount.
    for (ByteCount& entry : table) {
        if (entry.socket != socket)
            continue;
        entry.total += bytes;
        entry.type = type;
        entry.largest = std::max(entry.largest, bytes);
        return;
    }
    // The second pass takes the first free entry; when every entry is in use, the bytes are
    // dropped.
    for (ByteCount& entry : table) {
        if (entry.socket != -1)
            continue;
        // A new entry starts with total and largest both equal to this amount.
        entry = ByteCount{socket, bytes, bytes, type, false};
        return;
    }
}

const ByteCount* findSocket(const std::array<ByteCount, ByteCountEntries>& table, int socket) {
    for (const ByteCount& entry : table) {
        // The -1 check means a lookup for socket -1 always returns null.
        if (entry.socket != -1 && entry.socket == socket)
            return &entry;
    }
    return nullptr;
}

// ---- Command words ---------------------------------------------------------

std::vector<std::string_view> splitWords(std::string_view line, std::string_view separators) {
    // Runs of separators collapse and no empty words are produced. Example: "t -t=5 -d=off" with
    // OptionSeparators gives "t", "t=5" and "d=off".
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        at = line.find_first_not_of(separators, at);
        if (at == std::string_view::npos)
            break;
        std::size_t end = line.find_first_of(separators, at);
        if (end == std::string_view::npos)
            end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The trace options are written "-name=value"; splitting at "-" drops the
// dash. A console client may end its lines with a carriage return.
constexpr std::string_view OptionSeparators = " -\t\n\r";
constexpr std::string_view WordSeparators = " \t\n\r";

std::optional<int> parseInteger(std::string_view word) {
    int value = 0;
    auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must parse. "12x" and the empty word give nothing, and so do a leading '+' or
    // a space, since from_chars rejects them.
    if (word.empty() || status != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// "name=value" with name compared over its own length; returns the value.
std::optional<std::string_view> optionValue(std::string_view word, std::string_view name) {
    // Example: "t=5" against "t" gives "5", and "t=" gives an empty value. "krcp=on" against "t"
    // fails on the first character.
    if (word.size() <= name.size() || word.substr(0, name.size()) != name ||
        word[name.size()] != '=')
        return std::nullopt;
    return word.substr(name.size() + 1);
}

void setSwitch(bool& flag, std::string_view value) {
    // Only "on" and "off" change the flag; any other value leaves it as it was.
    if (value == "on")
        flag = true;
    else if (value == "off")
        flag = false;
}

void applyTraceOption(TraceStatistics& stats, std::string_view word) {
    if (auto value = optionValue(word, "t")) {
        // A negative or unparsable period is ignored, and 0 becomes 1, which keeps the rate
        // division safe.
        std::optional<int> seconds = parseInteger(*value);
        if (seconds && *seconds >= 0)
            stats.period = std::max(*seconds, 1);
        return;
    }
    struct Switch {
        std::string_view name;
        bool TraceStatistics::*flag;
    };
    static constexpr Switch switches[] = {
        {"krcp", &TraceStatistics::krcp},
        {"krap", &TraceStatistics::krap},
        {"d", &TraceStatistics::d},
        {"p", &TraceStatistics::p},
        {"sock", &TraceStatistics::socketSpeed},
    };
    // The first switch whose name matches is applied; a word matching nothing is ignored.
    for (const Switch& option : switches) {
        if (auto value = optionValue(word, option.name)) {
            setSwitch(stats.*option.flag, *value);
            return;
        }
    }
}

// ---- Socket speed report ---------------------------------------------------

void printHeader(const char* title) {
    std::time_t now = serverTime();
    std::tm local{};
    // The header shows local time with a 1-based month and a two-digit year.
    localtime_r(&now, &local);
    printStatistics("%s  [%02d:%02d:%02d %2d/%2d/%2d]", title, local.tm_hour, local.tm_min,
                    local.tm_sec, local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
}

const char* typeName(int type) {
    switch (type) {
    case ByteCountClient:
        return "CLIENT";
    case ByteCountApplication:
        return "OBJECT";
    default:
        return "??????";
    }
}

void printOneSocket(const TraceStatistics& stats, int socket) {
    printHeader("** Each SocketInfo");
    // The header is printed even when socket speed is switched off.
    if (!stats.socketSpeed)
        return;
    const ByteCount* received = findSocket(stats.received, socket);
    const ByteCount* sent = findSocket(stats.sent, socket);
    if (!received && !sent) {
        printStatistics("\n");
        printStatistics("Now Not Use OR Invalid Socket Number.\n");
        return;
    }
    // The type comes from the received entry when both entries exist.
    int type = received ? received->type : sent->type;
    // Elapsed seconds are at least 1. Example: 5000 bytes received 10 seconds after rateStart
    // shows as 500 b/s.
    long long seconds = std::max<long long>(serverTime() - stats.rateStart, 1);
    long long receivedRate = received ? received->total / seconds : 0;
    long long sentRate = sent ? sent->total / seconds : 0;
    printStatistics("  id = %d (%s)\n", socket, typeName(type));
    printStatistics(" (R)%6lldb/s,(S)%6lldb/s\n", receivedRate, sentRate);
}

void printTopFive(std::array<ByteCount, ByteCountEntries>& table, int type, int period,
                  const char* kind, const char* direction) {
    printStatistics("%s(b/s)(%s)  ", kind, direction);
    // Marks from an earlier list are cleared, or the entries ranked there would be skipped now.
    for (ByteCount& entry : table)
        entry.picked = false;
    // Each rank takes the largest unpicked total of the requested type. The list stops early when
    // fewer than five such entries exist, and ties keep the earlier table entry.
    for (int rank = 1; rank <= 5; ++rank) {
        ByteCount* best = nullptr;
        for (ByteCount& entry : table) {
            if (entry.socket == -1 || entry.type != type || entry.picked)
                continue;
            if (!best || entry.total > best->total)
                best = &entry;
        }
        if (!best)
            break;
        best->picked = true;
        // This rate divides by the trace period, not by elapsed time. Example: a total of 20000
        // with a period of 10 prints 2000.
        printStatistics("%d.%6lld(%3d) ", rank, static_cast<long long>(best->total / period),
                        best->socket);
    }
    printStatistics("\n");
}

void printAllSockets(TraceStatistics& stats) {
    printHeader("** All SocketInfo ");
    printStatistics("\n");
    if (!stats.socketSpeed)
        return;
    // The period is clamped to at least 1 again, since the field can be set directly.
    int period = std::max(stats.period, 1);
    printTopFive(stats.received, ByteCountClient, period, "Clnt", "R");
    printTopFive(stats.sent, ByteCountClient, period, "Clnt", "S");
    printTopFive(stats.received, ByteCountApplication, period, "Appl", "R");
    printTopFive(stats.sent, ByteCountApplication, period, "Appl", "S");
}

} // namespace

std::unique_ptr<TraceStatistics> newTraceStatistics() {
    auto stats = std::make_unique<TraceStatistics>();
    // rateStart is set here so that a rate asked for before any trace command divides by a real
    // time.
    stats->rateStart = serverTime();
    return stats;
}

void addReceivedBytes(TraceStatistics& stats, int socket, std::int64_t bytes, int type) {
    addBytes(stats.received, socket, bytes, type);
}

void addSentBytes(TraceStatistics& stats, int socket, std::int64_t bytes, int type) {
    addBytes(stats.sent, socket, bytes, type);
}

void runTraceCommand(TraceStatistics& stats, std::string_view line) {
    std::vector<std::string_view> words = splitWords(line, OptionSeparators);
    std::time_t now = serverTime();
    // Only a bare "t" while tracing releases it. Every other line, including a bare "t" when
    // tracing is off, switches tracing on and restarts both the trace and the rate periods.
    if (words.size() <= 1 && stats.trace) {
        printStatistics("Trace Release.\n");
        stats.trace = false;
        stats.traceEnd = now;
        return;
    }
    stats.trace = true;
    stats.traceStart = now;
    stats.rateStart = now;
    // Word 0 is the command letter, so options start at word 1.
    for (std::size_t i = 1; i < words.size(); ++i)
        applyTraceOption(stats, words[i]);
}

void runUserCommand(TraceStatistics& stats, std::string_view line) {
    std::vector<std::string_view> words = splitWords(line, OptionSeparators);
    // A bare "u" prints fixed texts; no stored user or history entries are shown.
    if (words.size() <= 1) {
        printStatistics("<********** Now Client INFOMAEION **********>\n");
        printStatistics(" Now No User \n");
        printStatistics("\n");
        printStatistics("<********** Connect History **********>\n");
        printStatistics(" No History \n");
        return;
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Any word beginning with "clea", such as "clear", asks for the history to be cleared. The
        // request is carried out and reset right below.
        if (words[i].substr(0, 4) == "clea")
            stats.clearRequest = true;
    }
    if (stats.clearRequest) {
        stats.connectHistory.clear();
        stats.clearRequest = false;
    }
}

void runSocketSpeedCommand(TraceStatistics& stats, std::string_view line) {
    // The line is split on WordSeparators, so a minus sign stays part of the socket number. A
    // missing or non-numeric second word prints the report for all sockets.
    std::vector<std::string_view> words = splitWords(line, WordSeparators);
    std::optional<int> socket = words.size() > 1 ? parseInteger(words[1]) : std::nullopt;
    if (socket)
        printOneSocket(stats, *socket);
    else
        printAllSockets(stats);
}
