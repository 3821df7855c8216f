// Decimal texts must read as the very same double that strtod gives, bit for
// bit, whichever way the reader takes to get there: the writer prints what was
// read, and a last-bit difference can change a printed digit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "keywords.h"

namespace {

std::uint64_t bitsOf(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

void expectSameAsStrtod(const std::string& text) {
    SCOPED_TRACE("\"" + text + "\"");
    double read = 7.0;
    ASSERT_EQ(krPFatoiFloat(text.c_str(), &read), 0);
    EXPECT_EQ(bitsOf(read), bitsOf(std::strtod(text.c_str(), nullptr)));
}

TEST(DecimalText, ReadsEveryEdgeOfThePlainFormAsStrtodDoes) {
    const char* texts[] = {
        "0",
        "-0",
        "-0.0",
        "+0.",
        ".5",
        "-.5",
        "+7",
        "1.",
        "0.1",
        "0.3",
        "-2.675",
        "00012.5000",
        // Mantissas around 2^53 and the longest texts that still fit.
        "9007199254740992",
        "9007199254740993",
        "-9007199254740993.0",
        "900719925474099.3",
        "123456789012345678",
        "1234567890123456789",
        "12345678901234567890",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "4.9406564584124654",
        "1.7976931348623157",
        "3.14159265358979323846264338327950288",
        // Where the number text ends and something else begins.
        "1.5,",
        "3.25}",
        "2.5 ",
        "-8.125]",
        "1.5e3",
        "1.5E-3",
        "2.5x",
        "1.2.3",
        "7_",
        "0X1p3",
        "1e",
        "5inf",
        "12.5\xc3\xa4",
    };
    for (const char* text : texts)
        expectSameAsStrtod(text);
}

TEST(DecimalText, ReadsGeneratedDecimalsAsStrtodDoes) {
    // A fixed generator: the same texts on every run.
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 20000; ++i) {
        const int decimals = static_cast<int>(next() % 24);
        const std::uint64_t mantissa = next() % (std::uint64_t{1} << (1 + next() % 56));
        std::string digits = std::to_string(mantissa);
        if (static_cast<int>(digits.size()) <= decimals)
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        if (decimals > 0)
            digits.insert(digits.end() - decimals, '.');
        if (next() % 2)
            digits.insert(digits.begin(), '-');
        expectSameAsStrtod(digits);
    }
}

} // namespace
