// The process frame of the server: the main window, the worker thread that
// does all socket work, the private messages between the two, the event
// masks and write-arming states of the connections, the clock timer, Start,
// Stop and the orderly shutdown.
//
// Both threads use the server's state; each takes tablesMutex() around
// whatever it does with it (the worker per message, the main thread for
// Start, Stop, the clock and the control panel), and server() refuses a
// thread that does not hold it.
#pragma once

#include "platform/messages.h"
#include "platform/winsock.h"
#include "ring.h"
#include "state_mutex.h"

#include <array>
#include <memory>

class ConnectionTable;
struct AuraMatrix;
class UserAgentManager;
struct TimerTable;
struct TraceStatistics;

constexpr win::UINT WM_SOCKET_EVENT = win::WM_USER + 101;
constexpr win::UINT WM_REDISPATCH = win::WM_USER + 102;
constexpr win::UINT WM_WORKER_EXIT = win::WM_USER + 103;
constexpr win::UINT WM_CLOCK_DONE = win::WM_USER + 104;
// The console's "quit": the main thread stops the server (and ends the
// program unless the control panel can start it again).
constexpr win::UINT WM_CONSOLE_QUIT = win::WM_USER + 105;
// SIGHUP: the main thread reopens the log (after it was moved away).
constexpr win::UINT WM_REOPEN_LOG = win::WM_USER + 106;
constexpr win::UINT WM_STATUS_REFRESH = win::WM_USER + 300;

// Menu and window commands.
enum FrameCommand {
    CommandExit = 109,
    CommandStart = 40001,
    CommandStop = 40002,
    CommandAbout = 40004,
    CommandPort = 40005,
    CommandStatus = 40006,
    CommandConfig = 40007,
};

constexpr win::UINT_PTR ClockTimerId = 10;
// Ends openings that take too long and answers refused console logins.
constexpr win::UINT_PTR OpeningTimerId = 11;
constexpr win::UINT OpeningTimerMilliseconds = 200;

// Everything both threads share: the frame's windows and worker thread, the
// listening socket, and the server's tables (null while it is stopped); each
// connection's send queue, event mask and write-arming state (send_queue.h)
// live in its record in the connection table.
struct ServerState {
    win::HWND mainWindow = nullptr;
    win::HWND socketWindow = nullptr; // where socket events are posted
    win::DWORD workerThreadId = 0;    // 0 when everything runs on the main thread
    win::UINT_PTR clockTimerId = 0;
    win::SOCKET listeningSocket = win::INVALID_SOCKET;
    bool serverRunning = false;

    // Declared in the order that lets each go before what it uses.
    std::unique_ptr<ConnectionTable> connectionTable;
    std::unique_ptr<AuraMatrix> auraMatrix;
    std::unique_ptr<UserAgentManager> userAgentManager;
    std::unique_ptr<TimerTable> timerTable;
    std::unique_ptr<TraceStatistics> traceStatistics;

    ServerState();
    ~ServerState();
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;
};

StateMutex& tablesMutex();
// The server's state: only for a thread that holds tablesMutex(); any other
// caller is a fault that ends the program at once, before it can race.
ServerState& server();
// Back to the state of a process that never started the server, for tests;
// the caller holds tablesMutex().
void resetServerState();
// The main window and whether the server runs, each under the lock, for code
// that does not hold it.
win::HWND serverMainWindow();
bool serverIsRunning();

// The next re-registration adds FD_WRITE for this connection.
void requestWriteRegistration(int con);
// Sends what is queued for every connection whose queue has just become
// non-empty, registering FD_WRITE for what the socket will not take at once.
// The worker does it whenever it has handled every message that waits, so a
// burst of packets reaches each receiver in one send rather than one per
// packet; anyone who sends outside an event does it afterwards.
void armPendingWrites();
// Has the opening guard settle the openings now (as after every batch of
// socket events and every tick of the opening timer), registers the
// connections that got their record or user slot, and sends what waits;
// the caller holds tablesMutex().
void settleOpenings();
// Sends one connection's queue now, as armPendingWrites would.
void sendQueuedNow(int con);
// Posts to the worker thread, or to the main window when there is none.
void postToWorker(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Builds the run-time state and opens the listening socket (the control
// panel's Start, without the question); 0, or -1 with an error box.
int startServer();
// Closes every connection and tears the run-time state down.
void stopServer();
// The port the listening socket is bound to, 0 while stopped.
int listeningPort();
// The console's version lines, on the plain route.
void printVersionBanner();
// Releases every WinSock start not yet matched.
void releaseWinsock();

// The program: `brennock [-c FILE] [--start]`, or `--help`/`-h`, `--version`.
// Returns the exit status: 0, 1 when it cannot serve (no configuration, a
// port or log it cannot use), 2 for a wrong command line.
int brennockMain(int argc, char** argv);
