/*
 * Tests how configuration files are read. Each case writes text to a throwaway file, reads it with
 * readConfigFile into the global serverSettings, and checks the setting and the messages sent
 * through the error writer. SetUp resets the settings and points the console and error writers at
 * two captured strings; TearDown restores the defaults and unhooks both writers. readConfigFile
 * returns 0 when the file was read, even if bad lines were reported. It returns ConfigRefused when
 * a key's value keeps the server from starting, ConfigTooLarge past MaxConfigFileBytes, and -1
 * when the file cannot be read.
 */
#include "config.h"
#include "output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Filled by captureConsole and captureError, and cleared by SetUp and by cases that read more than
// once, so each check sees only its own messages.
std::string console;
std::string standardError;

// The int argument is not used; only the text is kept.
void captureConsole(int, std::string_view text) {
    console += text;
}
void captureError(std::string_view text) {
    standardError += text;
}

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDefaultSettings();
        console.clear();
        standardError.clear();
        setConsoleWriter(captureConsole);
        setErrorWriter(captureError);
        // The process id and the test name make the file name unique, so runs of this binary at
        // the same time and tests run one after another never share a file.
        path = fs::temp_directory_path() /
               ("config_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cnf");
    }

    void TearDown() override {
        // The writers are unhooked with nullptr and the settings put back, so the next test, in
        // this file or another, starts from the defaults.
        setDebugOutput(false);
        setConsoleWriter(nullptr);
        setErrorWriter(nullptr);
        setDefaultSettings();
        fs::remove(path);
    }

    int readText(const std::string& text) {
        // A fresh file each time: the file system writes a file cut to
        // nothing and written again out to the disk on closing, a wait of
        // milliseconds per case.
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << text;
        return readConfigFile(path.string());
    }

    fs::path path;
};

// Each setting is turned into text so that one table can compare int, bool and string settings; a
// bool reads as true or false.
std::string text(int value) {
    return std::to_string(value);
}
std::string text(bool value) {
    return value ? "true" : "false";
}
std::string text(const std::string& value) {
    return value;
}

// One configuration line, a function that fetches the setting the line should touch, the text that
// setting must hold afterward, and the key the error line must name.
struct LineCase {
    const char* line;
    std::string (*setting)();
    const char* expected;
    const char* error; // "" when the line is fine
};

// The lambda has no captures, so it converts to the plain function pointer in LineCase, and it
// reads the field only when called, after the file has been read.
#define SETTING(field) [] { return text(serverSettings.field); }

// A refused value leaves the setting at its default, as the expected column shows: ServerPort
// stays 5126, TcpRecBuffer 51200, MaxUserNum 12 and LogMaxBytes 16777216. The error names the key
// as the file spelt it, as serverPort shows, and a KrapAccept value other than true reads as false
// without an error.
const LineCase lineCases[] = {
    // Keys are case-blind; "#" and line ends close values.
    {"serverport 6000\n", SETTING(ServerPort), "6000", ""},
    {"SERVERPORT\t6000\n", SETTING(ServerPort), "6000", ""},
    {"  ServerPort 6000 # the port\n", SETTING(ServerPort), "6000", ""},
    {"ServerPort 6000#the port\n", SETTING(ServerPort), "6000", ""},
    {"ServerPort 6000 7000\n", SETTING(ServerPort), "6000", ""},
    {"ServerPort 6000\r\n", SETTING(ServerPort), "6000", ""},
    {"ServerPort 6000", SETTING(ServerPort), "6000", ""},
    {"ServerPort 0\n", SETTING(ServerPort), "5126", "ServerPort"},
    {"ServerPort 71686\n", SETTING(ServerPort), "5126", "ServerPort"},
    {"ServerPort 65535\n", SETTING(ServerPort), "65535", ""},
    // Integers are taken whole, unsigned and within their range.
    {"ServerPort 60a0\n", SETTING(ServerPort), "5126", "ServerPort"},
    {"ServerPort -1\n", SETTING(ServerPort), "5126", "ServerPort"},
    {"ServerPort +6000\n", SETTING(ServerPort), "5126", "ServerPort"},
    {"ServerPort 70536\n", SETTING(ServerPort), "5126", "ServerPort"},
    {"serverPort 99999999999999999999\n", SETTING(ServerPort), "5126", "serverPort"},
    {"TcpRecBuffer 2147483648\n", SETTING(TcpRecBuffer), "51200", "TcpRecBuffer"},
    {"TcpRecBuffer 2147483647\n", SETTING(TcpRecBuffer), "2147483647", ""},
    {"MaxUserNum 13\n", SETTING(MaxUserNum), "12", "MaxUserNum"},
    {"MaxUserNum 4\n", SETTING(MaxUserNum), "4", ""},
    {"LogRenameTime 24\n", SETTING(LogRenameTime), "24", ""},
    {"LogRenameTime 25\n", SETTING(LogRenameTime), "0", "LogRenameTime"},
    {"ClockTick 2147484\n", SETTING(ClockTick), "120", "ClockTick"},
    {"IdleDiscTime 30\n", SETTING(IdleDiscTime), "30", ""},
    // Limits that would leave the server unusable.
    {"MaxOpeningsPerAddress 0\n", SETTING(MaxOpeningsPerAddress), "4", "MaxOpeningsPerAddress"},
    {"MaxOpeningsPerAddress 1\n", SETTING(MaxOpeningsPerAddress), "1", ""},
    {"OpeningTimeOut 0\n", SETTING(OpeningTimeOut), "10", "OpeningTimeOut"},
    {"OpeningTimeOut 1\n", SETTING(OpeningTimeOut), "1", ""},
    {"LogMaxBytes 1\n", SETTING(LogMaxBytes), "16777216", "LogMaxBytes"},
    {"LogMaxBytes 4095\n", SETTING(LogMaxBytes), "16777216", "LogMaxBytes"},
    {"LogMaxBytes 4096\n", SETTING(LogMaxBytes), "4096", ""},
    {"LogMaxBytes 0\n", SETTING(LogMaxBytes), "0", ""},
    // A key without value.
    {"ClockTick\n", SETTING(ClockTick), "120", "ClockTick"},
    {"ClockTick    \n", SETTING(ClockTick), "120", "ClockTick"},
    {"ClockTick # none\n", SETTING(ClockTick), "120", "ClockTick"},
    {"ClockTick#60\n", SETTING(ClockTick), "120", "ClockTick"},
    // Comments and blank lines are passed over in silence.
    {"   # ServerPort 6000\n", SETTING(ServerPort), "5126", ""},
    {"\n", SETTING(ServerPort), "5126", ""},
    {"\t \r\n", SETTING(ServerPort), "5126", ""},
    // Text keys.
    {"ServerLogDir /var/log/brennock extra\n", SETTING(ServerLogDir), "/var/log/brennock", ""},
    {"AdminPasswd longpassword\n", SETTING(AdminPasswd), "longpassword", ""},
    // Longer than the console opening holds: refused rather than shortened.
    {"AdminPasswd xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", SETTING(AdminPasswdChk), "false", "AdminPasswd"},
    {"AdminPasswd short\n", SETTING(AdminPasswdChk), "true", ""},
    {"AdminPasswd\n", SETTING(AdminPasswdChk), "false", "AdminPasswd"},
    {"KrapAccept true\n", SETTING(KrapAccept), "true", ""},
    {"KrapAccept TRUE\n", SETTING(KrapAccept), "true", ""},
    {"KrapAccept yes\n", SETTING(KrapAccept), "false", ""},
    {"KrapAccept\n", SETTING(KrapAccept), "false", "KrapAccept"},
    {"AuthInterfaceType socket authd 30\n", SETTING(AuthSocketName), "authd", ""},
    {"AuthInterfaceType Socket\tauthd\t30 # daemon\n", SETTING(AuthTimeOut), "30", ""},
    {"AuthInterfaceType Socket authd 30\n", SETTING(AuthInterface), "true", ""},
    {"AuthInterfaceType Socket authd\n", SETTING(AuthInterface), "false", "AuthInterfaceType"},
    {"AuthInterfaceType Pipe authd 30\n", SETTING(AuthInterface), "false", "AuthInterfaceType"},
    {"AuthInterfaceType Socket authd 3x\n", SETTING(AuthTimeOut), "120", "AuthInterfaceType"},
};

TEST_F(ConfigTest, EachLineSetsItsSettingOrReportsTheKey) {
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.line);
        // Every case starts from the defaults and an empty error text, since reading a file
        // changes only the keys it holds.
        setDefaultSettings();
        standardError.clear();
        const std::string_view key(c.error);
        // Only these keys make the read return ConfigRefused; any other error is just reported,
        // and the read returns 0.
        const bool refusesTheStart = key == "ServerPort" || key == "serverPort" ||
                                     key == "AdminPasswd" || key == "MaxOpeningsPerAddress" ||
                                     key == "OpeningTimeOut" || key == "LogMaxBytes";
        ASSERT_EQ(readText(c.line), refusesTheStart ? ConfigRefused : 0);
        EXPECT_EQ(c.setting(), c.expected);
        // An empty error column means no message at all; otherwise the output must be exactly one
        // line naming the key.
        std::string error =
            *c.error ? std::string("[E] Error in config file : ") + c.error + "\n" : "";
        EXPECT_EQ(standardError, error);
    }
}

// Settings are not reset between these reads. Lowering VAuraSize to 20 pulls the AAuraSize of 30
// down with it, while a file that raises VAuraSize first lets AAuraSize 80 stand.
TEST_F(ConfigTest, AudioAuraNeverExceedsVisualAura) {
    ASSERT_EQ(readText("AAuraSize 50\n"), 0);
    EXPECT_EQ(serverSettings.AAuraSize, 30);
    ASSERT_EQ(readText("VAuraSize 20\n"), 0);
    EXPECT_EQ(serverSettings.AAuraSize, 20);
    ASSERT_EQ(readText("VAuraSize 100\nAAuraSize 80\n"), 0);
    EXPECT_EQ(serverSettings.VAuraSize, 100);
    EXPECT_EQ(serverSettings.AAuraSize, 80);
}

TEST_F(ConfigTest, FileIsReadOnTopOfTheCurrentSettings) {
    // The second file names neither ServerPort nor AdminPasswd, so their values from the first
    // read survive it.
    ASSERT_EQ(readText("ServerPort 6000\nKrapAccept True\nAdminPasswd secret\n"), 0);
    ASSERT_EQ(readText("ClockTick 60\nKrapAccept False\n"), 0);
    EXPECT_EQ(serverSettings.ServerPort, 6000);
    EXPECT_EQ(serverSettings.ClockTick, 60);
    EXPECT_TRUE(serverSettings.KrapAccept);
    EXPECT_TRUE(adminPasswordIsSet());
}

TEST_F(ConfigTest, BadLinesDoNotStopTheReading) {
    // Both bad lines are reported in file order, the read still reaches LogStoreNum, and neither
    // error refuses the start.
    ASSERT_EQ(readText("VAuraSize x\nMaxUserNum 99\nLogStoreNum 3\n"), 0);
    EXPECT_EQ(standardError, "[E] Error in config file : VAuraSize\n"
                             "[E] Error in config file : MaxUserNum\n");
    EXPECT_EQ(serverSettings.LogStoreNum, 3);
}

// A port the server cannot be reached on, or a console password it would not
// keep whole (too long, or more than one word), keeps it from starting: the
// file is still read to its end.
TEST_F(ConfigTest, APortOrPasswordThatCannotBeUsedRefusesTheStart) {
    // The bad port refuses the start, yet LogStoreNum on the next line is still applied. "s3cret
    // pass" is two words and is refused, unlike a ServerLogDir, whose extra words are dropped; 64
    // characters is the longest password taken.
    EXPECT_EQ(readText("ServerPort 0\nLogStoreNum 3\n"), ConfigRefused);
    EXPECT_EQ(serverSettings.LogStoreNum, 3);
    EXPECT_EQ(readText("ServerPort -5\n"), ConfigRefused);
    EXPECT_EQ(readText("AdminPasswd yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n"), ConfigRefused);
    EXPECT_EQ(readText("AdminPasswd s3cret pass\n"), ConfigRefused);
    EXPECT_EQ(readText("ServerPort 6000\nAdminPasswd zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\n"), 0);
    EXPECT_EQ(serverSettings.AdminPasswd, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
}

// The refusal names each key with its line and what it must be; the rest of
// the file is still read.
TEST_F(ConfigTest, TheRefusalNamesEachKeyAndItsLine) {
    ConfigRefusal refusal;
    std::ofstream(path, std::ios::binary)
        << "# limits\nMaxOpeningsPerAddress 0\nLogMaxBytes 1\nLogStoreNum 100000\n"
           "AdminPasswd\nServerPort 99999\n";
    ASSERT_EQ(readConfigFile(path.string(), &refusal), ConfigRefused);
    EXPECT_EQ(refusal.lines,
              (std::vector<std::string>{"line 2: MaxOpeningsPerAddress must be 1 to 2147483647",
                                        "line 3: LogMaxBytes must be 0 (no bound) or 4096 to "
                                        "2147483647",
                                        "line 5: AdminPasswd must be one word of 1 to 64 "
                                        "characters",
                                        "line 6: ServerPort must be 1 to 65535"}));
    EXPECT_EQ(serverSettings.LogStoreNum, 100000);
}

// Unknown keys are still ignored, but a misspelt one is seen; a byte-order
// mark that an editor put before the first key does not make it unknown.
TEST_F(ConfigTest, UnknownKeysAreIgnoredWithAWarningNamingTheKeyAndLine) {
    ASSERT_EQ(readText("\xEF\xBB\xBF"
                       "AdminPasswd secret\nServerPorts 6000\n\n  AdminPasword x # typo\r\n"),
              0);
    EXPECT_EQ(standardError, "[W] Unknown key in config file line 2 : ServerPorts ignored\n"
                             "[W] Unknown key in config file line 4 : AdminPasword ignored\n");
    EXPECT_TRUE(adminPasswordIsSet());
    EXPECT_EQ(serverSettings.AdminPasswd, "secret");
    EXPECT_EQ(serverSettings.ServerPort, 5126);

    // Only at the very start is it a byte-order mark; a key is shown escaped
    // and cut.
    standardError.clear();
    ASSERT_EQ(readText("ClockTick 60\n\xEF\xBB\xBF"
                       "ClockTick 30\n" +
                       std::string(100, 'k') + "\x1b 1\n"),
              0);
    EXPECT_EQ(serverSettings.ClockTick, 60);
    EXPECT_EQ(standardError, "[W] Unknown key in config file line 2 : \xEF\xBB\xBF"
                             "ClockTick ignored\n"
                             "[W] Unknown key in config file line 3 : " +
                                 std::string(40, 'k') + "... ignored\n");
}

// Nothing larger than a configuration file can be is read to its end: a
// device that never ends (/dev/zero) is refused at once.
TEST_F(ConfigTest, AFileLargerThanTheBoundIsRefused) {
    // The comment line is the bound less 17 bytes, and ClockTick adds 13, so the file is 4 bytes
    // under MaxConfigFileBytes and is read; one byte over the bound returns ConfigTooLarge.
    const std::string comment = "# " + std::string(MaxConfigFileBytes - 20, 'x') + "\n";
    EXPECT_EQ(readText(comment + "ClockTick 60\n"), 0);
    EXPECT_EQ(serverSettings.ClockTick, 60);
    EXPECT_EQ(readText(std::string(MaxConfigFileBytes + 1, '#')), ConfigTooLarge);
    EXPECT_EQ(readConfigFile("/dev/zero"), ConfigTooLarge);
}

TEST_F(ConfigTest, LongLinesAreReadWhole) {
    // The ServerLogDir line is over 400 characters and the comment line over 300; reading them
    // whole keeps the folder intact and keeps the ServerPort inside the comment from taking
    // effect.
    std::string folder = "/srv/" + std::string(400, 'd');
    // A line cut into pieces would turn its tail into a line of its own.
    std::string tail = std::string(300, ' ') + "ServerPort 6000";
    ASSERT_EQ(readText("ServerLogDir " + folder + "\n# " + tail + "\n"), 0);
    EXPECT_EQ(serverSettings.ServerLogDir, folder);
    EXPECT_EQ(serverSettings.ServerPort, 5126);
}

// Start says why a file cannot be read, from the system's error.
TEST_F(ConfigTest, UnreadableFileRefusesStart) {
    ConfigRefusal refusal;
    // A missing file returns -1 with ENOENT in refusal.error, and a directory gives EISDIR; an
    // empty file is a valid configuration that sets nothing.
    EXPECT_EQ(readConfigFile(path.string(), &refusal), -1);
    EXPECT_EQ(refusal.error, ENOENT);
    EXPECT_EQ(readConfigFile("", &refusal), -1);
    EXPECT_EQ(readConfigFile(fs::temp_directory_path().string(), &refusal), -1);
    EXPECT_EQ(refusal.error, EISDIR);
    EXPECT_EQ(readText(""), 0);
}

TEST_F(ConfigTest, SettingsDumpHidesThePasswordAndGatesDebugLines) {
    serverSettings.UIsock = 4;
    ASSERT_EQ(readText("AdminPasswd hunter2\n"), 0);
    // Without debug output, the dump opens with ConfigFile and ServerLogDir, leaves out the
    // UseStdin line, and shows only whether a password is set, never the password itself.
    printSettings();
    EXPECT_EQ(console.find("hunter2"), std::string::npos);
    EXPECT_NE(console.find("AdminPasswd    (set)\n"), std::string::npos);
    EXPECT_EQ(console.find("UseStdin"), std::string::npos);
    EXPECT_EQ(console.rfind("ConfigFile     brennock.cnf\nServerLogDir   ./log\n", 0), 0u);

    console.clear();
    setDefaultSettings();
    serverSettings.UIsock = 4;
    // With debug output on, the dump starts with the UseStdin line instead, and it prints (not
    // set) because the defaults have cleared the password.
    setDebugOutput(true);
    console.clear();
    printSettings();
    EXPECT_NE(console.find("AdminPasswd    (not set)\n"), std::string::npos);
    EXPECT_EQ(console.find("wendrask"), std::string::npos);
    EXPECT_EQ(console.rfind("UseStdin       False\n", 0), 0u);
    EXPECT_NE(console.find("MaxUserNum     12\nKrcpRecBuffer  10240\nTcpRecBuffer   51200\n"),
              std::string::npos);
}

} // namespace
