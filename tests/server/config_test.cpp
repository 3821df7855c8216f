#include "config.h"
#include "output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string console;
std::string standardError;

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
        path = fs::temp_directory_path() /
               ("config_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cnf");
    }

    void TearDown() override {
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

std::string text(int value) {
    return std::to_string(value);
}
std::string text(bool value) {
    return value ? "true" : "false";
}
std::string text(const std::string& value) {
    return value;
}

struct LineCase {
    const char* line;
    std::string (*setting)();
    const char* expected;
    const char* error; // "" when the line is fine
};

#define SETTING(field) [] { return text(serverSettings.field); }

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
    // A key without value.
    {"ClockTick\n", SETTING(ClockTick), "120", "ClockTick"},
    {"ClockTick    \n", SETTING(ClockTick), "120", "ClockTick"},
    {"ClockTick # none\n", SETTING(ClockTick), "120", "ClockTick"},
    {"ClockTick#60\n", SETTING(ClockTick), "120", "ClockTick"},
    // Comments, blank lines and unknown keys are passed over in silence.
    {"   # ServerPort 6000\n", SETTING(ServerPort), "5126", ""},
    {"\n", SETTING(ServerPort), "5126", ""},
    {"\t \r\n", SETTING(ServerPort), "5126", ""},
    {"ServerPorts 6000\n", SETTING(ServerPort), "5126", ""},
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
        setDefaultSettings();
        standardError.clear();
        const std::string_view key(c.error);
        const bool refusesTheStart = key == "ServerPort" || key == "serverPort" ||
                                     key == "AdminPasswd";
        ASSERT_EQ(readText(c.line), refusesTheStart ? ConfigRefused : 0);
        EXPECT_EQ(c.setting(), c.expected);
        std::string error =
            *c.error ? std::string("[E] Error in config file : ") + c.error + "\n" : "";
        EXPECT_EQ(standardError, error);
    }
}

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
    ASSERT_EQ(readText("ServerPort 6000\nKrapAccept True\nAdminPasswd secret\n"), 0);
    ASSERT_EQ(readText("ClockTick 60\nKrapAccept False\n"), 0);
    EXPECT_EQ(serverSettings.ServerPort, 6000);
    EXPECT_EQ(serverSettings.ClockTick, 60);
    EXPECT_TRUE(serverSettings.KrapAccept);
    EXPECT_TRUE(adminPasswordIsSet());
}

TEST_F(ConfigTest, BadLinesDoNotStopTheReading) {
    ASSERT_EQ(readText("VAuraSize x\nMaxUserNum 99\nLogStoreNum 3\n"), 0);
    EXPECT_EQ(standardError, "[E] Error in config file : VAuraSize\n"
                             "[E] Error in config file : MaxUserNum\n");
    EXPECT_EQ(serverSettings.LogStoreNum, 3);
}

// A port the server cannot be reached on, or a console password it would not
// keep whole, keeps it from starting: the file is still read to its end.
TEST_F(ConfigTest, APortOrPasswordThatCannotBeUsedRefusesTheStart) {
    EXPECT_EQ(readText("ServerPort 0\nLogStoreNum 3\n"), ConfigRefused);
    EXPECT_EQ(serverSettings.LogStoreNum, 3);
    EXPECT_EQ(readText("ServerPort -5\n"), ConfigRefused);
    EXPECT_EQ(readText("AdminPasswd yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n"), ConfigRefused);
    EXPECT_EQ(readText("ServerPort 6000\nAdminPasswd zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\n"), 0);
    EXPECT_EQ(serverSettings.AdminPasswd, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
}

TEST_F(ConfigTest, LongLinesAreReadWhole) {
    std::string folder = "/srv/" + std::string(400, 'd');
    // A line cut into pieces would turn its tail into a line of its own.
    std::string tail = std::string(300, ' ') + "ServerPort 6000";
    ASSERT_EQ(readText("ServerLogDir " + folder + "\n# " + tail + "\n"), 0);
    EXPECT_EQ(serverSettings.ServerLogDir, folder);
    EXPECT_EQ(serverSettings.ServerPort, 5126);
}

TEST_F(ConfigTest, UnreadableFileRefusesStart) {
    EXPECT_EQ(readConfigFile(path.string()), -1);
    EXPECT_EQ(readConfigFile(""), -1);
    EXPECT_EQ(readConfigFile(fs::temp_directory_path().string()), -1);
    EXPECT_EQ(readText(""), 0);
}

TEST_F(ConfigTest, SettingsDumpHidesThePasswordAndGatesDebugLines) {
    serverSettings.UIsock = 4;
    ASSERT_EQ(readText("AdminPasswd hunter2\n"), 0);
    printSettings();
    EXPECT_EQ(console.find("hunter2"), std::string::npos);
    EXPECT_NE(console.find("AdminPasswd    (set)\n"), std::string::npos);
    EXPECT_EQ(console.find("UseStdin"), std::string::npos);
    EXPECT_EQ(console.rfind("ConfigFile     brennock.cnf\nServerLogDir   ./log\n", 0), 0u);

    console.clear();
    setDefaultSettings();
    serverSettings.UIsock = 4;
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
