#include "platform/event_loop.h"

#include "platform/winsock.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <initializer_list>
#include <cstdint>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace loop {
namespace {

enum class Kind { Wake, Socket, Timer, Signal };

struct Entry {
    Kind kind = Kind::Socket;
    HWND window = nullptr;
    UINT message = 0;
    long mask = 0;  // events the socket is registered for
    long armed = 0; // of those, the ones that may be posted now
    UINT_PTR timerId = 0;
    bool inEpoll = false;
};

struct Poller {
    std::mutex mutex;
    int epoll = -1;
    int wakeFd = -1;
    DWORD owner = 0;
    std::map<int, Entry> entries;
    std::multiset<DWORD> waiting; // threads inside epoll_wait
    std::condition_variable left; // a thread came out of epoll_wait
};

Poller& poller() {
    static Poller* instance = [] {
        auto* p = new Poller;
        p->epoll = epoll_create1(EPOLL_CLOEXEC);
        p->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = p->wakeFd;
        epoll_ctl(p->epoll, EPOLL_CTL_ADD, p->wakeFd, &event);
        p->entries[p->wakeFd] = Entry{Kind::Wake};
        return p;
    }();
    return *instance;
}

int socketError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    switch (error) {
    case 0:
        return 0;
    case ECONNRESET:
        return WSAECONNRESET;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    default:
        return WSAECONNABORTED;
    }
}

// Sockets are one-shot in the epoll set: after a wake-up nothing more is
// reported until the interest is set again from what is still armed.
int arm(Poller& p, int fd, Entry& entry) {
    uint32_t interest = 0;
    if (entry.armed & (FD_READ | FD_ACCEPT))
        interest |= EPOLLIN;
    if (entry.armed & FD_WRITE)
        interest |= EPOLLOUT;
    if (entry.armed & FD_CLOSE)
        interest |= EPOLLRDHUP;
    if (interest == 0) {
        if (entry.inEpoll)
            epoll_ctl(p.epoll, EPOLL_CTL_DEL, fd, nullptr);
        entry.inEpoll = false;
        return 0;
    }
    epoll_event event{};
    event.events = interest | EPOLLONESHOT;
    event.data.fd = fd;
    const int result =
        epoll_ctl(p.epoll, entry.inEpoll ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
    entry.inEpoll = result == 0;
    return result;
}

struct Posting {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Looks at the socket as it is now and posts each armed event that holds.
void examineSocket(Poller& p, int fd, Entry& entry, std::vector<Posting>& out) {
    pollfd probe{fd, POLLIN | POLLOUT | POLLRDHUP, 0};
    if (poll(&probe, 1, 0) < 0)
        return;
    const bool failed = probe.revents & POLLERR;
    const bool ended = probe.revents & (POLLHUP | POLLERR | POLLRDHUP);
    int waiting = 0;
    if (!(entry.mask & FD_ACCEPT))
        ioctl(fd, FIONREAD, &waiting);

    long posted = 0;
    auto post = [&](long event, int error) {
        out.push_back(
            {entry.window, entry.message, static_cast<WPARAM>(fd),
             WSAMAKESELECTREPLY(static_cast<unsigned>(event), static_cast<unsigned>(error))});
        posted |= event;
    };
    if ((entry.armed & FD_ACCEPT) && (probe.revents & POLLIN))
        post(FD_ACCEPT, 0);
    if ((entry.armed & FD_READ) && waiting > 0 && !failed)
        post(FD_READ, 0);
    if ((entry.armed & FD_WRITE) && (probe.revents & POLLOUT) && !ended)
        post(FD_WRITE, 0);
    // The close waits until the bytes before it have been read, unless the
    // connection broke, which loses them anyway.
    if ((entry.armed & FD_CLOSE) && ended && (waiting == 0 || failed))
        post(FD_CLOSE, failed ? socketError(fd) : 0);
    entry.armed &= ~posted;

    // A socket that has ended with nothing left to post stays quiet until it
    // is re-enabled or registered again; anything else is watched on.
    if (posted || !ended)
        arm(p, fd, entry);
}

void drain(int fd) {
    uint64_t value;
    while (read(fd, &value, sizeof value) > 0) {
    }
}

} // namespace

int registerSocket(int fd, HWND window, UINT message, long mask) {
    Poller& p = poller();
    std::lock_guard lock(p.mutex);
    Entry& entry = p.entries[fd];
    entry.kind = Kind::Socket;
    entry.window = window;
    // A cancellation names no message; the old one is kept so that what is
    // still queued under it can be purged when the socket closes.
    if (mask != 0 || entry.message == 0)
        entry.message = message;
    entry.mask = mask & (FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE);
    entry.armed = entry.mask;
    return arm(p, fd, entry);
}

void forgetSocket(int fd) {
    UINT message = 0;
    {
        Poller& p = poller();
        std::lock_guard lock(p.mutex);
        auto found = p.entries.find(fd);
        if (found == p.entries.end() || found->second.kind != Kind::Socket)
            return;
        if (found->second.inEpoll)
            epoll_ctl(p.epoll, EPOLL_CTL_DEL, fd, nullptr);
        message = found->second.message;
        p.entries.erase(found);
    }
    // Descriptor numbers are reused at once, so notifications still queued
    // for this one must not reach the socket that gets the number next.
    purgePostedMessages(message, static_cast<WPARAM>(fd));
}

void reenable(int fd, long event) {
    Poller& p = poller();
    std::lock_guard lock(p.mutex);
    auto found = p.entries.find(fd);
    if (found == p.entries.end() || found->second.kind != Kind::Socket)
        return;
    Entry& entry = found->second;
    if (!(entry.mask & event) || (entry.armed & event))
        return;
    entry.armed |= event;
    arm(p, fd, entry);
}

void adoptCurrentThread(void (*release)(DWORD previous)) {
    Poller& p = poller();
    const DWORD current = GetCurrentThreadId();
    std::unique_lock lock(p.mutex);
    // The thread that made the latest window waits on the poller.
    const DWORD previous = p.owner;
    p.owner = current;
    if (previous == 0 || previous == current)
        return;
    release(previous);
    // Until the previous owner has come out of epoll_wait, nobody else takes
    // the wake-up: the new owner is still here, and other waiters pass it on.
    while (p.waiting.count(previous) != 0) {
        wake();
        p.left.wait(lock);
    }
}

bool ownedByCurrentThread() {
    Poller& p = poller();
    std::lock_guard lock(p.mutex);
    return p.owner == GetCurrentThreadId();
}

void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(poller().wakeFd, &one, sizeof one);
}

void waitAndPost(const std::atomic<bool>& polled) {
    Poller& p = poller();
    const DWORD current = GetCurrentThreadId();
    {
        std::lock_guard lock(p.mutex);
        if (!polled)
            return;
        p.waiting.insert(current);
    }
    epoll_event events[32];
    const int count = epoll_wait(p.epoll, events, 32, -1);
    // Posting happens under the lock, so that once a socket has been
    // forgotten nothing more is posted for it.
    std::vector<Posting> postings;
    bool passWakeOn = false;
    std::unique_lock lock(p.mutex);
    p.waiting.erase(p.waiting.find(current));
    p.left.notify_all();
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        auto found = p.entries.find(fd);
        if (found == p.entries.end())
            continue;
        Entry& entry = found->second;
        switch (entry.kind) {
        case Kind::Wake:
            drain(fd);
            // A thread that has just handed the poller on may still be
            // waiting here; the wake-up was meant for the new owner.
            passWakeOn = p.owner != GetCurrentThreadId();
            break;
        case Kind::Timer: {
            uint64_t expirations = 0;
            if (read(fd, &expirations, sizeof expirations) > 0)
                postings.push_back({entry.window, WM_TIMER, entry.timerId, 0});
            break;
        }
        case Kind::Signal: {
            signalfd_siginfo info;
            while (read(fd, &info, sizeof info) > 0)
                postings.push_back({entry.window, entry.message, 0, 0});
            break;
        }
        case Kind::Socket:
            examineSocket(p, fd, entry, postings);
            break;
        }
    }
    for (const Posting& posting : postings)
        PostMessageA(posting.window, posting.message, posting.wParam, posting.lParam);
    lock.unlock();
    if (passWakeOn)
        wake();
}

} // namespace loop

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void*) {
    loop::Poller& p = loop::poller();
    std::lock_guard lock(p.mutex);
    int fd = -1;
    for (auto& [descriptor, entry] : p.entries)
        if (entry.kind == loop::Kind::Timer && entry.window == window && entry.timerId == id)
            fd = descriptor;
    if (fd < 0) {
        fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0)
            return 0;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (epoll_ctl(p.epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            close(fd);
            return 0;
        }
        loop::Entry entry;
        entry.kind = loop::Kind::Timer;
        entry.window = window;
        entry.timerId = id;
        entry.inEpoll = true;
        p.entries[fd] = entry;
    }
    const long every = milliseconds == 0 ? 1 : static_cast<long>(milliseconds);
    itimerspec period{};
    period.it_interval.tv_sec = every / 1000;
    period.it_interval.tv_nsec = every % 1000 * 1000000;
    period.it_value = period.it_interval;
    timerfd_settime(fd, 0, &period, nullptr);
    return id;
}

bool KillTimer(HWND window, UINT_PTR id) {
    loop::Poller& p = loop::poller();
    std::lock_guard lock(p.mutex);
    for (auto found = p.entries.begin(); found != p.entries.end(); ++found) {
        loop::Entry& entry = found->second;
        if (entry.kind != loop::Kind::Timer || entry.window != window || entry.timerId != id)
            continue;
        epoll_ctl(p.epoll, EPOLL_CTL_DEL, found->first, nullptr);
        close(found->first);
        p.entries.erase(found);
        return true;
    }
    return false;
}

namespace {

bool postOnSignals(HWND window, UINT message, std::initializer_list<int> numbers) {
    sigset_t signals;
    sigemptyset(&signals);
    for (int number : numbers)
        sigaddset(&signals, number);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0)
        return false;
    const int fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0)
        return false;
    loop::Poller& p = loop::poller();
    std::lock_guard lock(p.mutex);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(p.epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        close(fd);
        return false;
    }
    loop::Entry entry;
    entry.kind = loop::Kind::Signal;
    entry.window = window;
    entry.message = message;
    entry.inEpoll = true;
    p.entries[fd] = entry;
    return true;
}

} // namespace

bool postOnTerminateSignal(HWND window, UINT message) {
    return postOnSignals(window, message, {SIGINT, SIGTERM});
}

bool postOnHangUpSignal(HWND window, UINT message) {
    return postOnSignals(window, message, {SIGHUP});
}

} // namespace win
