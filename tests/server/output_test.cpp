/*
 * Tests the server's output routes against a fixed clock and a log folder of each test's own:
 * plain, logged, debug, error and statistics text each reach their own mix of console, log file
 * and error writer. The log file is L<port>.<n> under ServerLogDir; tests open it, print, close it
 * and read it back, so expectations include its timestamps. Rotation, the three-slot timer table
 * and the next rotation time are checked with the same clock, which tests move by changing now.
 */
#include "config.h"
#include "output.h"
#include "server_output_fixture.h"
#include "temp_folder.h"

#include <optional>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Everything the error writer receives; cleared in SetUp and before each route case so a check
// sees only that case's errors.
std::string standardError;

// Installed in SetUp so the error route lands in standardError instead of the process's own
// standard error.
void captureError(std::string_view text) {
    standardError += text;
}

// A file that cannot be opened inserts nothing, so it reads as an empty string, the same as an
// empty file.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Settings, console, clock and a log folder of the test's own.
class OutputTest : public ServerOutputTest {
  protected:
    void SetUp() override {
        ServerOutputTest::SetUp();
        standardError.clear();
        // Fixing the clock makes every log stamp read 03/05/26 10:15:00 until a test moves now.
        now = localTime(2026, 3, 5, 10, 15, 0);
        setErrorWriter(captureError);
        folder = temp.emplace("output_test_").path();
        serverSettings.ServerLogDir = (folder / "log").string();
    }

    // The log is closed before the folder is deleted, and UIsock and debug output are reset so the
    // next test starts without a console socket.
    void TearDown() override {
        closeLog();
        setDebugOutput(false);
        setErrorWriter(nullptr);
        serverSettings.UIsock = 0;
        temp.reset();
        ServerOutputTest::TearDown();
    }

    // With the fixture's port 5126, logPath(0) is <folder>/log/L5126.0, the name logFileName(0) is
    // expected to give.
    fs::path logPath(int number) const {
        return folder / "log" /
               std::string("L")
                   .append(std::to_string(serverSettings.ServerPort))
                   .append(".")
                   .append(std::to_string(number));
    }

    // Console is cleared after opening so later expectations see only what the test itself prints.
    void openQuietLog() {
        ASSERT_EQ(openLog(), 0);
        console.clear();
    }

    // Optional so TearDown can delete the folder at a chosen point, after the log is closed.
    std::optional<TempFolder> temp;
    fs::path folder;
};

TEST_F(OutputTest, LogIsNamedAfterFolderAndPortAndLinesCarryTheTimeStamp) {
    // A nonzero UIsock gives output a console; the test without one shows console staying empty.
    serverSettings.UIsock = 7;
    ASSERT_EQ(openLog(), 0);
    EXPECT_EQ(logFileName(0), serverSettings.ServerLogDir + "/L5126.0");
    printLogged("[W] something %d\n", 42);
    EXPECT_EQ(readFile(logPath(0)), "03/05/26 10:15:00 [W] something 42\n");
    EXPECT_EQ(console, "[W] something 42\n");
}

TEST_F(OutputTest, LogIsAppendedToAcrossStarts) {
    openQuietLog();
    printLogged("first\n");
    closeLog();
    // 61 seconds on gives the 10:16:01 stamp, and both lines in one file show reopening appends
    // instead of truncating.
    now += 61;
    openQuietLog();
    printLogged("second\n");
    EXPECT_EQ(readFile(logPath(0)), "03/05/26 10:15:00 first\n03/05/26 10:16:01 second\n");
}

// An empty string in a column means nothing at all may reach that place.
struct RouteCase {
    const char* name;
    void (*print)(const char* text);
    bool debugOn;
    const char* console;
    const char* log;
    const char* standardError;
};

// Errors reach the log and the error writer but not the console; statistics reach the log without
// a timestamp; debug text reaches anything only while debug output is on.
const RouteCase routeCases[] = {
    {"plain", [](const char* t) { printPlain("%s", t); }, false, "x\n", "", ""},
    {"logged", [](const char* t) { printLogged("%s", t); }, false, "x\n", "03/05/26 10:15:00 x\n",
     ""},
    {"debug off", [](const char* t) { printDebug("%s", t); }, false, "", "", ""},
    {"debug on", [](const char* t) { printDebug("%s", t); }, true, "x\n", "03/05/26 10:15:00 x\n",
     ""},
    {"error", [](const char* t) { printError("%s", t); }, false, "", "03/05/26 10:15:00 x\n",
     "x\n"},
    {"statistics", [](const char* t) { printStatistics("%s", t); }, false, "x\n", "x\n", ""},
};

TEST_F(OutputTest, EachRouteReachesItsOwnPlaces) {
    serverSettings.UIsock = 9;
    for (const RouteCase& route : routeCases) {
        SCOPED_TRACE(route.name);
        // Each case starts from a fresh log file so the read-back holds only that case's line.
        fs::remove(logPath(0));
        setDebugOutput(route.debugOn);
        openQuietLog();
        standardError.clear();
        route.print("x\n");
        EXPECT_EQ(console, route.console);
        EXPECT_EQ(standardError, route.standardError);
        closeLog();
        EXPECT_EQ(readFile(logPath(0)), route.log);
    }
}

// With no UIsock and no open log, only the error row writes anywhere, so standardError holds
// exactly one "x\n" from six prints.
TEST_F(OutputTest, WithoutConsoleAndLogOnlyErrorsAreWritten) {
    for (const RouteCase& route : routeCases) {
        SCOPED_TRACE(route.name);
        setDebugOutput(route.debugOn);
        route.print("x\n");
    }
    EXPECT_EQ(console, "");
    EXPECT_EQ(standardError, "x\n");
}

TEST_F(OutputTest, LongTextsAreNotCut) {
    serverSettings.UIsock = 3;
    std::string longText(5000, 'a');
    printPlain("%s|", longText.c_str());
    EXPECT_EQ(console, longText + "|");
}

TEST_F(OutputTest, PlainOutputGoesOnTheConsoleSocketWithoutEverBlocking) {
    // Removing the fixture's writer sends plain text to the real socket in UIsock.
    setConsoleWriter(nullptr);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    serverSettings.UIsock = ends[0];
    printPlain("krs> ");
    char received[16] = {};
    // Exactly five bytes: the prompt goes out as given, with nothing added.
    EXPECT_EQ(::recv(ends[1], received, sizeof received, 0), 5);
    EXPECT_STREQ(received, "krs> ");
    // Nobody reads: what the socket cannot take is dropped. A small send
    // buffer lets a small flood be more than it takes.
    const int small = 4096;
    ASSERT_EQ(::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    int taken = 0;
    socklen_t length = sizeof taken;
    // The size is read back because the kernel may not keep the size asked for; the flood is
    // sixteen times what it took. The test passes only if printPlain returns although nobody reads
    // ends[1].
    ASSERT_EQ(::getsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &taken, &length), 0);
    std::string flood(std::size_t(taken) * 16, 'x');
    printPlain("%s", flood.c_str());
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(OutputTest, DebugSwitchAnnouncesBothChanges) {
    serverSettings.UIsock = 3;
    openQuietLog();
    setDebugOutput(true);
    EXPECT_TRUE(debugOutputIsOn());
    setDebugOutput(false);
    EXPECT_FALSE(debugOutputIsOn());
    printDebug("hidden\n");
    // Both switches are announced on console and log, while the debug line printed after switching
    // off appears nowhere.
    EXPECT_EQ(console, "Debug ON\nDebug OFF\n");
    EXPECT_EQ(readFile(logPath(0)), "03/05/26 10:15:00 Debug ON\n03/05/26 10:15:00 Debug OFF\n");
}

TEST_F(OutputTest, LogFolderThatCannotBeMadeLeavesTheServerWithoutLog) {
    // A plain file named log makes creating the log folder fail.
    std::ofstream(folder / "log") << "a file where the folder should be";
    EXPECT_EQ(openLog(), -1);
    EXPECT_FALSE(logIsOpen());
    EXPECT_EQ(standardError, "[E] cannot create dir '" + serverSettings.ServerLogDir +
                                 "'.\n[E] cannot open logfile\n");
}

TEST_F(OutputTest, FlushAndRotateNeedAnOpenLog) {
    serverSettings.UIsock = 3;
    flush_log();
    rename_log();
    // Without an open log, flush_log still announces itself before warning, and rename_log only
    // warns.
    EXPECT_EQ(console, "[M] Log flushing\n[W] flush_log : logfile is not opened yet.\n"
                       "[W] rename_log: logfile is not opened.\n");
}

// Four rotations with three kept: day 1 moves .1 to .2 to .3 and is overwritten by day 2 on the
// fourth, so .3 holds day 2 and no .4 exists. The rotation line and the overwrite warning are
// written into the current log before it becomes .1.
TEST_F(OutputTest, RotationKeepsLogStoreNumOldLogs) {
    serverSettings.LogStoreNum = 3;
    serverSettings.UIsock = 3;
    openQuietLog();
    for (int day = 1; day <= 4; ++day) {
        printLogged("day %d\n", day);
        console.clear();
        rename_log();
    }
    EXPECT_NE(console.find("[W] old log file " + logPath(3).string() + " is overwritten.\n"),
              std::string::npos);
    EXPECT_EQ(readFile(logPath(0)), "");
    EXPECT_EQ(readFile(logPath(1)), "03/05/26 10:15:00 day 4\n"
                                    "03/05/26 10:15:00 logfile Rotation.\n"
                                    "03/05/26 10:15:00 [W] old log file " +
                                        logPath(3).string() + " is overwritten.\n");
    EXPECT_EQ(readFile(logPath(3)),
              "03/05/26 10:15:00 day 2\n03/05/26 10:15:00 logfile Rotation.\n");
    EXPECT_FALSE(fs::exists(logPath(4)));
    EXPECT_TRUE(logIsOpen());
}

TEST_F(OutputTest, RotationLeavesOtherFilesOfTheFolderAlone) {
    serverSettings.LogStoreNum = 2;
    openQuietLog();
    // A name that is not exactly the port and a plain number, and another port's log, are left
    // untouched.
    std::ofstream(folder / "log" / "L5126.01") << "not a log number";
    std::ofstream(folder / "log" / "L6000.0") << "another port";
    rename_log();
    EXPECT_EQ(readFile(folder / "log" / "L5126.01"), "not a log number");
    EXPECT_EQ(readFile(folder / "log" / "L6000.0"), "another port");
    EXPECT_TRUE(fs::exists(logPath(1)));
}

// addTimer returns the slot index or -1 when all three are taken; out-of-range cancels are ignored
// and the freed slot 1 is the one reused.
TEST_F(OutputTest, TimerTableHasThreeSlots) {
    TimerTable table;
    auto nothing = [](TimerTable&) {};
    EXPECT_EQ(addTimer(table, now, nothing), 0);
    EXPECT_EQ(addTimer(table, now, nothing), 1);
    EXPECT_EQ(addTimer(table, now, nothing), 2);
    EXPECT_EQ(addTimer(table, now, nothing), -1);
    cancelTimer(table, 3);
    cancelTimer(table, -1);
    cancelTimer(table, 1);
    EXPECT_EQ(addTimer(table, now, nothing), 1);
}

TEST_F(OutputTest, DueTimersRunOnceAfterTheirTimeAndMayAddThemselvesAgain) {
    // Static so the captureless callback can count its calls.
    static int calls;
    calls = 0;
    TimerTable table;
    addTimer(table, now + 10, [](TimerTable& t) {
        ++calls;
        EXPECT_EQ(addTimer(t, serverTime() + 100, nullptr), 0);
    });
    // At exactly its due time the timer does not run; it runs one second later, once, and the
    // repeated run finds slot 0 newly due at now + 100.
    now += 10;
    runDueTimers(table);
    EXPECT_EQ(calls, 0);
    now += 1;
    runDueTimers(table);
    runDueTimers(table);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(table.slots[0].due, now + 100);
}

TEST_F(OutputTest, TimerListShowsCalendarTimes) {
    serverSettings.UIsock = 3;
    TimerTable table;
    addTimer(table, localTime(2026, 3, 6, 0, 0, 0), nullptr);
    listTimers(table);
    // Each slot is listed by index, a used one with its calendar time and an empty one as unused.
    EXPECT_EQ(console, "0:Fri Mar  6 00:00:00 2026\n1:unused\n2:unused\n");
}

struct RotationTimeCase {
    int hour, minute; // now
    int renameHour;
    int dueDay, dueHour;
};

TEST_F(OutputTest, NextRotationIsTheComingRenameHour) {
    // A rename hour still ahead today is due today (9:59 with 10 gives the 5th at 10:00); one
    // already reached, even 0:00 at 0:00, is due tomorrow, and 24 means midnight of the next day.
    const RotationTimeCase cases[] = {
        {10, 15, 0, 6, 0}, {10, 15, 11, 5, 11}, {10, 15, 10, 6, 10},
        {0, 0, 0, 6, 0},   {23, 59, 24, 6, 0},  {9, 59, 10, 5, 10},
    };
    for (const RotationTimeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " -> " << c.renameHour);
        EXPECT_EQ(nextLogRotationTime(localTime(2026, 3, 5, c.hour, c.minute, 0), c.renameHour),
                  localTime(2026, 3, c.dueDay, c.dueHour, 0, 0));
    }
}

TEST_F(OutputTest, DailyRotationRunsAtTheFirstTickAfterTheRenameHour) {
    openQuietLog();
    TimerTable table;
    ASSERT_EQ(addLogRotationTimer(table), 0);
    EXPECT_EQ(table.slots[0].due, localTime(2026, 3, 6, 0, 0, 0));
    printLogged("before\n");

    now = localTime(2026, 3, 6, 0, 0, 0);
    runDueTimers(table);
    EXPECT_FALSE(fs::exists(logPath(1)));

    // Rotation happens only on a run after midnight, here 120 seconds later, and reschedules for
    // the next midnight.
    now += 120;
    runDueTimers(table);
    EXPECT_TRUE(fs::exists(logPath(1)));
    EXPECT_EQ(readFile(logPath(0)), "");
    EXPECT_EQ(table.slots[0].due, localTime(2026, 3, 7, 0, 0, 0));
}

TEST_F(OutputTest, DailyRotationNeedsClockAndStoredLogs) {
    TimerTable table;
    // No stored logs or a zero ClockTick refuses the timer with -1.
    serverSettings.LogStoreNum = 0;
    EXPECT_EQ(addLogRotationTimer(table), -1);
    serverSettings.LogStoreNum = 10;
    serverSettings.ClockTick = 0;
    EXPECT_EQ(addLogRotationTimer(table), -1);
}

} // namespace
