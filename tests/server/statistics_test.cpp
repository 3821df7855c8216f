/*
 * Checks the per-socket byte counters and the console's trace, speed and user commands against
 * exact text. The fixture freezes the server clock at a set moment, so the headers show that
 * moment and rates divide by seconds the test itself moves forward. `run` clears the captured
 * console before each command, so it returns only that command's output. Each test gets fresh
 * statistics from `newTraceStatistics`, and the trace options test makes a new one for each case.
 */
#include "config.h"
#include "output.h"
#include "server_output_fixture.h"
#include "statistics.h"

#include <gtest/gtest.h>

namespace {

class StatisticsTest : public ServerOutputTest {
  protected:
    void SetUp() override {
        ServerOutputTest::SetUp();
        serverSettings.UIsock = 5;
        now = localTime(2026, 3, 5, 9, 7, 3);
        stats = newTraceStatistics();
    }

    void TearDown() override {
        ServerOutputTest::TearDown();
        // The settings are reset after the base teardown, so the changed `UIsock` does not reach
        // the next test.
        setDefaultSettings();
    }

    // Clearing the console first makes an exact comparison possible after earlier commands have
    // printed.
    std::string run(void (*command)(TraceStatistics&, std::string_view), std::string_view line) {
        console.clear();
        command(*stats, line);
        return console;
    }

    std::unique_ptr<TraceStatistics> stats;
};

const char* const EachHeader = "** Each SocketInfo  [09:07:03  3/ 5/26]";
const char* const AllHeader = "** All SocketInfo   [09:07:03  3/ 5/26]\n";

TEST_F(StatisticsTest, CountsAddUpPerSocketAndKeepTheLargestAmount) {
    addReceivedBytes(*stats, 8, 100, ByteCountClient);
    addReceivedBytes(*stats, 8, 300, ByteCountClient);
    addReceivedBytes(*stats, 8, 50, ByteCountClient);
    addSentBytes(*stats, 8, 7, ByteCountClient);
    EXPECT_EQ(stats->received[0].total, 450);
    EXPECT_EQ(stats->received[0].largest, 300);
    EXPECT_EQ(stats->sent[0].total, 7);
    EXPECT_EQ(stats->received[1].socket, -1);
}

TEST_F(StatisticsTest, RateBeforeAnyTraceCountsFromCreation) {
    addReceivedBytes(*stats, 8, 500, ByteCountClient);
    // No time has passed since creation: the divisor is still at least 1.
    EXPECT_EQ(run(runSocketSpeedCommand, "z 8"),
              std::string(EachHeader) + "  id = 8 (CLIENT)\n (R)   500b/s,(S)     0b/s\n");
    // The same 500 bytes over 10 seconds: 500 / 10 = 50.
    now += 10;
    EXPECT_NE(run(runSocketSpeedCommand, "z 8").find("(R)    50b/s"), std::string::npos);
}

TEST_F(StatisticsTest, RateCountsFromTheLastTraceStart) {
    // The bytes counted before the trace started still count, but the time does not: 3000 bytes
    // over the 30 seconds since `t` give 100b/s. An application count is shown as OBJECT.
    addSentBytes(*stats, 9, 3000, ByteCountApplication);
    now += 100;
    run(runTraceCommand, "t");
    now += 30;
    EXPECT_NE(
        run(runSocketSpeedCommand, "z 9").find("  id = 9 (OBJECT)\n (R)     0b/s,(S)   100b/s\n"),
        std::string::npos);
}

TEST_F(StatisticsTest, OnlyTheFirstTwelveSocketsAreCounted) {
    // Thirteen sockets, 100 to 112. Socket 112 is the thirteenth and finds no free entry, so it
    // reads as unused.
    for (int socket = 100; socket < 113; ++socket)
        addReceivedBytes(*stats, socket, 10, ByteCountClient);
    EXPECT_NE(run(runSocketSpeedCommand, "z 111").find("id = 111"), std::string::npos);
    EXPECT_EQ(run(runSocketSpeedCommand, "z 112"),
              std::string(EachHeader) + "\nNow Not Use OR Invalid Socket Number.\n");
}

TEST_F(StatisticsTest, FreeEntriesAreNeverTakenForASocket) {
    // -1 marks a free entry, so passing it as a socket must not claim one.
    addReceivedBytes(*stats, -1, 10, ByteCountClient);
    EXPECT_EQ(stats->received[0].socket, -1);
    EXPECT_EQ(run(runSocketSpeedCommand, "z -1"),
              std::string(EachHeader) + "\nNow Not Use OR Invalid Socket Number.\n");
}

TEST_F(StatisticsTest, TopFiveListsRankByTotalPerTypeAndDirection) {
    const struct {
        int socket;
        int bytes;
        int type;
    } reads[] = {
        {3, 100, ByteCountClient}, {4, 700, ByteCountClient},       {5, 300, ByteCountClient},
        {6, 300, ByteCountClient}, {7, 50, ByteCountClient},        {8, 20, ByteCountClient},
        {9, 10, ByteCountClient},  {10, 900, ByteCountApplication},
    };
    for (const auto& read : reads)
        addReceivedBytes(*stats, read.socket, read.bytes, read.type);
    addSentBytes(*stats, 4, 55, ByteCountClient);
    // Here the list shows each total divided by ten: 700 gives 70, and 55 sent gives 5 after
    // truncation. Sockets 5 and 6 tie at 300 and keep their order. Sockets 8 and 9 fall below the
    // top five.
    EXPECT_EQ(run(runSocketSpeedCommand, "z"),
              std::string(AllHeader) +
                  "Clnt(b/s)(R)  1.    70(  4) 2.    30(  5) 3.    30(  6) 4.    10(  3) "
                  "5.     5(  7) \n"
                  "Clnt(b/s)(S)  1.     5(  4) \n"
                  "Appl(b/s)(R)  1.    90( 10) \n"
                  "Appl(b/s)(S)  \n");
}

TEST_F(StatisticsTest, FreshStatisticsListNothing) {
    EXPECT_EQ(run(runSocketSpeedCommand, "z"),
              std::string(AllHeader) +
                  "Clnt(b/s)(R)  \nClnt(b/s)(S)  \nAppl(b/s)(R)  \nAppl(b/s)(S)  \n");
}

TEST_F(StatisticsTest, TraceTogglesAndTakesOptions) {
    EXPECT_EQ(run(runTraceCommand, "t"), "");
    EXPECT_TRUE(stats->trace);
    EXPECT_EQ(run(runTraceCommand, "t"), "Trace Release.\n");
    EXPECT_FALSE(stats->trace);

    const struct {
        const char* line;
        int period;
        bool krcp, d, socketSpeed;
    } cases[] = {
        {"t -t=5", 5, false, true, true},
        {"t -t=0", 1, false, true, true},
        {"t -t=x -krcp=on -d=off", 10, true, false, true},
        {"t -krcp=maybe -sock=off", 10, false, true, false},
        {"t -krcp -tt=5 -sockets=off", 10, false, true, true},
        {"t -t=99999999999", 10, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        stats = newTraceStatistics();
        run(runTraceCommand, c.line);
        EXPECT_TRUE(stats->trace);
        EXPECT_EQ(stats->period, c.period);
        EXPECT_EQ(stats->krcp, c.krcp);
        EXPECT_EQ(stats->d, c.d);
        EXPECT_EQ(stats->socketSpeed, c.socketSpeed);
    }
    // Options while tracing is on restart it instead of releasing it.
    EXPECT_EQ(run(runTraceCommand, "t -t=3"), "");
    EXPECT_TRUE(stats->trace);
}

TEST_F(StatisticsTest, SocketSpeedOffLeavesOnlyTheHeaders) {
    addReceivedBytes(*stats, 8, 500, ByteCountClient);
    run(runTraceCommand, "t -sock=off");
    EXPECT_EQ(run(runSocketSpeedCommand, "z"), AllHeader);
    EXPECT_EQ(run(runSocketSpeedCommand, "z 8"), EachHeader);
}

TEST_F(StatisticsTest, UserReportAndClearOption) {
    EXPECT_EQ(run(runUserCommand, "u"), "<********** Now Client INFOMAEION **********>\n"
                                        " Now No User \n"
                                        "\n"
                                        "<********** Connect History **********>\n"
                                        " No History \n");
    stats->connectHistory.push_back("someone");
    // `-cle` is not taken as `-clear`, so the history stays. The full option empties it and leaves
    // no clear request pending.
    EXPECT_EQ(run(runUserCommand, "u -cle"), "");
    EXPECT_EQ(stats->connectHistory.size(), 1u);
    EXPECT_EQ(run(runUserCommand, "u -clear"), "");
    EXPECT_TRUE(stats->connectHistory.empty());
    EXPECT_FALSE(stats->clearRequest);
}

} // namespace
