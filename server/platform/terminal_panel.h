// The terminal side of the control panel: lines typed on standard input
// reach a window as posted messages, and the panel's own lines go to
// standard output. A desktop build would have a window with a menu and
// dialogs here; on a terminal every command is a line.
#pragma once

#include "platform/messages.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace win {

// wParam of the line message: 0 when lines wait, 1 once the input has ended.
constexpr WPARAM TerminalLinesWaiting = 0;
constexpr WPARAM TerminalInputEnded = 1;

// Starts reading lines from `inputFd` (standard input unless set otherwise)
// on a thread of its own; each line posts `message` to `window`. At the end
// of the input the thread posts once more with TerminalInputEnded and stops,
// so a process without a terminal reads nothing further and keeps running.
bool openTerminalPanel(HWND window, UINT message);
// True once the reader has posted TerminalInputEnded (until the next open):
// whatever is posted to the window afterwards comes after it.
bool terminalInputEnded();
// Stops the reading thread and waits for it.
void closeTerminalPanel();
// The oldest line read and not yet taken, without its line end.
bool takeTerminalLine(std::string& line);

// Where the lines are read from and written to (tests use their own).
void setTerminalInput(int fd);
void setTerminalOutput(std::FILE* stream);

// Writes text, or one line with its line end, to the terminal.
void writeTerminalText(std::string_view text);
void writeTerminalLine(std::string_view line);

} // namespace win
