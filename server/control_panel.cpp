/*
 * Runs the server's control panel from a terminal. Each typed line reaches panelProcedure as a
 * WM_PANEL_LINE message. runPanelLine either hands the line to the ok/cancel question left by ask,
 * or looks its first word up in Commands. It refuses the command when the server's running state
 * does not fit its When, and otherwise runs it. The module-wide PanelState holds the window, the
 * port choice, the UAids last given to each dialog, the waiting question and the input-ended
 * flags. Inspection commands run under tablesMutex with a TerminalEcho, and the Status View is
 * repainted on WM_STATUS_REFRESH.
 */
#include "control_panel.h"

#include "codec.h"
#include "config.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "platform/terminal_panel.h"
#include "user_agent_manager.h"

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>

using namespace win;

namespace {

// The terminal panel posts this message. wParam is TerminalLinesWaiting when a line can be taken,
// or TerminalInputEnded when input is over.
constexpr UINT WM_PANEL_LINE = WM_USER + 401;
constexpr int DefaultDialogPort = 5126;
// Both ends of the range are accepted: 5000 and 9999 are taken, 4999 and 10000 are not.
constexpr int LowestDialogPort = 5000;
constexpr int HighestDialogPort = 9999;
constexpr std::size_t LongestConfigName = 255;

const char* const StopQuestion =
    "All users will be disconnected\nfrom Revuza.\nAre you sure to STOP Revuza?\n";

enum DialogNumber { DistanceFirst, DistanceSecond, Information, ForceQuit };

struct PanelState {
    HWND window = nullptr;
    bool portFromConfiguration = true;
    int dialogPort = DefaultDialogPort;
    bool statusOpen = false;
    // Indexed by DialogNumber, this holds the UAids last typed for each dialog. They start at 0
    // and are reused when a command is typed bare.
    std::array<int, 4> dialogNumbers{};
    // ask sets this and answer clears it. While it is set, the next typed line is taken as the
    // answer, not as a command.
    std::function<void(bool)> question; // waits for the next line
    bool inputEnded = false;
    bool everStarted = false;
    bool waitsForStart = false; // launched without --start
};

PanelState state;
// True while a WM_STATUS_REFRESH is posted and not yet handled, so requests made in between
// collapse into one message.
std::atomic<bool> refreshPosted{false};

void say(const std::string& line) {
    writeTerminalLine(line);
}

std::string format(const char* pattern, int value) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A message box with OK and Cancel: its text as lines, answered by the next
// line typed ("ok" or "y"); anything else, or no terminal, is Cancel.
void ask(const std::string& caption, const std::string& text, std::function<void(bool)> then) {
    // With no input left, the callback runs at once with false, before ask returns.
    if (state.inputEnded)
        return then(false);
    std::string shown = text;
    while (!shown.empty() && shown.back() == '\n')
        shown.pop_back();
    say(caption + ": " + shown + " [ok/cancel]");
    // There is a single slot, so a second ask before the first is answered replaces the first
    // callback, which never runs.
    state.question = std::move(then);
}

// Only blanks are trimmed, not tabs, and the answer must equal a listed spelling exactly. " y " is
// a yes; "okay" and "yES" are not.
bool isYes(std::string_view answer) {
    while (!answer.empty() && answer.back() == ' ')
        answer.remove_suffix(1);
    while (!answer.empty() && answer.front() == ' ')
        answer.remove_prefix(1);
    for (std::string_view yes : {"ok", "OK", "Ok", "y", "Y", "yes", "Yes", "YES"})
        if (answer == yes)
            return true;
    return false;
}

void answer(bool ok) {
    // The callback is taken out and the slot cleared before it runs. A callback that calls ask
    // therefore keeps its new question instead of having it wiped afterwards.
    std::function<void(bool)> then = std::move(state.question);
    state.question = nullptr;
    then(ok);
}

// ---- Status View -------------------------------------------------------------

void paintStatusView() {
    for (const std::string& line : statusViewLines())
        say(line);
}

// After the panel's own commands the view is repainted at once, before the
// next command's lines.
void refreshNow() {
    if (state.statusOpen)
        paintStatusView();
}

void postStatusRefresh() {
    // exchange returns the previous flag, so only the first request since the last handled refresh
    // posts a message.
    if (state.window && !refreshPosted.exchange(true))
        PostMessageA(state.window, WM_STATUS_REFRESH, 0, 0);
}

// ---- Plain output on the terminal --------------------------------------------

// The inspection commands write on the plain route, which only reaches a
// connected administrator console; while one runs from the panel its lines
// reach the terminal as well.
void echoToTerminal(int socket, std::string_view text) {
    // The text always goes to the terminal. With a console socket above 0, it is also sent without
    // blocking and without SIGPIPE. The loop goes on over partial sends and gives up at the first
    // send that moves nothing or fails.
    writeTerminalText(text);
    while (socket > 0 && !text.empty()) {
        const ssize_t sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent <= 0)
            return;
        text.remove_prefix(std::size_t(sent));
    }
}

class TerminalEcho {
  public:
    // While this object lives, echoToTerminal is the console writer. A UIsock of 0 is set to -1
    // meanwhile, and is put back to 0 only if it is still -1 at the end.
    TerminalEcho() : console_(serverSettings.UIsock) {
        if (console_ == 0)
            serverSettings.UIsock = -1;
        setConsoleWriter(echoToTerminal);
    }
    ~TerminalEcho() {
        setConsoleWriter(nullptr);
        if (console_ == 0 && serverSettings.UIsock == -1)
            serverSettings.UIsock = 0;
    }
    TerminalEcho(const TerminalEcho&) = delete;
    TerminalEcho& operator=(const TerminalEcho&) = delete;

  private:
    int console_;
};

template <typename Inspect> void inspect(Inspect inspection) {
    // The lock is held for the inspection and the write arming. The echo is destroyed before the
    // lock is released, so armPendingWrites still runs with the echo installed.
    std::lock_guard lock(tablesMutex());
    if (!server().userAgentManager || !server().connectionTable)
        return;
    TerminalEcho echo;
    inspection();
    // Whatever the command queued leaves at the next write event.
    armPendingWrites();
}

// ---- Commands ----------------------------------------------------------------

using Words = std::vector<std::string>;

// The whole word must be an int. "12x", "+5" and values beyond int are rejected, since from_chars
// takes no leading '+'.
std::optional<int> number(const std::string& word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// The numbers of a dialog: typed ones, or the dialog's last values.
bool dialogNumbers(const Words& words, std::initializer_list<DialogNumber> slots) {
    if (words.size() == 1)
        return true;
    if (words.size() != slots.size() + 1) {
        say("Please type " + std::to_string(slots.size()) + " UAid" +
            (slots.size() > 1 ? "s." : "."));
        return false;
    }
    std::size_t i = 1;
    for (DialogNumber slot : slots) {
        const std::optional<int> value = number(words[i++]);
        if (!value) {
            say("Please type a UAid number.");
            return false;
        }
        state.dialogNumbers[slot] = *value;
    }
    return true;
}

void start(const Words&) {
    // The question names the port the configuration file is about to give;
    // a file that cannot be read gets Start's own error box instead.
    if (readConfigFile(serverSettings.ConfigFile) != 0) {
        startServer();
        return;
    }
    // The port named in the question comes from controlPanelPort, after the configuration file was
    // just read.
    const int port = controlPanelPort();
    ask("Revuza Start", format("Is that OK with port %d ? ", port), [](bool ok) {
        if (!ok)
            return;
        startServer();
        refreshNow();
    });
}

void stop(const Words&) {
    ask("Revuza Stop", StopQuestion, [](bool ok) {
        if (!ok)
            return;
        stopServer();
        refreshNow();
    });
}

void port(const Words& words) {
    if (words.size() == 1) {
        say(state.portFromConfiguration
                ? "Port: Use the Configuration File (port config, or port NUMBER)"
                : format("Port: Use this Port %4d (port config, or port NUMBER)",
                         state.dialogPort));
        return;
    }
    if (words[1] == "config") {
        state.portFromConfiguration = true;
        refreshNow();
        return;
    }
    const std::optional<int> value = number(words[1]);
    if (!value || *value < LowestDialogPort || *value > HighestDialogPort) {
        say("Port : Please use greater than 5000.");
        return;
    }
    state.portFromConfiguration = false;
    state.dialogPort = *value;
    refreshNow();
}

void config(const Words& words, std::string_view rest) {
    if (words.size() == 1) {
        say("Config: " + serverSettings.ConfigFile);
        return;
    }
    // The rest of the line is stored verbatim, so names with blanks survive. Nothing checks that
    // the file exists; start reads it next time.
    if (rest.size() > LongestConfigName) {
        say("Config: a file name has at most 255 characters.");
        return;
    }
    serverSettings.ConfigFile = std::string(rest);
}

void status(const Words&) {
    // Opening the view paints it once. Later repaints come through WM_STATUS_REFRESH or
    // refreshNow.
    state.statusOpen = !state.statusOpen;
    if (state.statusOpen)
        paintStatusView();
}

void distance(const Words& words) {
    if (!dialogNumbers(words, {DistanceFirst, DistanceSecond}))
        return;
    inspect([] {
        server().userAgentManager->printDistance(state.dialogNumbers[DistanceFirst],
                                                 state.dialogNumbers[DistanceSecond]);
    });
}

void information(const Words& words) {
    if (!dialogNumbers(words, {Information}))
        return;
    inspect([] { server().userAgentManager->printOne(state.dialogNumbers[Information]); });
}

void users(const Words&) {
    inspect([] { server().userAgentManager->printList(); });
}

void forceQuit(const Words& words) {
    if (!dialogNumbers(words, {ForceQuit}))
        return;
    inspect(
        [] { server().userAgentManager->forceQuit(state.dialogNumbers[ForceQuit], QuitForced); });
}

void connections(const Words&) {
    inspect([] { server().connectionTable->printConnectionList(); });
}

void about(const Words&) {
    say("About Lumora Revuza for PC:    ");
    say("Multi-user world server, version 1.0 (0.4.11)");
}

void exitProgram(const Words&) {
    // With the server stopped, the program closes without a question.
    if (!serverIsRunning()) {
        PostMessageA(serverMainWindow(), WM_CLOSE, 0, 0);
        return;
    }
    ask("Revuza Stop", StopQuestion, [](bool ok) {
        if (ok)
            PostMessageA(serverMainWindow(), WM_CLOSE, 0, 0);
    });
}

// help is declared ahead because it walks Commands, and Commands lists help.
void help(const Words&);

enum class When { Always, Running, Stopped };

struct Command {
    const char* name;
    const char* arguments;
    When when;
    void (*run)(const Words&);
    const char* meaning;
};

// Lookup and the help listing both follow this order. Names match case-sensitively, and only as
// the whole first word. config has no run function, so runPanelLine calls it with the untouched
// text after the word.
const Command Commands[] = {
    {"start", "", When::Stopped, start, "start the server"},
    {"stop", "", When::Running, stop, "stop the server, disconnecting every user"},
    {"port", "[config | NUMBER]", When::Stopped, port,
     "the port: the configuration file's, or this one (5000-9999)"},
    {"config", "[FILE]", When::Stopped, nullptr, "the configuration file"},
    {"status", "", When::Always, status, "open or close the Status View"},
    {"distance", "[UAID UAID]", When::Running, distance, "the distance of two user agents"},
    {"ua", "[UAID]", When::Running, information, "one user agent"},
    {"users", "", When::Running, users, "the user-agent list"},
    {"forcequit", "[UAID]", When::Running, forceQuit, "force a user agent out"},
    {"connections", "", When::Running, connections, "the connection list"},
    {"about", "", When::Always, about, "about this server"},
    {"exit", "", When::Always, exitProgram, "stop the server and end the program"},
    {"help", "", When::Always, help, "this list"},
};

void help(const Words&) {
    for (const Command& command : Commands) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-12s %-18s %s", command.name, command.arguments,
                      command.meaning);
        say(line);
    }
}

Words split(std::string_view line) {
    Words words;
    std::istringstream stream{std::string(line)};
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The text after the command word, as typed (a file name may hold blanks).
std::string_view restOf(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t gap = line.find_first_of(" \t", start);
    if (gap == std::string_view::npos)
        return {};
    line.remove_prefix(line.find_first_not_of(" \t", gap));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

bool available(const Command& command) {
    if (command.when == When::Running && !serverIsRunning()) {
        say(std::string(command.name) + ": Revuza is not running.");
        return false;
    }
    if (command.when == When::Stopped && serverIsRunning()) {
        say(std::string(command.name) + ": not while Revuza is running.");
        return false;
    }
    return true;
}

LRESULT panelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PANEL_LINE: {
        // One line per message, so that what a command posts (a Status View
        // refresh) comes before the next command's output.
        std::string line;
        // At most one line is taken per message, and only when wParam says a line waits.
        if (wParam == TerminalLinesWaiting && takeTerminalLine(line))
            runPanelLine(line);
        state.everStarted = state.everStarted || serverIsRunning();
        // Once input ends, a waiting question is answered Cancel. A panel launched to wait for
        // start that never saw the server run then closes the program.
        if (wParam == TerminalInputEnded) {
            state.inputEnded = true;
            if (state.question)
                answer(false);
            // Nothing could start the server any more: idling would be for ever.
            if (state.waitsForStart && !serverIsRunning() && !state.everStarted)
                PostMessageA(serverMainWindow(), WM_CLOSE, 0, 0);
        }
        return 0;
    }
    case WM_STATUS_REFRESH:
        // The flag is cleared before painting, so a request made during the paint posts a fresh
        // message.
        refreshPosted = false;
        if (state.statusOpen)
            paintStatusView();
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

void runPanelLine(std::string_view line) {
    // While a question waits, the whole line is its answer, even if it reads like a command.
    if (state.question)
        return answer(isYes(line));
    const Words words = split(line);
    if (words.empty())
        return;
    for (const Command& command : Commands) {
        if (words[0] != command.name)
            continue;
        if (!available(command))
            return;
        if (command.run)
            command.run(words);
        else
            config(words, restOf(line));
        return;
    }
    say("Unknown command '" + words[0] + "'; type help for the commands.");
}

bool panelCanRestartServer() {
    return state.waitsForStart && !state.inputEnded;
}

void sayServerQuitByConsole() {
    say("Revuza was shut down by the console's quit: type start to start it again.");
    refreshNow();
}

int controlPanelPort() {
    // The dialog port counts only after "port NUMBER"; otherwise the configuration's ServerPort is
    // used.
    return state.portFromConfiguration ? serverSettings.ServerPort : state.dialogPort;
}

// Built under tablesMutex, the view is a header with the running state and port, then one line per
// existing user agent. Each line is its printable name cut to 15 characters in a 16-wide column,
// then its creation time. "No User" is added when only the header is there.
std::vector<std::string> statusViewLines() {
    std::vector<std::string> lines;
    std::lock_guard lock(tablesMutex());
    lines.push_back(format(server().serverRunning ? "Running        Port :: %4d "
                                                  : "Not Running    Port :: %4d ",
                           controlPanelPort()));
    for (int uaid = 0; server().userAgentManager && uaid < MaxUserSlots; ++uaid) {
        const UserAgent* ua = server().userAgentManager->find(uaid);
        if (!ua)
            continue;
        char created[64] = "";
        ctime_r(&ua->start_time, created);
        std::string when(created);
        // ctime_r ends its text with a newline, which is cut off here, and the result is capped at
        // 63 characters.
        when = when.substr(0, when.find('\n')).substr(0, 63);
        char line[128];
        std::snprintf(line, sizeof line, "%-16.15s%s", printableOnConsole(ua->name).c_str(),
                      when.c_str());
        lines.push_back(line);
    }
    if (lines.size() == 1)
        lines.push_back("No User");
    return lines;
}

void openControlPanel() {
    // Every panel setting is reset, the port choice and remembered UAids included, before the
    // window and terminal are set up.
    state = PanelState{};
    refreshPosted = false;
    state.window = CreateWindowA("Revuza control panel", panelProcedure);
    setStatusRefresh(postStatusRefresh);
    openTerminalPanel(state.window, WM_PANEL_LINE);
}

void greetOnTerminal() {
    state.waitsForStart = true;
    say("Revuza is ready and not running: type start to start it, help for every command.");
}

void closeControlPanel() {
    // The terminal is closed first and the refresh hook removed. A waiting question is dropped
    // without its callback running.
    closeTerminalPanel();
    setStatusRefresh(nullptr);
    state.question = nullptr;
    if (state.window)
        DestroyWindow(state.window);
    state.window = nullptr;
}
