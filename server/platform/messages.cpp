/*
 * Per-thread message queues, windows and threads, all found through one registry shared by every
 * thread. A thread gets its Queue the first time it asks for its id, or before it starts when made
 * by CreateThread; PostMessageA finds the queue through the window's thread id, and push wakes
 * that thread either on the queue's condition variable or, while it waits in the poller, through
 * loop::wake. GetMessageA alternates between taking from its queue and waiting, inside
 * loop::waitAndPost while `polled` is set. CreateWindowA moves the poller to the creating thread.
 * purgePostedMessages and MessagePurged let a thread tell whether the message it just took has
 * been purged since.
 */
#include "platform/messages.h"

#include "platform/event_loop.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace win {

// Windows are held by the registry and never erased, so a handle stays valid to read after
// DestroyWindow; `alive` is what IsWindow checks.
struct Window {
    std::string title;
    WNDPROC procedure = nullptr;
    DWORD threadId = 0;
    bool alive = true;
};

namespace {

// Posters get a shared_ptr copy under the registry lock and then lock only this queue's own mutex.
struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<MSG> messages;
    std::atomic<bool> polled{false}; // its thread waits in the poller, not on `ready`
    // The message its thread took last. A purge that would have removed it,
    // had it still been queued, marks it: the thread may hold it yet, and
    // must not act on it once the purge is known.
    MSG taken;
    bool takenPurged = false;
};

struct Registry {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::map<DWORD, std::thread> threads;
    std::vector<std::unique_ptr<Window>> windows;
    // Starts at 1 because 0 means "no id": an unbound thread in currentThreadId and a failed start
    // in CreateThread.
    DWORD nextId = 1;
};

// Never destroyed: a thread may still post while the process exits.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

thread_local DWORD currentThreadId = 0;
thread_local std::shared_ptr<Queue> currentQueue;

// The caller holds r.mutex; ids come from a counter and are never reused.
DWORD newQueueLocked(Registry& r) {
    const DWORD id = r.nextId++;
    r.queues[id] = std::make_shared<Queue>();
    return id;
}

std::shared_ptr<Queue> queueOf(DWORD threadId) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.queues.find(threadId);
    return found == r.queues.end() ? nullptr : found->second;
}

void bindCurrentThread(DWORD id) {
    currentThreadId = id;
    currentQueue = queueOf(id);
}

void push(Queue& queue, const MSG& message) {
    {
        std::lock_guard lock(queue.mutex);
        queue.messages.push_back(message);
    }
    // A thread posting to itself is awake already.
    if (&queue == currentQueue.get())
        return;
    // A thread inside epoll_wait never sees `ready`, so it has to be woken through the poller's
    // eventfd instead.
    if (queue.polled)
        loop::wake();
    else
        queue.ready.notify_one();
}

bool popFront(Queue& queue, MSG* message) {
    std::lock_guard lock(queue.mutex);
    if (queue.messages.empty())
        return false;
    *message = queue.messages.front();
    queue.messages.pop_front();
    // Each take records the message and clears the mark, so MessagePurged reports only purges made
    // after this take.
    queue.taken = *message;
    queue.takenPurged = false;
    return true;
}

} // namespace

// A thread from CreateThread is bound before its routine runs, so only other threads reach the
// branch that makes a new queue.
DWORD GetCurrentThreadId() {
    if (currentThreadId == 0) {
        Registry& r = registry();
        DWORD id;
        {
            std::lock_guard lock(r.mutex);
            id = newQueueLocked(r);
        }
        bindCurrentThread(id);
    }
    return currentThreadId;
}

HWND CreateWindowA(const char* title, WNDPROC procedure) {
    const DWORD threadId = GetCurrentThreadId();
    Window* window;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.windows.push_back(std::make_unique<Window>());
        window = r.windows.back().get();
        window->title = title ? title : "";
        window->procedure = procedure;
        window->threadId = threadId;
    }
    // The poller moves to this thread; the thread that had it goes back to
    // waiting on its queue alone (woken, in case it waits in the poller now).
    loop::adoptCurrentThread([](DWORD previous) {
        if (std::shared_ptr<Queue> old = queueOf(previous)) {
            old->polled = false;
            std::lock_guard lock(old->mutex);
            old->ready.notify_one();
        }
    });
    // Set after adoptCurrentThread returns, so from here on GetMessageA on this thread waits in
    // the poller.
    currentQueue->polled = true;
    // WM_CREATE runs at once on the calling thread, not through the queue.
    procedure(window, WM_CREATE, 0, 0);
    return window;
}

void DestroyWindow(HWND window) {
    if (!IsWindow(window))
        return;
    // The window is still alive during WM_DESTROY, so its procedure may still post to it;
    // afterwards posts fail and queued messages are skipped by DispatchMessageA.
    window->procedure(window, WM_DESTROY, 0, 0);
    window->alive = false;
}

bool IsWindow(HWND window) {
    return window != nullptr && window->alive;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window))
        return false;
    std::shared_ptr<Queue> queue = queueOf(window->threadId);
    if (!queue)
        return false;
    push(*queue, MSG{window, message, wParam, lParam});
    return true;
}

bool PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Queue> queue = queueOf(threadId);
    if (!queue)
        return false;
    push(*queue, MSG{nullptr, message, wParam, lParam});
    return true;
}

void PostQuitMessage(int exitCode) {
    // GetMessageA returns false when it takes this message, with the exit code in wParam.
    PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

bool GetMessageA(MSG* message) {
    GetCurrentThreadId();
    Queue& queue = *currentQueue;
    for (;;) {
        if (popFront(queue, message))
            return message->message != WM_QUIT;
        // `polled` is read here without a lock; waitAndPost checks it again under the poller's
        // lock and returns at once if it has been cleared, and the loop then falls to the
        // condition variable.
        if (queue.polled) {
            loop::waitAndPost(queue.polled);
            continue;
        }
        std::unique_lock lock(queue.mutex);
        queue.ready.wait(lock, [&] { return !queue.messages.empty(); });
    }
}

bool PeekMessageA(MSG* message, HWND, UINT, UINT, UINT) {
    GetCurrentThreadId();
    // The filters and the remove flag are ignored: a message is always removed.
    return popFront(*currentQueue, message);
}

LRESULT DispatchMessageA(const MSG* message) {
    if (!IsWindow(message->hwnd))
        return 0;
    return message->hwnd->procedure(message->hwnd, message->message, message->wParam,
                                    message->lParam);
}

DWORD CreateThread(THREAD_START_ROUTINE routine, void* argument) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The queue exists before the thread runs, so the creator may post at once.
    const DWORD id = newQueueLocked(r);
    try {
        // The new thread's bindCurrentThread takes the registry lock too, so it cannot look up its
        // queue before this function has stored the thread and returned.
        r.threads[id] = std::thread([id, routine, argument] {
            bindCurrentThread(id);
            routine(argument);
        });
    } catch (const std::system_error&) {
        // Both entries for the id are removed, so the failed start leaves no queue behind.
        r.queues.erase(id);
        r.threads.erase(id);
        return 0;
    }
    return id;
}

void WaitForThread(DWORD threadId) {
    std::thread thread;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto found = r.threads.find(threadId);
        if (found == r.threads.end())
            return;
        // The thread is moved out under the lock and joined without it, so a long join holds up no
        // other registry user; a second wait on the same id returns at once.
        thread = std::move(found->second);
        r.threads.erase(found);
    }
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}

void purgePostedMessages(UINT message, WPARAM wParam) {
    // Queue pointers are copied under the registry lock and each queue is then locked alone, so
    // the two locks never nest here.
    std::vector<std::shared_ptr<Queue>> queues;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& [id, queue] : r.queues)
            queues.push_back(queue);
    }
    for (auto& queue : queues) {
        std::lock_guard lock(queue->mutex);
        const auto named = [&](const MSG& m) {
            return m.message == message && m.wParam == wParam;
        };
        std::erase_if(queue->messages, named);
        // For example, a socket 7 being forgotten purges its message with wParam 7; a thread that
        // popped that message just before has takenPurged set.
        if (named(queue->taken))
            queue->takenPurged = true;
    }
}

bool MessagePurged(const MSG& message) {
    GetCurrentThreadId();
    Queue& queue = *currentQueue;
    std::lock_guard lock(queue.mutex);
    const MSG& taken = queue.taken;
    // All four fields must match the last message taken, so a different message taken since is
    // never reported as purged.
    return queue.takenPurged && taken.hwnd == message.hwnd && taken.message == message.message &&
           taken.wParam == message.wParam && taken.lParam == message.lParam;
}

} // namespace win
