// The server's output in a test: settings at their defaults, the server's
// clock stopped at whatever time the test sets, and the console's text
// captured.
#pragma once

#include "config.h"
#include "output.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <string_view>

class ServerOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDefaultSettings();
        console.clear();
        now = 0;
        setServerClock(clock);
        setConsoleWriter(captureConsole);
    }

    void TearDown() override {
        setServerClock(nullptr);
        setConsoleWriter(nullptr);
    }

    static std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
        std::tm parts{};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        parts.tm_sec = second;
        parts.tm_isdst = -1;
        return std::mktime(&parts);
    }

    // The server's writers take plain functions, so what they reach is static.
    inline static std::string console;
    inline static std::time_t now = 0;

  private:
    static std::time_t clock() { return now; }
    static void captureConsole(int, std::string_view text) { console += text; }
};
