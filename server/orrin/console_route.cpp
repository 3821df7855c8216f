#include "orrin/console_route.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "output.h"

namespace orrin {

namespace {

std::atomic<bool> consoleOutput = true;
std::atomic<RouteWriter> routeWriter = nullptr;

void writeToStandardError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace

void say(const char* format, ...) {
    if (!consoleOutput)
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::string text = formatText(format, arguments);
    va_end(arguments);
    const RouteWriter writer = routeWriter.load();
    (writer ? writer : writeToStandardError)(text);
}

void setConsoleOutput(bool on) {
    consoleOutput = on;
}

bool consoleOutputIsOn() {
    return consoleOutput;
}

void setRouteWriter(RouteWriter writer) {
    routeWriter = writer;
}

} // namespace orrin
