// Server settings: built-in defaults, the configuration file read at every
// Start, and the settings dump of the administrator console.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ServerSettings {
    std::string ConfigFile = "brennock.cnf";
    std::string ServerLogDir = "./log";
    int ServerPort = 5126;
    // The console password is a setting like any other; it is only checked
    // once the configuration file names one (AdminPasswdChk).
    std::string AdminPasswd = "wendrask";
    bool AdminPasswdChk = false;
    int VAuraSize = 30;
    int AAuraSize = 30; // never larger than VAuraSize
    int MaxClientsInVAura = 8;
    int LogRenameTime = 0; // hour of the daily log rotation, 0-24
    int LogStoreNum = 10;  // old logs kept; 0 means no rotation
    // A log that reaches this size is rotated at once; 0 means no bound.
    int LogMaxBytes = 16 * 1024 * 1024;
    int MaxUserNum = 12;
    std::string AuthInterfaceType;
    std::string AuthSocketName;
    int AuthTimeOut = 120;
    bool AuthInterface = false;
    int TcpRecBuffer = 51200;
    int TcpSendBuffer = 51200;
    int KrcpAcceptVerMaj = 1;
    int KrcpAcceptVerMin = 1;
    int KeepConnectionTime = 0; // minutes
    int IdleWarnTime = 5;       // minutes; 0 means no warning
    int IdleDiscTime = 10;      // minutes; 0 means no forced quit
    int ClockTick = 120;        // seconds
    bool KrapAccept = false;
    // Seconds a new connection may take for its opening (hello, hella or
    // admin, and a browser's FindUserObject after its hello) before it is
    // closed, so silent peers cannot hold every connection record.
    int OpeningTimeOut = 10;
    // Silent peers of one address that may wait for a connection record
    // while every record is taken (opening_guard.h); the address's newest
    // beyond them are refused.
    int MaxOpeningsPerAddress = 4;

    // Run-time state shown in the dump beside the settings.
    bool UseStdin = false;
    bool DisplayMsg = false;
    bool TimerExpire = false;
    int UIsock = 0; // socket of the connected administrator console, 0 = none
    int UIcon = 0;  // its connection index
};

// Sizes fixed at build time, shown in the dump.
constexpr int KrcpRecBuffer = 10240;
constexpr int KRSendBuffer = 1024;
constexpr int KRSendQLen = 10;
constexpr int MaxUserSlots = 12;

// The one set of settings of the process.
extern ServerSettings serverSettings;

// Puts every setting back to its built-in value (program start only).
void setDefaultSettings();

// Why Start refuses a configuration file, for its error box.
struct ConfigRefusal {
    int error = 0; // errno when the file cannot be read
    // One line per value the server cannot run with, naming its key and line.
    std::vector<std::string> lines;
};

// Reads the configuration file on top of the current settings. Bad values are
// reported one by one on the error route and leave their setting unchanged;
// an unknown key is ignored with a warning naming it and its line, so that a
// misspelt key is seen. Returns 0, -1 when the file cannot be read,
// ConfigTooLarge for a file larger than MaxConfigFileBytes (a device or the
// wrong file, read no further), or ConfigRefused when a bad value is one the
// server must not run with (a port it cannot listen on, a console password it
// would not keep whole, a limit that would refuse every connection or rotate
// the log at every line); Start refuses to run on all three.
constexpr int ConfigRefused = -2;
constexpr int ConfigTooLarge = -3;
constexpr std::size_t MaxConfigFileBytes = 1024 * 1024;
int readConfigFile(const std::string& path, ConfigRefusal* refusal = nullptr);

// The longest console password: the whole of it must fit into the opening
// ("admin;", the password, a NUL) that the server reads.
constexpr int MaxAdminPasswordLength = 64;

// True when the console opening must carry the password.
bool adminPasswordIsSet();

// The settings dump of the console command "v". The password itself is never
// shown, only whether one is set.
void printSettings();
