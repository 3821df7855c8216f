/*
 * Routes formatted console lines to the installed writer, or to the standard error stream when
 * none is set. say runs each line through the repeat limiter, keyed by the format and by the
 * connection the calling thread is serving. sayAlways skips the limiter, and sayEvenQuiet also
 * ignores the console switch. ServingConnection sets that thread-local connection and puts the
 * previous value back when it is destroyed, so nested scopes restore correctly. flushSaid writes
 * the limiter's summaries of seconds that have passed.
 */
#include "orrin/console_route.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "output.h"

namespace orrin {

namespace {

struct ConsoleRoute {
    std::atomic<bool> consoleOutput = true;
    std::atomic<RouteWriter> writer = nullptr;
    RepeatLimiter limiter;
};

ConsoleRoute& route() {
    static ConsoleRoute state;
    return state;
}

// The connection the calling thread serves: the main thread accepts and
// closes openings, the worker reads, writes and closes.
int& servingConnection() {
    // -1 while the thread serves no connection, so its lines are limited apart from any
    // connection's.
    thread_local int con = -1;
    return con;
}

void writeToStandardError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void write(std::string_view text) {
    // The writer is loaded once, so a concurrent setRouteWriter cannot change it between the null
    // test and the call.
    const RouteWriter writer = route().writer.load();
    (writer ? writer : writeToStandardError)(text);
}

} // namespace

void say(const char* format, ...) {
    if (!route().consoleOutput)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    // The limiter returns the lines to write now. This may be none when the line is only counted
    // for a later summary.
    for (const std::string& line :
         route().limiter.admit(servingConnection(), format, std::move(text), serverTime()))
        write(line);
}

void sayAlways(const char* format, ...) {
    if (!route().consoleOutput)
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::string text = formatText(format, arguments);
    va_end(arguments);
    write(text);
}

void sayEvenQuiet(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = formatText(format, arguments);
    va_end(arguments);
    write(text);
}

void flushSaid(bool everything) {
    // Summaries are taken from the limiter even while output is off, so counts from a quiet period
    // are not carried over; they are just not written.
    for (const std::string& line : route().limiter.summaries(serverTime(), everything))
        if (route().consoleOutput)
            write(line);
}

ServingConnection::ServingConnection(int con) : previous_(servingConnection()) {
    servingConnection() = con;
}

ServingConnection::~ServingConnection() {
    servingConnection() = previous_;
}

void setConsoleOutput(bool on) {
    route().consoleOutput = on;
}

bool consoleOutputIsOn() {
    return route().consoleOutput;
}

void setRouteWriter(RouteWriter writer) {
    route().writer = writer;
}

} // namespace orrin
