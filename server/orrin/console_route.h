// The earlier build's one output route: formatted text on the standard error
// stream, while console output is on ("-bg" turns it off).
//
// Nearly every line of this build is caused by a peer, so every line goes
// through a repeat limiter: one line a second per format and per connection
// being served, what is only counted written once more as a summary.
#pragma once

#include <string_view>

namespace orrin {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lines of the operator's own making (the command line), which no peer can
// repeat: never limited.
void sayAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Why the program will not run: written also under "-bg", since nothing else
// would tell.
void sayEvenQuiet(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setConsoleOutput(bool on);
bool consoleOutputIsOn();

// Writes the summaries of the seconds that have passed (a few times a
// second, and with `everything` when the server stops).
void flushSaid(bool everything = false);

// While one lives, the lines its thread says count for connection `con`.
class ServingConnection {
  public:
    explicit ServingConnection(int con);
    ~ServingConnection();
    ServingConnection(const ServingConnection&) = delete;
    ServingConnection& operator=(const ServingConnection&) = delete;

  private:
    int previous_;
};

// Where the route writes; nullptr puts the standard error stream back.
using RouteWriter = void (*)(std::string_view text);
void setRouteWriter(RouteWriter writer);

} // namespace orrin
