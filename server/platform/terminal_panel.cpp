/*
 * A reader thread splits the bytes of the input descriptor into lines, queues them in a shared
 * deque and posts one notification per line; the window's thread then pulls them with
 * takeTerminalLine. closeTerminalPanel stops the reader by closing the write end of a pipe it also
 * polls, then joins it. Output goes to a settable stream under a mutex of its own.
 */
#include "platform/terminal_panel.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>

namespace win {

namespace {

// Lines longer than this are cut into pieces; no command needs more.
constexpr std::size_t LongestLine = 4096;

// `lines` is guarded by `mutex`; `output` is guarded by outputMutex instead.
struct Panel {
    std::mutex mutex;
    std::deque<std::string> lines;
    std::thread reader;
    int stopPipe[2] = {-1, -1};
    int inputFd = 0;
    std::FILE* output = nullptr; // null: standard output
    std::atomic<bool> inputEnded{false};
};

Panel& panel() {
    static Panel instance;
    return instance;
}

std::mutex& outputMutex() {
    static std::mutex mutex;
    return mutex;
}

void deliver(HWND window, UINT message, std::string line) {
    // A trailing carriage return is dropped, so CRLF input gives the same lines as LF input.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    {
        std::lock_guard lock(panel().mutex);
        panel().lines.push_back(std::move(line));
    }
    PostMessageA(window, message, TerminalLinesWaiting, 0);
}

// Waits for input or for the stop request; never spins, and ends at the end
// of the input or on a read error.
void readLines(HWND window, UINT message, int input, int stop) {
    std::string pending;
    char buffer[512];
    for (;;) {
        pollfd probes[2] = {{input, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(probes, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Once stop is requested, input still waiting is not read and neither the partial line nor
        // TerminalInputEnded is posted.
        if (probes[1].revents != 0)
            return;
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero bytes is the end of the input; any other error ends reading too.
        if (n <= 0)
            break;
        // With LongestLine 4096, a 5000-byte line delivers 4096 bytes when the 4097th arrives,
        // that byte starts the next piece, and the last 904 follow at the newline; a bare newline
        // delivers an empty line.
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n' && pending.size() < LongestLine) {
                pending.push_back(buffer[i]);
                continue;
            }
            deliver(window, message, std::move(pending));
            pending.clear();
            if (buffer[i] != '\n')
                pending.push_back(buffer[i]);
        }
    }
    if (!pending.empty())
        deliver(window, message, std::move(pending));
    PostMessageA(window, message, TerminalInputEnded, 0);
    // Set after the post, so once it reads true the TerminalInputEnded message is already queued.
    panel().inputEnded = true;
}

} // namespace

bool openTerminalPanel(HWND window, UINT message) {
    Panel& p = panel();
    // Fails when a reader still runs, that is until closeTerminalPanel has joined it.
    if (p.reader.joinable() || ::pipe(p.stopPipe) != 0)
        return false;
    {
        std::lock_guard lock(p.mutex);
        p.lines.clear();
    }
    p.inputEnded = false;
    p.reader = std::thread(readLines, window, message, p.inputFd, p.stopPipe[0]);
    return true;
}

bool terminalInputEnded() {
    return panel().inputEnded;
}

void closeTerminalPanel() {
    Panel& p = panel();
    if (!p.reader.joinable())
        return;
    // Closing the write end wakes the reader's poll.
    ::close(p.stopPipe[1]);
    p.reader.join();
    ::close(p.stopPipe[0]);
    p.stopPipe[0] = p.stopPipe[1] = -1;
}

bool takeTerminalLine(std::string& line) {
    Panel& p = panel();
    std::lock_guard lock(p.mutex);
    if (p.lines.empty())
        return false;
    line = std::move(p.lines.front());
    p.lines.pop_front();
    return true;
}

void setTerminalInput(int fd) {
    panel().inputFd = fd;
}

void setTerminalOutput(std::FILE* stream) {
    std::lock_guard lock(outputMutex());
    panel().output = stream;
}

void writeTerminalText(std::string_view text) {
    std::lock_guard lock(outputMutex());
    std::FILE* stream = panel().output ? panel().output : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    // Flushed on every write so text appears at once even when standard output is a pipe or file.
    std::fflush(stream);
}

void writeTerminalLine(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    writeTerminalText(text);
}

} // namespace win
