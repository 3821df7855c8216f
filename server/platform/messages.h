// Posted messages, windows and threads.
//
// Every thread has its own message queue, created the first time the thread
// posts, reads or asks for its id. A window is a message target bound to the
// thread that created it; its procedure runs on that thread, from
// DispatchMessageA. Messages are only ever posted, so no thread waits for
// another. The thread that created the latest window also runs the socket and
// timer poller (event_loop.h) while it waits in GetMessageA, so a thread that
// does the socket work gets its events without a hop through another thread.
#pragma once

#include <cstdint>

namespace win {

using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

struct Window;
using HWND = Window*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

// Message box buttons and answers; a headless process answers OK.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Creates a window on the calling thread and sends it WM_CREATE.
HWND CreateWindowA(const char* title, WNDPROC procedure);
// Sends WM_DESTROY; the handle stays valid (the process keeps few windows).
void DestroyWindow(HWND window);
bool IsWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Both return false only when there is no such target.
bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Waits for the next message of the calling thread's queue; false on WM_QUIT.
bool GetMessageA(MSG* message);
constexpr UINT PM_REMOVE = 0x0001;
// Takes the next message of the calling thread's queue if there is one,
// without waiting and without polling; the filters are not supported (pass
// nullptr, 0, 0) and only PM_REMOVE is.
bool PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove);
LRESULT DispatchMessageA(const MSG* message);

using THREAD_START_ROUTINE = DWORD (*)(void* argument);
// Starts a thread and returns its id, or 0 when it cannot be started.
DWORD CreateThread(THREAD_START_ROUTINE routine, void* argument);
DWORD GetCurrentThreadId();
// Waits until the thread has returned from its routine (the Windows handle wait).
void WaitForThread(DWORD threadId);

// A process without a desktop writes the box to the standard error stream
// and answers OK.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Starts a timer that posts WM_TIMER with wParam `id` to `window` every
// `milliseconds`; returns `id`, or 0 when it cannot be started. Setting an
// existing id restarts it.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void* unusedCallback);
bool KillTimer(HWND window, UINT_PTR id);

// SIGINT and SIGTERM post `message` to `window` instead of ending the process.
// Call before starting other threads, which inherit the blocked signals.
bool postOnTerminateSignal(HWND window, UINT message);
// The same for SIGHUP, which services take as "reopen your log".
bool postOnHangUpSignal(HWND window, UINT message);

// Removes queued messages `message` whose wParam is `wParam` from every queue.
void purgePostedMessages(UINT message, WPARAM wParam);
// True when `message` is the one the calling thread took last and a purge has
// named it since: a thread that took it just before the purge holds it still,
// and what it names may have gone (a closed socket's number may belong to
// another socket by now). Ask under the lock that the purging side holds.
bool MessagePurged(const MSG& message);

} // namespace win
