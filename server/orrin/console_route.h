// The earlier build's one output route: formatted text on the standard error
// stream, while console output is on ("-bg" turns it off).
#pragma once

#include <string_view>

namespace orrin {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setConsoleOutput(bool on);
bool consoleOutputIsOn();

// Where the route writes; nullptr puts the standard error stream back.
using RouteWriter = void (*)(std::string_view text);
void setRouteWriter(RouteWriter writer);

} // namespace orrin
