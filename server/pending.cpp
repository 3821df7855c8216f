// Minimal bodies of the server modules not built yet, kept in this one place.
// Each stands for the function named in its comment; move it out when the
// module that owns it is built.

#include "codec.h"
#include "config.h"
#include "connection.h"
#include "console.h"
#include "frame.h"
#include "handlers.h"
#include "output.h"
#include "user_agent_manager.h"

#include <array>

// ---- Administrator console (console.h) ---------------------------------------
// Reads and drops the console's input; a console that yields nothing is closed.

void consoleRead(int con) {
    std::array<std::uint8_t, 80> line;
    Connection* record = connectionTable->record(con);
    const int n = record ? readWaitingBytes(record->socket, line.data(), int(line.size())) : -1;
    if (n > 0)
        return;
    if (serverSettings.UIsock == 0)
        return;
    connectionTable->closeConsoles();
    printLogged("[W] admin read error\n");
}
