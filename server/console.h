// The administrator console: the line input of the console connection and
// its commands.
#pragma once

#include <string_view>

// The read handler of a console connection.
void consoleRead(int con);
// Runs one command line (without its newline) and writes the prompt.
void runConsoleCommand(std::string_view line);
// "debugcom on" / "debugcom off": the extra commands.
void setExtraCommands(bool on);
bool extraCommandsAreOn();

