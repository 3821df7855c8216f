// The administrator console: the line input of the console connection and
// its commands.
#pragma once

// The read handler of a console connection.
void consoleRead(int con);
