// Byte counts per socket and the console's trace and speed reports ("t",
// "u", "z"). Reports go out on the statistics route.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum ByteCountType { ByteCountClient = 0, ByteCountApplication = 1 };

struct ByteCount {
    int socket = -1; // -1 = free
    std::int64_t total = 0;
    std::int64_t largest = 0; // largest single amount
    int type = ByteCountClient;
    bool picked = false; // used while a top-five list is built
};

constexpr int ByteCountEntries = 12;

struct TraceStatistics {
    std::time_t traceStart = 0;
    std::time_t traceEnd = 0;
    // Start of the byte-rate period: the creation time until tracing is first
    // switched on, so a rate asked for early never divides by an unset time.
    std::time_t rateStart = 0;
    bool trace = false;
    bool krcp = false;
    bool krap = false;
    bool d = true;
    bool p = false;
    int period = 10; // seconds, never below 1
    std::array<ByteCount, ByteCountEntries> received;
    std::array<ByteCount, ByteCountEntries> sent;
    bool socketSpeed = true;
    bool clearRequest = false;
    // Per-user records; nothing in this server adds any.
    std::vector<std::string> users;
    std::vector<std::string> connectHistory;
};

// Made at Start, dropped at Stop.
std::unique_ptr<TraceStatistics> newTraceStatistics();

// Called for every read that returned bytes and every send or queueing.
// The tables keep the first twelve sockets seen; others are not counted.
void addReceivedBytes(TraceStatistics& stats, int socket, std::int64_t bytes, int type);
void addSentBytes(TraceStatistics& stats, int socket, std::int64_t bytes, int type);

// Console commands; line is the whole command line, its first word the letter.
void runTraceCommand(TraceStatistics& stats, std::string_view line);       // "t"
void runUserCommand(TraceStatistics& stats, std::string_view line);        // "u"
void runSocketSpeedCommand(TraceStatistics& stats, std::string_view line); // "z"
