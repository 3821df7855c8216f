/*
 * Turns the bytes that arrive on the administrator console connection into command lines and runs
 * them. consoleRead reads what waits on the socket, and takeBytes cuts it at newlines into the one
 * process-wide LineBuffer. Each complete line goes through runConsoleCommand, which dispatches on
 * the line's first letter and then writes the prompt. LineScanner pulls words and ints from a line
 * the way "%s" and "%d" would. Every UAid or connection index is checked against its table before
 * use, and numbers out of range are dropped without a message. The letters beyond the basic set
 * work only while extraCommands is on.
 */
#include "console.h"

#include "config.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "ring.h"
#include "senders.h"
#include "statistics.h"
#include "user_agent.h"
#include "user_agent_manager.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

// One line, newline included, must fit into this many bytes.
constexpr std::size_t LineBufferSize = 80;
// These are the highest UAid and connection index the commands accept, and inRange includes both
// ends: UAid MaxUserSlots - 1 is taken, MaxUserSlots is not.
constexpr int HighestUaid = MaxUserSlots - 1;
constexpr int HighestConnection = MaxConnections - 1;

// The reason a forced quit from the console gives.
constexpr int ForceQuitByConsole = 3;

// This stays off until "debugcom on". It gates the extra letters in runCommand and the extra help
// lines, and it keeps its setting across console connections.
bool extraCommands = false;

// The partial line outlives console connections, so a line cut by a
// reconnect is completed by the next console.
struct LineBuffer {
    std::string held;
    // A line that outgrew the buffer is skipped up to its newline instead of
    // jamming every later command behind it.
    bool skipping = false;
};

// The buffer is a function-local static, so it is built on first use and shared by every console
// connection that follows.
LineBuffer& lineBuffer() {
    static LineBuffer buffer;
    return buffer;
}

// ---- Words and numbers as the scanf conversions "%s" and "%d" take them ----

class LineScanner {
  public:
    explicit LineScanner(std::string_view line) : line_(line) {}

    // Skips blanks, then returns the longest run of non-blank characters and moves past it; it
    // gives nullopt once only blanks remain.
    std::optional<std::string_view> word() {
        skipBlanks();
        const std::size_t start = at_;
        while (at_ < line_.size() && !isBlank(line_[at_]))
            ++at_;
        if (at_ == start)
            return std::nullopt;
        return line_.substr(start, at_ - start);
    }

    // A number that does not fit an int is no number.
    std::optional<int> number() {
        skipBlanks();
        std::size_t at = at_;
        bool negative = false;
        if (at < line_.size() && (line_[at] == '+' || line_[at] == '-'))
            negative = line_[at++] == '-';
        // Marks where the digits begin, so a lone "+" or "-" with no digit after it is no number.
        const std::size_t digits = at;
        long long value = 0;
        while (at < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at]))) {
            value = value * 10 + (line_[at++] - '0');
            if (value > static_cast<long long>(INT_MAX) + 1)
                return std::nullopt;
        }
        if (at == digits)
            return std::nullopt;
        value = negative ? -value : value;
        if (value > INT_MAX || value < INT_MIN)
            return std::nullopt;
        // The cursor moves only on success. On failure it stays just after the skipped blanks, so
        // a following word() still sees the text.
        at_ = at;
        return int(value);
    }

  private:
    // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values.
    static bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    void skipBlanks() {
        while (at_ < line_.size() && isBlank(line_[at_]))
            ++at_;
    }

    std::string_view line_;
    std::size_t at_ = 0;
};

bool inRange(int value, int highest) {
    return value >= 0 && value <= highest;
}

// substr clamps at the end, so a line shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// ---- Commands --------------------------------------------------------------

void printHelp() {
    static const char* const lines[] = {
        " d $uaid $uaid - Distance   \n", " exit      - exit admin     \n",
        " p [$uaid] - UA info        \n", " q  $uaid  - quit client    \n",
        " quit      - server quit    \n", " w - rotate log             \n",
        " v - version info           \n",
    };
    static const char* const extraLines[] = {
        " b - message queue length   \n",
        " c - close unused connection\n",
        " f - flush log              \n",
        " s [$uaid] - Connection info\n",
        " t [-krcp=on/off][-krap=on/off][-t $period][-d=on/off][-p=on/off]\n",
        " u -                         z  - socket speed\n",
        " a $uaid $size - audio aura size\n",
        " r $uaid - send redirect    \n",
        " m - Timer info             \n",
    };
    for (const char* line : lines)
        printPlain("%s", line);
    if (!extraCommands)
        return;
    for (const char* line : extraLines)
        printPlain("%s", line);
}

// The shutdown runs on the main thread, as the control panel's Stop does, so
// the panel and the Status View see the server stopped.
void shutDownServer() {
    // This only posts the request. The server is still running when the call returns, and it stops
    // once the main window handles WM_CONSOLE_QUIT.
    win::PostMessageA(server().mainWindow, WM_CONSOLE_QUIT, 0, 0);
}

// Every line starting with 'd' comes here. The four switch phrases match as prefixes, so text
// after them is ignored. Anything else is read as "d A B", so a line such as "debug xyz" fails the
// number parse and gets the usage text.
void runDebugCommand(std::string_view line) {
    if (startsWith(line, "debugcom on"))
        return setExtraCommands(true);
    if (startsWith(line, "debugcom off"))
        return setExtraCommands(false);
    if (startsWith(line, "debug on"))
        return setDebugOutput(true);
    if (startsWith(line, "debug off"))
        return setDebugOutput(false);
    LineScanner scan(line);
    scan.word();
    const std::optional<int> first = scan.number();
    // The second number is read only after the first parsed. Both numbers must be valid UAids, or
    // nothing is printed.
    const std::optional<int> second = first ? scan.number() : std::nullopt;
    if (!first || !second) {
        printPlain("d $ua1 $ua2\n");
        return;
    }
    if (inRange(*first, HighestUaid) && inRange(*second, HighestUaid))
        server().userAgentManager->printDistance(*first, *second);
}

void runUserAgentCommand(std::string_view line) {
    LineScanner scan(line);
    scan.word();
    const std::optional<int> uaid = scan.number();
    if (!uaid)
        return server().userAgentManager->printList();
    if (inRange(*uaid, HighestUaid))
        server().userAgentManager->printOne(*uaid);
}

// "q 5" and also "quit 5" force user agent 5 out. Only a line starting with "quit" and carrying no
// number stops the server. So a bare "q" does nothing, and "quit" with an out-of-range number
// neither quits anyone nor stops.
void runQuitCommand(std::string_view line) {
    LineScanner scan(line);
    scan.word();
    if (const std::optional<int> uaid = scan.number()) {
        if (inRange(*uaid, HighestUaid))
            server().userAgentManager->forceQuit(*uaid, ForceQuitByConsole);
        return;
    }
    if (startsWith(line, "quit"))
        shutDownServer();
}

// Lists the connections mapped to at least one user agent: index, queued bytes and queue entries,
// four to a row. The average divides by the connections listed, so three connections holding 10
// bytes in all show 3.3. With none listed, the division is skipped.
void printSendQueues() {
    int listed = 0;
    int total = 0;
    for (int con = 0; con < MaxConnections; ++con) {
        const Connection* record = server().connectionTable->record(con);
        if (!record || record->ref < 1)
            continue;
        const int bytes = msgQBytes(con);
        printPlain(" %3d: (%3d/%3d)", con, bytes, record->sendQueue.count);
        total += bytes;
        if (++listed % 4 == 0)
            printPlain("\n");
    }
    if (listed == 0) {
        printPlain("\n   No connection\n");
        return;
    }
    printPlain("\n   Total length : %3d \t Average length :  %3.1f\n", total,
               double(total) / listed);
}

// Only the UAid is range-checked; the size is passed on as typed, negative values included.
void runAuraCommand(std::string_view line) {
    LineScanner scan(line);
    scan.word();
    const std::optional<int> uaid = scan.number();
    const std::optional<int> size = uaid ? scan.number() : std::nullopt;
    if (!uaid || !size) {
        printPlain("a $id $size\n");
        return;
    }
    if (!inRange(*uaid, HighestUaid))
        return;
    uaSetAuraSize(*uaid, AuraAudio, *size);
    printPlain("Set aaura size of Client %d to %d\n", *uaid, *size);
}

void runOpenUrlCommand(std::string_view line) {
    LineScanner scan(line);
    scan.word();
    const std::optional<int> uaid = scan.number();
    // The URL is a single word, so it cannot contain blanks.
    const std::optional<std::string_view> url = uaid ? scan.word() : std::nullopt;
    if (!uaid || !url) {
        printPlain("n $uaid $url\n");
        return;
    }
    if (inRange(*uaid, HighestUaid))
        sendOpenUrl(*uaid, *url);
}

// The four bytes of the UAid as this machine stores them.
void sendEchoOfUaid(int uaid) {
    // The bytes go out in native order: on a little-endian machine, UAid 5 becomes 05 00 00 00.
    std::array<std::uint8_t, sizeof(std::int32_t)> bytes;
    const std::int32_t value = uaid;
    std::memcpy(bytes.data(), &value, bytes.size());
    sendEcho(uaid, 0, bytes);
}

void runPacketCommand(std::string_view line) {
    LineScanner scan(line);
    scan.word();
    const std::optional<std::string_view> name = scan.word();
    const std::optional<int> uaid = name ? scan.number() : std::nullopt;
    if (!name || !uaid) {
        printPlain("o $packname $uaid\n");
        return;
    }
    if (!inRange(*uaid, HighestUaid))
        return;
    // Packet names other than "echo" and "serverinfo" are accepted and do nothing.
    if (*name == "echo")
        sendEchoOfUaid(*uaid);
    else if (*name == "serverinfo")
        sendServerInfo(*uaid, 1, *uaid);
}

void runRedirectCommand(std::string_view line) {
    LineScanner scan(line);
    scan.word();
    const std::optional<int> uaid = scan.number();
    if (!uaid) {
        printPlain("r $uaid\n");
        return;
    }
    if (inRange(*uaid, HighestUaid))
        sendRedirect(*uaid);
}

void runConnectionCommand(std::string_view line) {
    LineScanner scan(line);
    scan.word();
    const std::optional<int> con = scan.number();
    if (!con)
        return server().connectionTable->printConnectionList();
    if (inRange(*con, HighestConnection))
        server().connectionTable->printConnectionInfo(*con);
}

// Extra commands; false when the letter is none of them.
bool runExtraCommand(std::string_view line) {
    // line[0] is safe here because runCommand returns on an empty line before dispatching.
    switch (line[0]) {
    case 'a':
        runAuraCommand(line);
        return true;
    case 'b':
        printSendQueues();
        return true;
    case 'c':
        server().connectionTable->closeIdleOpenings();
        return true;
    case 'f':
        flush_log();
        return true;
    case 'm':
        // The 'm', 't', 'u' and 'z' commands do nothing while the table they work on is absent.
        if (server().timerTable)
            listTimers(*server().timerTable);
        return true;
    case 'n':
        runOpenUrlCommand(line);
        return true;
    case 'o':
        runPacketCommand(line);
        return true;
    case 'r':
        runRedirectCommand(line);
        return true;
    case 's':
        runConnectionCommand(line);
        return true;
    case 't':
        if (server().traceStatistics)
            runTraceCommand(*server().traceStatistics, line);
        return true;
    case 'u':
        if (server().traceStatistics)
            runUserCommand(*server().traceStatistics, line);
        return true;
    case 'z':
        if (server().traceStatistics)
            runSocketSpeedCommand(*server().traceStatistics, line);
        return true;
    default:
        return false;
    }
}

void runCommand(std::string_view line) {
    // A line is dropped while either table is missing, though runConsoleCommand still writes the
    // prompt.
    if (line.empty() || !server().connectionTable || !server().userAgentManager)
        return;
    // "exit" must match the whole line. "exit " with a trailing blank falls into the letter switch
    // and is ignored.
    if (line == "exit")
        return server().connectionTable->closeConsoles();
    switch (line[0]) {
    case 'd':
        return runDebugCommand(line);
    case '?':
        return printHelp();
    case 'p':
        return runUserAgentCommand(line);
    case 'q':
        return runQuitCommand(line);
    case 'v':
        printVersionBanner();
        return printSettings();
    case 'w':
        return rename_log();
    default:
        if (extraCommands)
            runExtraCommand(line);
        return;
    }
}

// A line of up to 79 characters plus its newline fits the 80-byte budget. When an 80th character
// comes with no newline, what is held is dropped and skipping is set. Everything up to the next
// newline is then discarded, and the line after it starts clean.
void takeBytes(const std::uint8_t* bytes, int n) {
    LineBuffer& buffer = lineBuffer();
    for (int i = 0; i < n; ++i) {
        const char c = char(bytes[i]);
        if (c == '\n') {
            const bool complete = !buffer.skipping;
            buffer.skipping = false;
            if (complete) {
                // The string is moved out and then cleared, because a moved-from string is valid
                // but holds unspecified contents.
                std::string line = std::move(buffer.held);
                buffer.held.clear();
                // telnet ends its lines with CR LF: the CR is no part of the
                // command, or "exit" would never match.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                runConsoleCommand(line);
            }
            continue;
        }
        if (buffer.skipping)
            continue;
        // Trips when 79 characters are already held and another non-newline byte arrives.
        if (buffer.held.size() + 1 >= LineBufferSize) {
            printLogged("[W] admin command longer than %zu bytes dropped\n", LineBufferSize - 1);
            buffer.held.clear();
            buffer.skipping = true;
            continue;
        }
        buffer.held.push_back(c);
    }
}

} // namespace

void setExtraCommands(bool on) {
    extraCommands = on;
}

bool extraCommandsAreOn() {
    return extraCommands;
}

void runConsoleCommand(std::string_view line) {
    runCommand(line);
    // The prompt follows every line, empty and unknown ones included.
    printPlain("krs> ");
}

void consoleRead(int con) {
    std::array<std::uint8_t, LineBufferSize> bytes;
    const Connection* record =
        server().connectionTable ? server().connectionTable->record(con) : nullptr;
    // At most 80 bytes are taken per read event, and a missing record counts as a failed read.
    const int n = record ? readWaitingBytes(record->socket, bytes.data(), int(bytes.size())) : -1;
    if (n > 0)
        return takeBytes(bytes.data(), n);
    // A read event may find the bytes already taken by the read before it;
    // only an ended or failed connection ends the console.
    if (n == 0 || serverSettings.UIsock == 0)
        return;
    // This is reached only on a failed read while UIsock is not 0. Every console connection is
    // closed, not only con, and the failure is logged.
    server().connectionTable->closeConsoles();
    printLogged("[W] admin read error\n");
}
