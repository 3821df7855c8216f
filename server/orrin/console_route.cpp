#include "orrin/console_route.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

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
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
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
