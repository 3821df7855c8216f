// The operator's control panel: Start and Stop, the Port and Config
// dialogs, the inspection commands and the Status View, run on the terminal
// as commands read line by line (platform/terminal_panel.h). Questions a
// desktop would ask in a message box are asked as a line and answered by
// the next line typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Opens the panel on the main thread, after the main window exists and the
// worker runs; closed after the message loop.
void openControlPanel();
void closeControlPanel();
// Tells the one at the terminal that the panel waits for commands.
void greetOnTerminal();

// Whether the console's "quit" leaves the program to the panel: it was
// launched without --start and its input is still open, so the server can be
// started again.
bool panelCanRestartServer();
// Tells the one at the terminal that the console's "quit" stopped the server.
void sayServerQuitByConsole();

// The port Start listens on: ServerPort, or the Port dialog's own number.
int controlPanelPort();

// One command line, as if typed on the terminal (the panel's input calls it).
void runPanelLine(std::string_view line);

// The Status View's text lines: the running state and chosen port, then one
// line per user (name and creation time), or "No User".
std::vector<std::string> statusViewLines();
