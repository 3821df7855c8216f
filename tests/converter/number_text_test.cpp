#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "writer/number_text.h"

namespace {

std::string printfText(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string generalText(double value) {
    std::string text = "x";
    appendGeneral(text, value);
    return text.substr(1);
}

double fromBits(std::uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(NumberText, GeneralMatchesPrintfOnTrickyValues) {
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0,
                             // Where the fixed form gives way to the exponent form.
                             1e-5, 1e-4, 0.0001, 0.00009999995, 0.000099999949, 123456, 1234567,
                             999999, 999999.5, 9999995, 999999.4999, 100000, 1e6, 1e5,
                             // Rounding that carries into a new digit or a new exponent.
                             9.999995, 9.9999949, 0.99999951, 99999.95, 1.0000005, 0.9999995,
                             // Exact halves: printf rounds the binary value, never a decimal.
                             0.5, 2.5, 1234565, 1234575, 0.1234565, 1.5e-7, 12345650000.0,
                             // Extremes of the range.
                             1e300, -1e300, 1.7976931348623157e308, 2.2250738585072014e-308,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(), 4.9406564584124654e-324,
                             1e-310, 1e-100, 1e100, 1e22, 1e23,
                             // Values as a world file holds them, and their negatives.
                             2.3235, -0.3096, 0.905, -1.6779, 0.7775, 12.5, 3.14159265358979,
                             -273.15};
    for (double value : values) {
        EXPECT_EQ(generalText(value), printfText("%g", value)) << printfText("%.17g", value);
        EXPECT_EQ(generalText(-value), printfText("%g", -value)) << printfText("%.17g", -value);
    }
}

// VRML has no text for them: whatever reaches the printer still reads back
// as a number.
TEST(NumberText, GeneralWritesNoInfinityOrNan) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {{inf, "1.79769e+308"},
                 {-inf, "-1.79769e+308"},
                 {std::nan(""), "0"},
                 {-std::nan(""), "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(generalText(c.value), c.text);
        EXPECT_TRUE(std::isfinite(std::strtod(generalText(c.value).c_str(), nullptr)));
    }
}

// Every kind of finite double: random bit patterns, denormals, short decimals as a file
// holds them, and values close to a six-digit rounding point.
TEST(NumberText, GeneralMatchesPrintfOnManyValues) {
    std::mt19937_64 random(20261213);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::uniform_int_distribution<int> digitCount(1, 9);
    int mismatches = 0;
    auto check = [&](double value) {
        if (!std::isfinite(value))
            return;
        if (mismatches < 20 && generalText(value) != printfText("%g", value)) {
            ++mismatches;
            ADD_FAILURE() << printfText("%.17g", value) << ": " << generalText(value)
                          << " != " << printfText("%g", value);
        }
    };
    for (int i = 0; i < 300000; ++i) {
        check(fromBits(random()));
        check(fromBits(random() & 0x800FFFFFFFFFFFFFULL)); // below the normal range
        // Any digits between about 1e-19 and 1e23.
        check(fromBits((random() & 0x800FFFFFFFFFFFFFULL) | ((960 + random() % 140) << 52)));
        const int digits = digitCount(random);
        const long mantissa =
            static_cast<long>(random() % 1000000000UL) % static_cast<long>(std::pow(10, digits));
        char text[64];
        std::snprintf(text, sizeof text, "%lde%d", mantissa, exponent(random));
        check(std::strtod(text, nullptr));
        // A six-digit value with a 5 in the seventh place, then moved by one
        // step of the binary value either way.
        std::snprintf(text, sizeof text, "%ld5e%d", 100000 + static_cast<long>(random() % 900000),
                      exponent(random));
        const double half = std::strtod(text, nullptr);
        check(half);
        check(std::nextafter(half, 0.0));
        check(std::nextafter(half, 1e308));
    }
    // Powers of ten and their neighbours, where the exponent changes.
    for (int e = -30; e <= 30; ++e) {
        const double power = std::pow(10.0, e);
        for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e308),
                             power * 0.9999995, power * 0.99999949, power * 0.99999951})
            check(value);
    }
}

// Every six-digit mantissa, so every pattern of trailing zeros the digits
// can end in, in the fixed form with and without a whole part.
TEST(NumberText, GeneralMatchesPrintfOnEverySixDigitMantissa) {
    int mismatches = 0;
    for (long mantissa = 100000; mantissa <= 999999; ++mantissa) {
        for (const char* exponent : {"e-3", "e-7"}) {
            char text[32];
            std::snprintf(text, sizeof text, "%ld%s", mantissa, exponent);
            const double value = std::strtod(text, nullptr);
            if (mismatches < 20 && generalText(value) != printfText("%g", value)) {
                ++mismatches;
                ADD_FAILURE() << text << ": " << generalText(value)
                              << " != " << printfText("%g", value);
            }
        }
    }
}

std::string printfInteger(long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

std::string integerText(long value) {
    std::string text = "x";
    appendInteger(text, value);
    return text.substr(1);
}

TEST(NumberText, IntegerMatchesPrintf) {
    const long values[] = {0,
                           -1,
                           7,
                           10,
                           -10,
                           123456789,
                           std::numeric_limits<long>::max(),
                           std::numeric_limits<long>::min()};
    for (long value : values) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%ld", value);
        std::string text;
        appendInteger(text, value);
        EXPECT_EQ(text, expected);
    }
}

// Every count of digits, each side of where one more is needed, and every
// value that has up to six digits or eight digits ending in two zeros.
TEST(NumberText, IntegerMatchesPrintfOnEveryLength) {
    int mismatches = 0;
    auto check = [&](long value) {
        if (mismatches < 20 && integerText(value) != printfInteger(value)) {
            ++mismatches;
            ADD_FAILURE() << integerText(value) << " != " << printfInteger(value);
        }
    };
    long power = 1;
    for (int digits = 1; digits <= 18; ++digits, power *= 10)
        for (long value : {power - 1, power, power + 1, 5 * power, 9 * power + 1})
            for (long sign : {1L, -1L})
                check(sign * value);
    for (long value = -999999; value <= 999999; ++value)
        check(value);
    for (long value = 0; value < 100000000; value += 100)
        check(value);
}

} // namespace
