/*
 * Runs the server's main window: it reads the command line, starts and stops the server, opens the
 * listening socket and routes socket messages. The main thread accepts connections and runs the
 * opening timer. Read, write and close events go to the worker thread under tablesMutex, and are
 * handled on the main thread when no worker takes them. The tables in ServerState are built at
 * Start and torn down at Stop. settleOpeningsAndRegister runs after accepts, after timer ticks and
 * after the worker re-registers sockets, so connections given a slot outside their own socket's
 * event still get registered.
 */
#include "orrin/frame.h"

#include "orrin/console_route.h"
#include "orrin/user_agents.h"
#include "output.h"
#include "platform/terminal_panel.h"
#include "platform/winsock.h"
#include "worker.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace orrin {

using namespace win;

// Reset by orrinMain, filled by readCommandLine, and read at Start for the port and the user
// count.
Settings settings;

ServerState::ServerState() = default;
ServerState::~ServerState() = default;

namespace {

using worker::ReadAndClose;

using State = GuardedState<ServerState>;

} // namespace

// The worker is built with this same mutex, so the main thread and the worker take turns on the
// server state.
StateMutex& tablesMutex() {
    return State::mutex();
}

ServerState& server() {
    return State::held("orrin");
}

void resetServerState() {
    State::reset("orrin");
}

HWND serverMainWindow() {
    std::lock_guard lock(tablesMutex());
    return server().mainWindow;
}

namespace {

// Events arrive as WM_SOCKET_EVENT at the main window. Each call replaces the socket's previous
// mask, and a mask of 0 cancels notification.
int registerSocket(SOCKET s, long mask) {
    return WSAAsyncSelect(s, server().mainWindow, WM_SOCKET_EVENT, mask);
}

// Only WriteWanted slots change. Each becomes WriteRegistered when its socket is re-registered
// with FD_WRITE added to its current mask, or WriteFailed when the socket is gone or the
// registration fails.
void armPendingWrites() {
    for (ConnectionSlot& slot : server().connections) {
        if (slot.writeArming != WriteWanted)
            continue;
        const bool armed = slot.socket != INVALID_SOCKET &&
                           registerSocket(slot.socket, slot.eventMask | FD_WRITE) == 0;
        slot.writeArming = armed ? WriteRegistered : WriteFailed;
    }
}

} // namespace

// Posts to the worker's queue first. If that post fails, for instance when there is no worker, the
// message goes to the main window, whose WM_REDISPATCH case handles it on the main thread.
void postRedispatch(int con) {
    PostThreadMessageA(server().workerThreadId, WM_REDISPATCH, WPARAM(con), 0) ||
        PostMessageA(server().mainWindow, WM_REDISPATCH, WPARAM(con), 0);
}

// Has the opening guard settle the openings, and registers the connections
// that got their slot or their user slot meanwhile, outside their own
// socket's event; then arms the writes that wait.
void settleOpeningsAndRegister() {
    settleOpenings();
    for (int con = 0; con < Connections; ++con) {
        ConnectionSlot& slot = server().connections[std::size_t(con)];
        // std::exchange clears the flag even when the socket has since closed, so each request is
        // acted on once.
        if (!std::exchange(slot.registerAgain, false) || slot.socket == INVALID_SOCKET)
            continue;
        long mask = slot.eventMask;
        // FD_WRITE is kept when already registered, because a new registration replaces the old
        // mask.
        if (slot.writeArming == WriteRegistered)
            mask |= FD_WRITE;
        registerSocket(slot.socket, mask);
        // A connection with Pending work may have no socket event coming, so a redispatch is
        // posted to carry the work on.
        if (slot.Pending)
            postRedispatch(con);
    }
    // Runs after the re-registrations above, so the write arming adds FD_WRITE to the mask they
    // just set.
    armPendingWrites();
}

namespace {

bool allDigits(const std::string& word) {
    if (word.empty())
        return false;
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A number of decimal digits that does not fit an int is as bad as a letter.
bool parseCount(const std::string& word, int* value) {
    // Nine digits at most keeps std::stoi within int range: "999999999" passes, while "2147483648"
    // and even "0000000005" (ten characters) are refused.
    if (!allDigits(word) || word.size() > 9)
        return false;
    *value = std::stoi(word);
    return true;
}

// Takes every pending connection (bounded), so that peers which connect and
// leave at once never leave the queue waiting for the next accept event.
void acceptOnMainThread(SOCKET s) {
    std::lock_guard lock(tablesMutex());
    if (!server().serverRunning || s != server().listeningSocket)
        return;
    // The bound stops a flood of connections from holding the lock through one event for ever.
    constexpr int MostPerEvent = 256;
    for (int i = 0; i < MostPerEvent; ++i) {
        const int con = acceptConnection(server().listeningSocket);
        // A failed accept re-enables the listener's event, as on WinSock: the
        // registration itself is cancelled until the opening timer renews it.
        if (con == AcceptFailed) {
            registerSocket(server().listeningSocket, 0);
            return;
        }
        // Only AcceptNothingWaiting ends the loop early. Every other result goes on to the next
        // pending connection.
        if (con == AcceptNothingWaiting)
            break;
    }
    // Registering again re-enables FD_ACCEPT, so connections still queued after 256 raise a new
    // event.
    registerSocket(server().listeningSocket, FD_ACCEPT);
    settleOpeningsAndRegister();
}

void openingTimerTick() {
    std::lock_guard lock(tablesMutex());
    // The timer can tick after the tables are gone. Without a connection table there is nothing to
    // settle.
    if (!server().serverRunning || !server().connectionTable)
        return;
    settleOpeningsAndRegister();
    // A listener cancelled after a failed accept gets FD_ACCEPT back once acceptBackOff allows it.
    if (server().acceptBackOff.resume())
        registerSocket(server().listeningSocket, FD_ACCEPT);
    flushSaid();
    flushOpeningLines();
}

void readEvent(int con) {
    // ObjNew and any other value go to openingRead.
    switch (server().connections[std::size_t(con)].objtype) {
    case ObjClient:
        clientRead(con);
        break;
    case ObjApplication:
        applicationRead(con);
        break;
    default:
        openingRead(con);
        break;
    }
}

void writeEvent(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    // The write event uses up the FD_WRITE registration, so arming returns to idle before the
    // queue is flushed. A failed flush disconnects.
    slot.eventMask = 0;
    slot.writeArming = WriteIdle;
    if (flushQueue(con) < 0)
        return disconnect(con);
    // While Pending is set, only FD_CLOSE is wanted, so no new reads arrive before the pending
    // work is dispatched.
    slot.eventMask = slot.Pending ? FD_CLOSE : ReadAndClose;
}

// The worker's routing reaches orrin's connections through this. Accepting
// is the main thread's, so a worker never sees FD_ACCEPT.
class OrrinConnections final : public worker::WorkerConnections {
  public:
    // True only between buildTables and tearDownTables.
    bool ready() const override { return server().connectionTable != nullptr; }
    int count() const override { return Connections; }
    int find(SOCKET s) const override { return findConnection(s); }
    SOCKET socketOf(int con) const override {
        return server().connections[std::size_t(con)].socket;
    }
    int& eventMask(int con) override { return server().connections[std::size_t(con)].eventMask; }
    bool writeRegistered(int con) const override {
        return server().connections[std::size_t(con)].writeArming == WriteRegistered;
    }
    int registerSocket(SOCKET s, long mask) override { return orrin::registerSocket(s, mask); }
    void accept(SOCKET) override {}
    void read(int con) override {
        // Lines said during the read count against this connection in the repeat limiter.
        ServingConnection serving(con);
        readEvent(con);
    }
    void write(int con, SOCKET) override {
        ServingConnection serving(con);
        writeEvent(con);
    }
    void close(int con) override {
        ServingConnection serving(con);
        disconnect(con);
    }
    bool pending(int con) const override {
        return server().connections[std::size_t(con)].Pending != 0;
    }
    void dispatchPending(int con) override {
        ServingConnection serving(con);
        redispatch(con);
    }
    bool readWanted(int con) const override { return orrin::readWanted(con); }
    void postRedispatch(int con) override { orrin::postRedispatch(con); }
    // Settles the openings, and arms FD_WRITE for every connection whose
    // queue has just become non-empty.
    void afterReregistering() override { settleOpeningsAndRegister(); }
};

OrrinConnections orrinConnections;
// The worker shares tablesMutex and the three message ids the main window uses.
worker::Worker socketWorker(orrinConnections, tablesMutex(),
                            {WM_SOCKET_EVENT, WM_REDISPATCH, WM_WORKER_EXIT});

DWORD workerMain(void*) {
    socketWorker.run(nullptr);
    return 0;
}

void makeLogFolder() {
    if (::mkdir("./log", 0777) != 0 && errno != EEXIST)
        say("LOG: ERR can't create directory.\n");
}

void buildTables() {
    makeLogFolder();
    // The table must exist before resetConnections empties its slots. The user agent manager takes
    // the admitted-user count from the command line.
    server().connectionTable = std::make_unique<ConnectionTable>();
    server().auraMatrix = std::make_unique<AuraMatrix>();
    server().userAgentManager = std::make_unique<UserAgentManager>(settings.maxUsers);
    resetConnections();
}

void tearDownTables() {
    // User agents are removed before the sockets close, and the objects are freed after.
    if (server().userAgentManager)
        server().userAgentManager->removeAll();
    closeAllConnections();
    server().userAgentManager.reset();
    server().auraMatrix.reset();
    server().connectionTable.reset();
}

// -1: socket or listen failed; -2: the port is taken.
SOCKET openListener(int port) {
    const SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        say("Socket errno code:  %d \n", errno);
        say("%s in %s at %d\n", "Call of socket failed", "SOCKETS", 165);
        return -1;
    }
    // l_onoff 1 with l_linger 0 makes a close abortive (a reset) rather than graceful. A failure
    // is only reported.
    const linger abortive{1, 0};
    if (win::setsockopt(s, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) != 0)
        say("setsockopt LINGER failed.\n");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(port));
    // The range is checked before bind, so a port out of range reports as taken (-2). Port 0 lets
    // the system choose, and listeningPort reads the choice back.
    if (port < 0 || port > 65535 ||
        win::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return -2;
    }
    if (win::listen(s, SystemMaxBacklog) != 0) {
        say("Listen errno code:  %d for socket %s\n", errno, "listener");
        say("%s in %s at %d\n", "Call of listen failed", "SOCKETS", 201);
        closesocket(s);
        return -1;
    }
    return s;
}

DWORD workerThread() {
    std::lock_guard lock(tablesMutex());
    return server().workerThreadId;
}

bool running() {
    std::lock_guard lock(tablesMutex());
    return server().serverRunning;
}

void pressStart() {
    if (running())
        return;
    // Start asks for confirmation. Cancelling leaves the server stopped.
    const std::string question = "Is that OK with port " + std::to_string(settings.port) + " ? ";
    if (MessageBoxA(serverMainWindow(), question.c_str(), "Server Start",
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    startServer();
}

void pressStop() {
    if (!running())
        return;
    if (MessageBoxA(serverMainWindow(),
                    "All users will be disconnected\nfrom the server.\nAre you sure to STOP the "
                    "server?\n",
                    "Server Stop", MB_OKCANCEL) != IDOK)
        return;
    stopServer();
}

void runCommand(WPARAM command) {
    // The low word of a WM_COMMAND wParam holds the command id.
    switch (command & 0xFFFF) {
    case CommandStart:
        pressStart();
        break;
    case CommandStop:
        pressStop();
        break;
    case CommandAbout:
        MessageBoxA(serverMainWindow(),
                    "       \nEarlier multi-user world server; rights reserved.",
                    "About Tirrel Revuza for PC", MB_OK);
        break;
    case CommandExit:
        // Exit stops first, with confirmation. If the operator cancels, the server keeps running
        // and the window stays open.
        pressStop();
        if (!running())
            PostMessageA(serverMainWindow(), WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Our own: Start at launch, ending the program when it fails.
constexpr UINT WM_START_AT_LAUNCH = WM_USER + 400;
// launchFailed makes orrinMain return 1. everStarted keeps the end of terminal input from closing
// a server that has started.
bool launchFailed = false;
bool everStarted = false;

LRESULT mainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        std::lock_guard lock(tablesMutex());
        server().mainWindow = window;
        return 0;
    }
    case WM_DESTROY:
        // The server stops before the worker is told to exit. PostQuitMessage then ends the
        // message loop, after which orrinMain waits for the worker thread.
        stopServer();
        if (const DWORD worker = workerThread(); worker != 0)
            PostThreadMessageA(worker, WM_WORKER_EXIT, 0, 0);
        PostQuitMessage(0);
        return 0;
    case WM_COMMAND:
        runCommand(wParam);
        return 0;
    case WM_TIMER:
        if (wParam == OpeningTimerId)
            openingTimerTick();
        return 0;
    case WM_START_AT_LAUNCH:
        // A failed Start at launch closes the window, and the program ends with code 1.
        if (startServer() != 0) {
            launchFailed = true;
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        std::fprintf(stderr, "orrin: listening on port %d\n", listeningPort());
        everStarted = true;
        return 0;
    case WM_INPUT_LINE: {
        std::string line;
        // Terminal lines are drained and discarded.
        while (takeTerminalLine(line)) {
        }
        // Nothing else can start the server: idling would be for ever.
        if (wParam == TerminalInputEnded && !everStarted)
            PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    case WM_SOCKET_EVENT: {
        const unsigned event = WSAGETSELECTEVENT(lParam);
        // Errored events are dropped, except FD_CLOSE, which still closes the connection.
        if (WSAGETSELECTERROR(lParam) != 0 && event != unsigned(FD_CLOSE))
            return 0;
        if (event == unsigned(FD_ACCEPT)) {
            acceptOnMainThread(SOCKET(wParam));
            return 0;
        }
        if (event != unsigned(FD_READ) && event != unsigned(FD_WRITE) &&
            event != unsigned(FD_CLOSE))
            return 0;
        const MSG taken{window, message, wParam, lParam};
        {
            // A socket is closed under this lock, which purges its events,
            // also the one this thread may hold: the number may be a newer
            // connection's once this thread has accepted. Passed on under the
            // lock, the event is purged from the worker's queue, or known as
            // purged once the worker has taken it.
            std::lock_guard lock(tablesMutex());
            if (MessagePurged(taken))
                return 0;
            // Once the worker has taken the event, the main thread is done. With no worker, or
            // when the post fails, the event is handled below on this thread, outside this lock.
            if (const DWORD worker = server().workerThreadId;
                worker != 0 && PostThreadMessageA(worker, message, wParam, lParam))
                return 0;
        }
        socketWorker.handle(taken);
        return 0;
    }
    case WM_REDISPATCH:
        socketWorker.handle(MSG{window, message, wParam, lParam});
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

// A connection number out of range is ignored. The arming itself happens later in
// armPendingWrites.
void requestWriteRegistration(int con) {
    if (con >= 0 && con < Connections)
        server().connections[std::size_t(con)].writeArming = WriteWanted;
}

namespace {

constexpr const char* Usage = "Usage : orrin -bg -p $port -maxuser $user [--start]\n";
constexpr int HighestPort = 65535;

// A port the operator asked for and cannot have ends the program: serving on
// the default port instead would leave the users of the asked-for one
// knocking at a closed door.
CommandLine refusePort(const char* reason, const std::string& word) {
    sayEvenQuiet("[E] %s%s: a port is 0 (any free port) to %d.\n%s", reason,
                 word.empty() ? "" : (" '" + printable(word) + "'").c_str(), HighestPort, Usage);
    return CommandLine::Refuse;
}

} // namespace

CommandLine readCommandLine(int argc, char** argv, bool* startAtLaunch) {
    // Words past the ninth are ignored without a warning.
    const int words = std::min(argc, 10); // the program name and at most 9 words
    for (int i = 1; i < words; ++i) {
        const std::string word = argv[i];
        if (word == "-bg") {
            setConsoleOutput(false);
        } else if (word == "-p") {
            // A missing or bad port refuses the command line, and orrinMain then returns 2.
            if (i + 1 >= words)
                return refusePort("-p needs a port number", "");
            int port = 0;
            const std::string number = argv[++i];
            if (!parseCount(number, &port) || port > HighestPort)
                return refusePort("illegal port number", number);
            settings.port = port;
        } else if (word == "-maxuser") {
            if (i + 1 >= words) {
                sayAlways("[W] -maxuser need max user number. option ignored.\n");
                // With no number after -maxuser, parsing stops here, so any later words are not
                // read.
                return CommandLine::Serve;
            }
            const std::string number = argv[++i];
            int users = 0;
            // "-5" warns and sets the maximum, 12, then goes on. "-x" is not all digits, so it
            // falls through to the illegal-number case below.
            if (!number.empty() && number[0] == '-' && allDigits(number.substr(1))) {
                sayAlways("[W] number must be positive. option ignored.\n");
                settings.maxUsers = UserSlots;
                continue;
            }
            // "99999999999" has digits enough to fail parseCount, so it gets the maximum, 12.
            if (!parseCount(number, &users)) {
                // Digits too many for an int are too large all the same.
                if (allDigits(number)) {
                    sayAlways("[W] too large number. maximum is used\n");
                    settings.maxUsers = UserSlots;
                    continue;
                }
                sayAlways("[W] illeagal user number. default is used.\n");
                // Parsing stops here: later words such as --start are not read, and the earlier
                // user count stays.
                return CommandLine::Serve;
            }
            // "20" becomes 12. "0" is accepted as zero users.
            if (users > UserSlots) {
                sayAlways("[W] too large number. maximum is used\n");
                users = UserSlots;
            }
            settings.maxUsers = users;
        } else if (word == "-h" || word == "--help") {
            std::fputs(Usage, stdout);
            std::fputs("  -bg           no messages on standard error\n"
                       "  -p PORT       the port, 0 to 65535 (default 5126; 0: any free port)\n"
                       "  -maxuser N    users admitted, at most 12 (default 12)\n"
                       "  --start       start serving at once; without it orrin waits, and\n"
                       "                ends when its standard input ends\n"
                       "  -h, --help    this text;  --version  the version\n",
                       stdout);
            // End, like Refuse, makes orrinMain destroy the window without serving.
            return CommandLine::End;
        } else if (word == "--version") {
            std::puts("orrin 1.0 (earlier build of brennock)");
            return CommandLine::End;
        } else if (word == "--start") {
            *startAtLaunch = true;
        } else {
            sayAlways("[W] unknown argument %s\n", word.c_str());
        }
    }
    return CommandLine::Serve;
}

int startServer() {
    std::lock_guard lock(tablesMutex());
    if (server().serverRunning)
        return 0;
    buildTables();
    const SOCKET s = openListener(settings.port);
    // -1 means socket or listen failed, and -2 means the port is taken or out of range. Either way
    // the tables built above are torn down again.
    if (s < 0) {
        MessageBoxA(server().mainWindow,
                    s == -1 ? "Liesten Socket Failed." : "This Port is already used.",
                    "Server Start", MB_OK | MB_ICONERROR);
        tearDownTables();
        return -1;
    }
    server().listeningSocket = s;
    server().serverRunning = true;
    // A back-off left over from an earlier run is cleared.
    server().acceptBackOff = {};
    SetTimer(server().mainWindow, OpeningTimerId, OpeningTimerMilliseconds, nullptr);
    if (registerSocket(server().listeningSocket, FD_ACCEPT) != 0) {
        tearDownTables();
        closesocket(server().listeningSocket);
        server().listeningSocket = INVALID_SOCKET;
    }
    return 0;
}

void stopServer() {
    std::lock_guard lock(tablesMutex());
    if (!server().serverRunning)
        return;
    KillTimer(server().mainWindow, OpeningTimerId);
    // Opening lines are flushed before teardown. The limiter's summaries are flushed after it, so
    // lines said while closing are counted in.
    flushOpeningLines(true);
    tearDownTables();
    flushSaid(true);
    if (server().listeningSocket != INVALID_SOCKET)
        closesocket(server().listeningSocket);
    server().listeningSocket = INVALID_SOCKET;
    server().serverRunning = false;
}

int listeningPort() {
    std::lock_guard lock(tablesMutex());
    // Returns 0 when not listening or when getsockname fails. Otherwise it returns the bound port,
    // which with -p 0 is the one the system chose.
    if (server().listeningSocket == INVALID_SOCKET)
        return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (win::getsockname(server().listeningSocket, reinterpret_cast<sockaddr*>(&address),
                         &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

int orrinMain(int argc, char** argv) {
    // Process-wide state is reset, so orrinMain can run again in the same process.
    settings = Settings{};
    setConsoleOutput(true);
    launchFailed = false;
    everStarted = false;
    {
        std::lock_guard lock(tablesMutex());
        server().serverRunning = false;
        server().listeningSocket = INVALID_SOCKET;
    }
    // mainWindow is stored by the WM_CREATE case, and serverMainWindow below reads it back.
    if (!CreateWindowA("Tirrel Revuza for PC", mainWindowProcedure))
        return 0;
    WSADATA data;
    // Asks for WinSock version 1.1.
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return 0;
    const HWND window = serverMainWindow();
    postOnTerminateSignal(window, WM_CLOSE);
    // The worker id is stored under the lock. A worker id of 0 means socket events are handled on
    // the main thread.
    const DWORD worker = CreateThread(workerMain, nullptr);
    {
        std::lock_guard lock(tablesMutex());
        server().workerThreadId = worker;
    }
    bool startAtLaunch = false;
    const CommandLine line = readCommandLine(argc, argv, &startAtLaunch);
    // Any result but Serve destroys the window. WM_DESTROY then posts the quit that ends the loop
    // below.
    const bool runs = line == CommandLine::Serve;
    if (!runs) {
        DestroyWindow(window);
    } else if (startAtLaunch) {
        PostMessageA(window, WM_START_AT_LAUNCH, 0, 0);
    }
    // Opened after the Start, so that the end of an empty input comes after it.
    if (runs)
        openTerminalPanel(window, WM_INPUT_LINE);
    MSG message;
    while (GetMessageA(&message))
        DispatchMessageA(&message);
    closeTerminalPanel();
    // The worker leaves its loop on the WM_WORKER_EXIT posted at WM_DESTROY.
    if (worker != 0)
        WaitForThread(worker);
    {
        std::lock_guard lock(tablesMutex());
        server().workerThreadId = 0;
    }
    WSACleanup();
    // Exit codes: 2 for a refused command line, 1 for a failed Start at launch, otherwise the quit
    // code (0 from PostQuitMessage(0)).
    if (line == CommandLine::Refuse)
        return 2;
    return launchFailed ? 1 : int(message.wParam);
}

} // namespace orrin
