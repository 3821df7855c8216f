// The earlier build's process frame: command line, main window, worker
// thread, Start and Stop, and the routing of socket events. Accepting runs on
// the main thread; reads, writes and closes on the worker. Both take
// tablesMutex() around their use of the tables.
#pragma once

#include "orrin/connections.h"
#include "platform/messages.h"
#include "state_mutex.h"

#include <array>
#include <memory>

struct AuraMatrix;

namespace orrin {

constexpr win::UINT WM_SOCKET_EVENT = 1125;
constexpr win::UINT WM_REDISPATCH = 1126;
constexpr win::UINT WM_WORKER_EXIT = 1127;
constexpr win::UINT WM_CLOCK_DONE = 1128;
constexpr win::UINT WM_STATUS_REFRESH = 1324;
// A line, or the end, of standard input.
constexpr win::UINT WM_INPUT_LINE = 1325;

// Ends openings that take too long.
constexpr win::UINT_PTR OpeningTimerId = 11;
constexpr win::UINT OpeningTimerMilliseconds = 200;

enum FrameCommand {
    CommandExit = 109,
    CommandStart = 40001,
    CommandStop = 40002,
    CommandAbout = 40004,
    CommandPort = 40005,
    CommandStatus = 40006,
};

struct Settings {
    int port = 5126;
    int maxUsers = 12;
    // Seconds a new connection may take for its opening before it is closed.
    int openingTimeout = 10;
    // Silent peers of one address that may wait for a connection while every
    // one is taken (opening_guard.h).
    int maxOpeningsPerAddress = 4;
};

// The program's options: set by the command line before the server starts.
extern Settings settings;

class UserAgentManager;

// Everything the main thread and the worker share: the window and the
// worker thread, the listener, the connections (with their event masks and
// write-arming states), the user agents' send queues, and the tables (null
// while stopped).
struct ServerState {
    win::HWND mainWindow = nullptr;
    win::DWORD workerThreadId = 0;
    win::SOCKET listeningSocket = win::INVALID_SOCKET;
    bool serverRunning = false;
    AcceptBackOff acceptBackOff;
    std::array<ConnectionSlot, Connections> connections;
    std::array<SendQueue, UserSlots> sendQueues; // by UAid

    // Declared in the order that lets each go before what it uses.
    std::unique_ptr<ConnectionTable> connectionTable;
    std::unique_ptr<AuraMatrix> auraMatrix;
    std::unique_ptr<UserAgentManager> userAgentManager;

    ServerState();
    ~ServerState();
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;
};

StateMutex& tablesMutex();
// The shared state: only for a thread that holds tablesMutex(); any other
// caller is a fault that ends the program at once, before it can race.
ServerState& server();
// Back to the state of a process that never started the server, for tests;
// the caller holds tablesMutex().
void resetServerState();
// The main window, under the lock, for code that does not hold it.
win::HWND serverMainWindow();
void requestWriteRegistration(int con);
void postRedispatch(int con);
// Has the opening guard settle the openings now (as after socket events and
// every tick of the opening timer), registers the connections that got
// their slot or user slot, and arms the writes that wait; the caller holds
// tablesMutex().
void settleOpeningsAndRegister();

// What the command line leaves the program to do.
enum class CommandLine {
    Serve,
    End,    // "-h", "--help", "--version": printed on standard output, status 0
    Refuse, // a port it cannot use: the reason said, status 2
};
// Scans the options. `startAtLaunch` is set by "--start", which stands for
// the operator's Start.
CommandLine readCommandLine(int argc, char** argv, bool* startAtLaunch);
// Start without its question: 0, or -1 when the listener cannot be opened.
int startServer();
void stopServer();
// The port the listener is bound to; 0 while stopped.
int listeningPort();

// The program; returns the exit status.
int orrinMain(int argc, char** argv);

} // namespace orrin
