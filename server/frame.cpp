/*
 * Runs the server program: it reads the command line, creates the main window, the terminal
 * control panel and a worker thread that owns the window socket events are posted to. It then runs
 * the main message loop until quit. All shared state lives in ServerState behind tablesMutex().
 * The main thread handles timers, Start/Stop, console quit and log reopening. Socket reads,
 * writes, accepts and closes go through socketWorker, or through the main window when there is no
 * worker thread. Handlers only mark connections WriteWanted. armPendingWrites later drains their
 * send queues and registers FD_WRITE for what the socket will not take. Start builds the tables,
 * opens the listener and starts the clock and opening timers. Stop and window destruction undo
 * them.
 */
#include "frame.h"

#include "config.h"
#include "connection.h"
#include "console.h"
#include "control_panel.h"
#include "output.h"
#include "statistics.h"
#include "user_agent.h"
#include "user_agent_manager.h"
#include "worker.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>

using namespace win;

ServerState::ServerState() = default;
ServerState::~ServerState() = default;

namespace {

using worker::ReadAndClose;
// Set only when Start at launch fails. It makes brennockMain return 1 whatever the quit code, and
// resetFrame clears it.
bool exitStatusFailure = false;

using State = GuardedState<ServerState>;

} // namespace

// The one mutex that guards ServerState and the tables it owns. The lock-taking helpers below take
// it themselves, so the other functions here assume their caller holds it.
StateMutex& tablesMutex() {
    return State::mutex();
}

ServerState& server() {
    return State::held("brennock");
}

void resetServerState() {
    State::reset("brennock");
}

win::HWND serverMainWindow() {
    std::lock_guard lock(tablesMutex());
    return server().mainWindow;
}

bool serverIsRunning() {
    std::lock_guard lock(tablesMutex());
    return server().serverRunning;
}

namespace {

void writeFailed(int con, SOCKET s);

// Assumes the connection table exists and that con names one of its records: the pointer is
// dereferenced unchecked.
Connection& recordOf(int con) {
    return *server().connectionTable->record(con);
}

// Sends the queued slots while the socket takes them; what it will not take
// waits for FD_WRITE. A failure in the middle of a handler only marks the
// connection (the handler may be walking a list of users that a disconnect
// would change); its next write fails and the close event ends it.
void sendQueued(int con, SOCKET s, bool inHandler = false) {
    Connection& record = recordOf(con);
    switch (drainSendQueue(record.sendQueue, s)) {
    case DrainResult::Empty:
        record.writeArming = WriteIdle;
        return;
    // The queue still holds data: registering eventMask plus FD_WRITE makes the socket report when
    // it can take more. If that registration fails, the record is marked WriteFailed rather than
    // left waiting.
    case DrainResult::WouldBlock: {
        const bool armed = WSAAsyncSelect(s, server().socketWindow, WM_SOCKET_EVENT,
                                          record.eventMask | FD_WRITE) == 0;
        record.writeArming = armed ? WriteRegistered : WriteFailed;
        return;
    }
    case DrainResult::Failed:
        if (inHandler)
            record.writeArming = WriteFailed;
        else
            writeFailed(con, s);
        return;
    }
}

} // namespace

// Drains at once, from inside a handler, only a connection already marked WriteWanted that still
// has a socket. Because inHandler is true, a failure only marks the record and never disconnects
// here.
void sendQueuedNow(int con) {
    Connection* record = server().connectionTable ? server().connectionTable->record(con) : nullptr;
    if (record && record->socket != INVALID_SOCKET && record->writeArming == WriteWanted)
        sendQueued(con, record->socket, true);
}

void armPendingWrites() {
    if (!server().connectionTable)
        return;
    // A failed write removes a user, which queues news of it for others: go
    // round again while that happens (each round closes a connection).
    for (int round = 0; round <= MaxConnections; ++round) {
        // Each record drained in a round leaves WriteWanted (Idle, Registered or Failed), so only
        // records newly marked by a disconnect count as wanted in the next round. A round with
        // none ends the loop.
        bool wanted = false;
        for (int con = 0; con < MaxConnections; ++con) {
            Connection& record = recordOf(con);
            if (record.writeArming != WriteWanted)
                continue;
            wanted = true;
            // A record without a socket cannot be drained. Marking it WriteFailed stops it from
            // being counted again in every round.
            if (record.socket == INVALID_SOCKET)
                record.writeArming = WriteFailed;
            else
                sendQueued(con, record.socket);
        }
        if (!wanted)
            return;
    }
}

// Only marks the record. The send itself happens later, in armPendingWrites or sendQueuedNow. It
// does nothing when there is no connection table.
void requestWriteRegistration(int con) {
    Connection* record = server().connectionTable ? server().connectionTable->record(con) : nullptr;
    if (record)
        record->writeArming = WriteWanted;
}

// Falls back to the main window when no worker thread id is set or the post fails. The main window
// then handles WM_REDISPATCH itself through handleOnMainThread.
void postToWorker(UINT message, WPARAM wParam, LPARAM lParam) {
    if (server().workerThreadId != 0 &&
        PostThreadMessageA(server().workerThreadId, message, wParam, lParam))
        return;
    PostMessageA(server().mainWindow, message, wParam, lParam);
}

namespace {

// Posts to the worker thread; false when there is none or it has gone.
bool postToWorkerThread(UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD worker;
    {
        std::lock_guard lock(tablesMutex());
        worker = server().workerThreadId;
    }
    // The thread id is copied under the lock and the post is made after the lock is released.
    return worker != 0 && PostThreadMessageA(worker, message, wParam, lParam);
}

} // namespace

// ---- Socket events -------------------------------------------------------------

namespace {

// WSAAsyncSelect replaces any earlier registration of the socket, so a mask of 0 cancels its
// events. It returns 0 on success.
int registerSocket(SOCKET s, long mask) {
    return WSAAsyncSelect(s, server().socketWindow, WM_SOCKET_EVENT, mask);
}

} // namespace

// Has the opening guard settle the openings, and registers the connections
// that got their record or their user slot meanwhile, outside their own
// socket's event; then sends what was queued.
void settleOpenings() {
    if (!server().connectionTable)
        return;
    server().connectionTable->settleOpenings();
    for (int con = 0; con < MaxConnections; ++con) {
        Connection& record = recordOf(con);
        // std::exchange clears the flag as it is read, so each request causes one registration. A
        // request for a closed socket is simply dropped.
        if (!std::exchange(record.registerAgain, false) || record.socket == INVALID_SOCKET)
            continue;
        long mask = record.eventMask;
        // FD_WRITE is kept for a connection that still waits to write. Otherwise this new
        // registration would replace the one that asked for it.
        if (record.writeArming == WriteRegistered)
            mask |= FD_WRITE;
        registerSocket(record.socket, mask);
        // Input already waiting on the connection is dispatched through WM_REDISPATCH, without
        // waiting for another read event.
        if (record.Pending)
            postToWorker(WM_REDISPATCH, WPARAM(con), 0);
    }
    armPendingWrites();
}

namespace {

// Takes every pending connection, so that peers which connect and leave at
// once never leave the queue waiting for the next accept event. Bounded, so
// that a flood of connections cannot keep the worker from everything else;
// what is left raises the next event.
void acceptConnections() {
    // For example, with 300 connections waiting, one event accepts 256 and the re-registration
    // below leaves 44 for the next event.
    constexpr int MostPerEvent = 256;
    for (int i = 0; i < MostPerEvent; ++i) {
        const int con = server().connectionTable->accept(server().listeningSocket);
        // A failed accept re-enables the listener's event, as on WinSock: the
        // registration itself is cancelled until the opening timer renews it.
        if (con == AcceptFailed) {
            registerSocket(server().listeningSocket, 0);
            return;
        }
        if (con == AcceptNothingWaiting)
            break;
    }
    registerSocket(server().listeningSocket, FD_ACCEPT);
}

// An FD_READ is routed by the connection's object type: client, application, a new connection
// still owing its hello, or the admin console. Any other type reads nothing.
void readConnection(int con) {
    switch (server().connectionTable->objectType(con)) {
    case ObjClient:
        server().connectionTable->clientRead(con);
        break;
    case ObjApplication:
        server().connectionTable->applicationRead(con);
        break;
    case ObjNew:
        server().connectionTable->get_hello(con);
        break;
    case ObjAdmin:
        consoleRead(con);
        break;
    default:
        break;
    }
}

// Scans the user slots for the first one bound to this connection. It returns -1 when there is
// none, and the result serves only the log line.
int firstUaidOf(int con) {
    for (int uaid = 0; uaid < MaxUserSlots; ++uaid)
        if (server().connectionTable->uaidConnection(uaid) == con)
            return uaid;
    return -1;
}

// Logs and disconnects at once, so it is called only outside handlers. Inside a handler,
// sendQueued marks WriteFailed instead.
void writeFailed(int con, SOCKET s) {
    printLogged("[E] UAid%d socket%d write failed.\n", firstUaidOf(con), s);
    server().connectionTable->disconnect(con);
}

// FD_WRITE: until the queue has left, the connection is registered for
// FD_WRITE alone.
void flushQueue(int con, SOCKET s) {
    Connection& record = recordOf(con);
    // All events are cancelled while the queue drains. If the socket would block, the later
    // registration made by sendQueued uses eventMask | FD_WRITE, which here is FD_WRITE alone.
    record.eventMask = 0;
    registerSocket(s, 0);
    record.writeArming = WriteIdle;
    switch (drainSendQueue(record.sendQueue, s)) {
    case DrainResult::Empty:
        // The queue has left, so the read mask is restored. A connection that still has input
        // pending gets FD_CLOSE only, and no new reads until that input is dispatched. This sets
        // eventMask but registers nothing here.
        record.eventMask = record.Pending ? FD_CLOSE : ReadAndClose;
        return;
    case DrainResult::WouldBlock:
        requestWriteRegistration(con);
        return;
    case DrainResult::Failed:
        writeFailed(con, s);
        return;
    }
}

// When an admin connection closes, all consoles are closed. Any other connection is disconnected
// by itself. In both cases eventMask is cleared afterwards.
void closeConnection(int con) {
    if (server().connectionTable->objectType(con) == ObjAdmin)
        server().connectionTable->closeConsoles();
    else
        server().connectionTable->disconnect(con);
    recordOf(con).eventMask = 0;
}

// The worker's routing reaches brennock's connections through this.
class BrennockConnections final : public worker::WorkerConnections {
  public:
    bool ready() const override { return server().connectionTable != nullptr; }
    int count() const override { return MaxConnections; }
    int find(SOCKET s) const override { return server().connectionTable->findConnection(s); }
    SOCKET socketOf(int con) const override { return server().connectionTable->socketOf(con); }
    int& eventMask(int con) override { return recordOf(con).eventMask; }
    bool writeRegistered(int con) const override {
        return recordOf(con).writeArming == WriteRegistered;
    }
    int registerSocket(SOCKET s, long mask) override { return ::registerSocket(s, mask); }
    void accept(SOCKET s) override {
        if (s == server().listeningSocket)
            acceptConnections();
    }
    void read(int con) override { readConnection(con); }
    void write(int con, SOCKET s) override { flushQueue(con, s); }
    void close(int con) override { closeConnection(con); }
    bool pending(int con) const override { return server().connectionTable->pending(con); }
    bool readWanted(int con) const override { return server().connectionTable->readWanted(con); }
    void dispatchPending(int con) override {
        if (server().connectionTable->pending(con))
            server().connectionTable->dispatchPending(con);
    }
    void postRedispatch(int con) override { postToWorker(WM_REDISPATCH, WPARAM(con), 0); }
};

BrennockConnections brennockConnections;
// Built with the adapter, the shared tables mutex and the three message ids it handles: socket
// events, redispatch and worker exit.
worker::Worker socketWorker(brennockConnections, tablesMutex(),
                            {WM_SOCKET_EVENT, WM_REDISPATCH, WM_WORKER_EXIT});

// Only the four events that registrations here ask for are passed on. Any other event code in the
// low word is ignored.
bool isSocketEvent(LPARAM word) {
    switch (WSAGETSELECTEVENT(word)) {
    case FD_READ:
    case FD_WRITE:
    case FD_ACCEPT:
    case FD_CLOSE:
        return true;
    default:
        return false;
    }
}

LRESULT socketWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SOCKET_EVENT && isSocketEvent(lParam)) {
        socketWorker.handle(MSG{window, message, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The worker owns the window that socket events are posted to, so that they
// reach it straight from the poller, which runs on the thread of that window.
DWORD workerMain(void* ready) {
    // The window is stored under the lock before the promise is set. brennockMain waits on that
    // promise, so socketWindow exists before any Start can register the listener on it.
    const HWND window = CreateWindowA("Revuza sockets", socketWindowProcedure);
    {
        std::lock_guard lock(tablesMutex());
        server().socketWindow = window;
    }
    static_cast<std::promise<void>*>(ready)->set_value();
    // The worker runs with a callback that settles openings under tablesMutex.
    socketWorker.run([] {
        std::lock_guard lock(tablesMutex());
        settleOpenings();
    });
    return 0;
}

// ---- Clock -------------------------------------------------------------------

void startClock() {
    // ClockTick is in seconds: 60 gives a 60000 ms timer, and very large values are clamped to
    // UINT_MAX. Zero or less only logs an error and leaves clockTimerId as it was, while Start
    // carries on without a clock.
    if (serverSettings.ClockTick <= 0) {
        printError("[E] illeagal clock tick\n");
        return;
    }
    const long long milliseconds = 1000LL * serverSettings.ClockTick;
    server().clockTimerId = SetTimer(server().mainWindow, ClockTimerId,
                                     UINT(std::min<long long>(milliseconds, UINT_MAX)), nullptr);
}

// The opening timer is killed whatever the clock's state, so one call stops both of the server's
// timers.
void stopClock() {
    if (server().clockTimerId != 0)
        KillTimer(server().mainWindow, server().clockTimerId);
    server().clockTimerId = 0;
    KillTimer(server().mainWindow, OpeningTimerId);
}

// Runs every OpeningTimerMilliseconds while the server runs. It settles openings and renews
// FD_ACCEPT once the accept back-off allows it, which undoes the cancellation made after a failed
// accept. It then writes out repeated and opening log lines.
void openingTimerTick() {
    std::lock_guard lock(tablesMutex());
    if (!server().serverRunning || !server().connectionTable)
        return;
    settleOpenings();
    if (server().connectionTable->acceptBackOff().resume())
        registerSocket(server().listeningSocket, FD_ACCEPT);
    flushRepeated();
    server().connectionTable->flushOpeningLines();
}

// Due timers and the idle tick run under the lock, and TimerExpire stays true until clockDone.
// serverMainWindow() takes the lock itself, so WM_CLOCK_DONE is posted after the block ends, and
// clockDone runs as a separate message.
void clockTick() {
    {
        std::lock_guard lock(tablesMutex());
        if (!server().serverRunning)
            return;
        printDebug("[D] alarm clock\n");
        if (server().timerTable)
            runDueTimers(*server().timerTable);
        if (server().userAgentManager)
            server().userAgentManager->idleTick();
        serverSettings.TimerExpire = true;
    }
    PostMessageA(serverMainWindow(), WM_CLOCK_DONE, 0, 0);
}

// After the idle check, armPendingWrites sends or arms the queued warnings.
void clockDone() {
    std::lock_guard lock(tablesMutex());
    if (server().userAgentManager)
        server().userAgentManager->idleCheck();
    // Idle warnings queued here leave at the next write event.
    armPendingWrites();
    serverSettings.TimerExpire = false;
}

// ---- Start and Stop ----------------------------------------------------------

// False when the log cannot be opened: a service that cannot keep its log is
// refused rather than run blind.
bool buildTables() {
    if (openLog() != 0)
        return false;
    server().connectionTable = std::make_unique<ConnectionTable>();
    server().auraMatrix = std::make_unique<AuraMatrix>();
    server().userAgentManager = std::make_unique<UserAgentManager>();
    server().timerTable = std::make_unique<TimerTable>();
    server().traceStatistics = newTraceStatistics();
    addLogRotationTimer(*server().timerTable);
    return true;
}

// Pending opening and repeated lines are flushed before the log closes, so they are still written.
// The tables are then released in reverse order of creation. Each step also handles tables that
// were never built, as when openLog failed.
void tearDownTables() {
    if (server().connectionTable)
        server().connectionTable->flushOpeningLines(true);
    flushRepeated(true);
    closeLog();
    server().traceStatistics.reset();
    server().timerTable.reset();
    server().userAgentManager.reset();
    server().auraMatrix.reset();
    server().connectionTable.reset();
}

int chosenPort() {
    return controlPanelPort();
}

// Reads the port from the listening socket itself through getsockname. It returns 0 when there is
// no listener or the call fails.
int boundPort() {
    if (server().listeningSocket == INVALID_SOCKET)
        return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (win::getsockname(server().listeningSocket, reinterpret_cast<sockaddr*>(&address),
                         &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void errorBox(const char* text) {
    MessageBoxA(server().mainWindow, text, "Revuza Start", MB_OK | MB_ICONERROR);
}

// readConfigFile returns 0 on success. Otherwise the box names the cause. An empty file name is
// checked before errno, so an unset file never reads as missing. For example, an absent
// brennock.cnf gives ENOENT and "is not found."
bool configurationRead() {
    ConfigRefusal refusal;
    const int result = readConfigFile(serverSettings.ConfigFile, &refusal);
    if (result == 0)
        return true;
    const std::string file = "The Configuration file ( " + serverSettings.ConfigFile + " )";
    std::string text;
    if (result == ConfigRefused) {
        // One line per key, naming it and what it must be.
        text = file + " cannot be used:";
        for (const std::string& line : refusal.lines)
            text += "\n" + line + ".";
    } else if (result == ConfigTooLarge) {
        text = file + "\nis larger than " + std::to_string(MaxConfigFileBytes) +
               " bytes: not a configuration file.";
    } else if (serverSettings.ConfigFile.empty()) {
        text = "The Configuration file is not set.";
    } else if (refusal.error == ENOENT) {
        text = file + "\nis not found.";
    } else {
        text = file + "\ncannot be read: " + std::strerror(refusal.error) + ".";
    }
    errorBox(text.c_str());
    return false;
}

} // namespace

// The configuration is read again, and the settings are reset, before the running check. So Start
// on a running server re-reads the configuration and returns 0 without touching the listener. Each
// later failure undoes the steps already done and returns -1.
int startServer() {
    std::lock_guard lock(tablesMutex());
    if (!configurationRead())
        return -1;
    serverSettings.UseStdin = false;
    serverSettings.DisplayMsg = false;
    serverSettings.AuthInterface = false;
    const int port = chosenPort();
    if (server().serverRunning)
        return 0;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        errorBox("The Initialize of WinSocket is failed.");
        return -1;
    }
    if (!buildTables()) {
        const std::string text = "The log ( " + logFileName(0) + " )\ncannot be opened.";
        errorBox(text.c_str());
        tearDownTables();
        releaseWinsock();
        return -1;
    }
    const SOCKET s = ConnectionTable::openListener(port, SystemMaxBacklog);
    // openListener returns -2 when the port is in use and another negative value for any other
    // failure.
    if (s < 0) {
        errorBox(s == -2 ? "This Port is already used." : "Liesten Socket Failed.");
        tearDownTables();
        return -1;
    }
    server().listeningSocket = s;
    server().serverRunning = true;
    startClock();
    SetTimer(server().mainWindow, OpeningTimerId, OpeningTimerMilliseconds, nullptr);
    // The listener is registered last. If that fails, the tables, socket, timers and running flag
    // are undone in turn.
    if (registerSocket(server().listeningSocket, FD_ACCEPT) != 0) {
        tearDownTables();
        closesocket(server().listeningSocket);
        server().listeningSocket = INVALID_SOCKET;
        stopClock();
        server().serverRunning = false;
        return -1;
    }
    printLogged("******* Revuza Start\n");
    // boundPort reports the port taken from the socket rather than the chosen number.
    printLogged("PORT %d MAXUSER %d\n", boundPort(), serverSettings.MaxUserNum);
    return 0;
}

namespace {

// False when the server was not running.
bool stopServing(const char* announcement) {
    std::lock_guard lock(tablesMutex());
    if (!server().serverRunning)
        return false;
    printLogged("%s", announcement);
    tearDownTables();
    closesocket(server().listeningSocket);
    server().listeningSocket = INVALID_SOCKET;
    stopClock();
    releaseWinsock();
    server().serverRunning = false;
    return true;
}

} // namespace

void stopServer() {
    stopServing("******* Revuza Stop\n");
}

int listeningPort() {
    std::lock_guard lock(tablesMutex());
    return boundPort();
}

void printVersionBanner() {
    printPlain("\n");
    printPlain("   %s %s %s\n", "1.0", "0.4.11", "Date : 09/17/96 13:31:41");
    printPlain("   Multi-user world server; all rights reserved by its authors.\n");
    printPlain("\n");
}

// WSACleanup must be called once for each successful WSAStartup. This calls it up to five times
// and stops as soon as Winsock reports it is not initialised.
void releaseWinsock() {
    for (int i = 0; i < 5; ++i)
        if (WSACleanup() != 0 && WSAGetLastError() == WSANOTINITIALISED)
            return;
}

// ---- Main window ---------------------------------------------------------------

namespace {

const char* const StopQuestion =
    "All users will be disconnected\nfrom Revuza.\nAre you sure to STOP Revuza?\n";

bool stopConfirmed() {
    return MessageBoxA(serverMainWindow(), StopQuestion, "Revuza Stop", MB_OKCANCEL) == IDOK;
}

// The port is asked about only when the server is stopped. Pressed on a running server, Start goes
// straight to startServer, which re-reads the configuration.
void pressStart() {
    const int port = chosenPort();
    const std::string question = "Is that OK with port " + std::to_string(port) + " ? ";
    if (!serverIsRunning() && MessageBoxA(serverMainWindow(), question.c_str(), "Revuza Start",
                                          MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    startServer();
}

// Runs on WM_DESTROY. The shutdown is logged, and the server state is torn down under the lock.
// WM_WORKER_EXIT is then posted to the worker after the lock is released. PostQuitMessage(0) ends
// the loop in brennockMain, which then waits for the worker.
void shutDownWindow() {
    DWORD worker;
    {
        std::lock_guard lock(tablesMutex());
        if (server().connectionTable)
            server().connectionTable->flushOpeningLines(true);
        flushRepeated(true);
        printLogged("******* Revuza Down\n");
        closeLog();
        if (server().listeningSocket != INVALID_SOCKET)
            closesocket(server().listeningSocket);
        server().listeningSocket = INVALID_SOCKET;
        tearDownTables();
        server().serverRunning = false;
        stopClock();
        worker = server().workerThreadId;
    }
    if (worker != 0)
        PostThreadMessageA(worker, WM_WORKER_EXIT, 0, 0);
    PostQuitMessage(0);
}

// SIGHUP: whatever moved the log away (logrotate) gets a fresh file, and
// nothing more is written into the moved one.
void reopenLog() {
    // Does nothing while the server is stopped. Start opens the log anew anyway.
    std::lock_guard lock(tablesMutex());
    if (!server().serverRunning)
        return;
    closeLog();
    if (openLog() == 0)
        printLogged("[M] log reopened\n");
}

// The console's "quit" stops the server. Under the control panel the program
// stays, and the panel can start the server again; a program launched to
// serve (--start), or whose panel can no longer be typed to, has nothing
// left to do and ends as the window's end does.
void quitFromConsole(HWND window) {
    if (!panelCanRestartServer()) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return;
    }
    // Two quits in one read stop the server once.
    if (stopServing("******* Revuza Down\n"))
        sayServerQuitByConsole();
}

void runCommand(WPARAM command) {
    // The low word of WM_COMMAND's wParam carries the command id. Stop and Exit ask for
    // confirmation only while the server runs.
    switch (command & 0xFFFF) {
    case CommandStart:
        pressStart();
        break;
    case CommandStop:
        if (serverIsRunning() && stopConfirmed())
            stopServer();
        break;
    case CommandAbout:
        MessageBoxA(serverMainWindow(), "   \nMulti-user world server, version 1.0 (0.4.11)",
                    "About Lumora Revuza for PC", MB_OK);
        break;
    case CommandExit:
        if (!serverIsRunning() || stopConfirmed())
            PostMessageA(serverMainWindow(), WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Without a worker thread the main thread does its work, a message at a time.
void handleOnMainThread(const MSG& message) {
    socketWorker.handle(message);
    std::lock_guard lock(tablesMutex());
    armPendingWrites();
}

LRESULT mainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        // serverMainWindow() reads this value. brennockMain relies on it being stored during
        // CreateWindowA.
        std::lock_guard lock(tablesMutex());
        server().mainWindow = window;
        return 0;
    }
    case WM_DESTROY:
        shutDownWindow();
        return 0;
    case WM_COMMAND:
        runCommand(wParam);
        return 0;
    case WM_TIMER:
        // A single WM_TIMER message serves both timers, told apart by their ids.
        if (wParam == ClockTimerId)
            clockTick();
        else if (wParam == OpeningTimerId)
            openingTimerTick();
        return 0;
    case WM_CLOCK_DONE:
        clockDone();
        return 0;
    case WM_CONSOLE_QUIT:
        quitFromConsole(window);
        return 0;
    case WM_REOPEN_LOG:
        reopenLog();
        return 0;
    case WM_SOCKET_EVENT:
        if (!isSocketEvent(lParam))
            return 0;
        // Events that carry an error are dropped, except FD_CLOSE, so a connection that failed is
        // still closed.
        if (WSAGETSELECTERROR(lParam) != 0 && WSAGETSELECTEVENT(lParam) != unsigned(FD_CLOSE))
            return 0;
        // Socket events reach this window only when it serves as socketWindow. They are forwarded
        // to the worker thread if there is one, and handled here otherwise.
        if (postToWorkerThread(message, wParam, lParam))
            return 0;
        handleOnMainThread(MSG{window, message, wParam, lParam});
        return 0;
    // Redispatches land here when postToWorker found no worker thread or could not post to it.
    case WM_REDISPATCH:
        handleOnMainThread(MSG{window, message, wParam, lParam});
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// A message of our own: Start at launch, ending the program when it fails.
constexpr UINT WM_START_AT_LAUNCH = WM_USER + 400;

// Used as the main window's procedure. It adds only the launch message, and every other message
// goes to mainWindowProcedure.
LRESULT launchProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_START_AT_LAUNCH)
        return mainWindowProcedure(window, message, wParam, lParam);
    // A failed Start at launch ends the program through WM_CLOSE, and brennockMain then returns 1.
    if (startServer() != 0) {
        exitStatusFailure = true;
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    // Started without a terminal to answer, the operator still learns where
    // to connect and where to look.
    std::string logName;
    {
        std::lock_guard lock(tablesMutex());
        logName = logFileName(0);
    }
    // listeningPort() takes the lock itself, so it is called outside the block above.
    std::fprintf(stderr, "brennock: listening on port %d, log in %s\n", listeningPort(),
                 logName.c_str());
    return 0;
}

constexpr const char* Usage = "usage: brennock [-c config_file] [--start] | --help | --version\n";
constexpr const char* Help =
    "Multi-user world server: browsers, applications and the administrator console\n"
    "share one TCP port.\n"
    "  -c config_file  the configuration file (default brennock.cnf)\n"
    "  --start         start serving at once; without it the control panel on the\n"
    "                  terminal waits for \"start\"\n"
    "  -h, --help      this text\n"
    "  --version       the version\n"
    "Exit status: 0, 1 when it cannot serve, 2 for a wrong command line.\n";

struct CommandLine {
    bool start = false;
    bool misused = false;  // a wrong command line: usage and status 2
    bool answered = false; // --help or --version: printed, status 0
};

// Reading stops at the first --help, --version or bad word, so later words are never seen. "-c"
// takes the next word, and a later -c replaces an earlier one. For example, "-c a.cnf --start"
// sets ConfigFile to a.cnf and start to true, while a trailing "-c" is a misuse.
CommandLine readCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--start") {
            line.start = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            std::fputs(Usage, stdout);
            std::fputs(Help, stdout);
            line.answered = true;
            return line;
        }
        if (word == "--version") {
            std::puts("brennock 1.0 (0.4.11)");
            line.answered = true;
            return line;
        }
        if (word != "-c") {
            std::fprintf(stderr, "brennock: unknown option '%s'\n%s", word.c_str(), Usage);
            line.misused = true;
            return line;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "[E] -c need config_file name\n%s", Usage);
            line.misused = true;
            return line;
        }
        serverSettings.ConfigFile = argv[++i];
    }
    return line;
}

// Puts the frame's fields back to their stopped values, so each run of brennockMain begins from
// the same state.
void resetFrame() {
    std::lock_guard lock(tablesMutex());
    server().workerThreadId = 0;
    server().clockTimerId = 0;
    server().listeningSocket = INVALID_SOCKET;
    server().serverRunning = false;
    exitStatusFailure = false;
}

} // namespace

int brennockMain(int argc, char** argv) {
    // The defaults come before the command line, so -c overrides the default configuration file.
    setDefaultSettings();
    resetFrame();
    const CommandLine line = readCommandLine(argc, argv);
    if (line.answered)
        return 0;
    if (line.misused)
        return 2;
    if (!CreateWindowA("Lumora Revuza for PC", launchProcedure))
        return 0;
    const HWND window = serverMainWindow();
    // A terminate signal closes the window through the WM_DESTROY path, and a hang-up reopens the
    // log.
    postOnTerminateSignal(window, WM_CLOSE);
    postOnHangUpSignal(window, WM_REOPEN_LOG);
    openControlPanel();
    // The worker's window comes last, so the poller runs on the worker.
    std::promise<void> workerReady;
    const DWORD worker = CreateThread(workerMain, &workerReady);
    {
        std::lock_guard lock(tablesMutex());
        server().workerThreadId = worker;
        // Without a worker thread, socket events are posted to the main window and handled on the
        // main thread.
        if (worker == 0)
            server().socketWindow = window;
    }
    // Waiting here ensures socketWindow is set before any Start can register the listener on it.
    if (worker != 0)
        workerReady.get_future().wait();
    if (line.start)
        PostMessageA(window, WM_START_AT_LAUNCH, 0, 0);
    else
        greetOnTerminal();

    MSG message;
    int exitCode = 0;
    while (GetMessageA(&message))
        DispatchMessageA(&message);
    // After GetMessageA returns false, message holds WM_QUIT, whose wParam is the code given to
    // PostQuitMessage.
    exitCode = int(message.wParam);
    closeControlPanel();
    {
        std::lock_guard lock(tablesMutex());
        stopClock();
    }
    releaseWinsock();
    // The worker was told to exit in shutDownWindow, so waiting for it here ends.
    if (worker != 0)
        WaitForThread(worker);
    return exitStatusFailure ? 1 : exitCode;
}
