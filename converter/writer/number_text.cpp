#include "number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr int kSignificant = 6; // "%g" without a precision

// The standard has to_chars with a precision give printf's bytes; it is
// exact for every value, and it is the slow way.
char* writeRounded(char* out, double value) {
    return std::to_chars(out, out + kNumberRoom, value, std::chars_format::general, kSignificant)
        .ptr;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Powers of ten that a double holds exactly: 1e0 .. 1e22.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLowestExponent = -17; // 5 - exponent stays within 22
constexpr int kHighestExponent = 27;
// 1e-17 .. 1e28, each the double nearest to it: where a decimal exponent
// starts, to within a rounding.
constexpr double kPowerStarts[] = {
    1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6,
    1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,  1e4,  1e5,  1e6,
    1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15, 1e16, 1e17, 1e18,
    1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27, 1e28};

// The decimal exponent of a positive normal value within the range above
// (or a value outside it): from its binary exponent to within one, then
// settled by one comparison. A value within a rounding of a power of ten may
// be taken for the exponent next to its own; the caller sees that by the
// size of the scaled value.
int decimalExponent(double magnitude) {
    const int binary = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
    // floor(binary * log10(2)), exact over the double range.
    int exponent = (binary * 78913) >> 18;
    const int next = exponent + 1;
    if (next >= kLowestExponent && next <= kHighestExponent + 1 &&
        magnitude >= kPowerStarts[next - kLowestExponent])
        exponent = next;
    return exponent;
}

} // namespace

// The six digits are the value scaled by a power of ten that a double holds
// exactly, rounded to a whole number. The scaling is one correctly rounded
// operation, so below a million it is off by less than 1e-10; only a result
// within 1e-9 of a half could round the other way than the exact value, and
// such values (exact halves among them, which printf rounds to even) take
// the exact path, as do values outside the scaled range.
char* writeGeneral(char* out, double value) {
    if (value == 0) {
        if (std::signbit(value))
            *out++ = '-';
        *out++ = '0';
        return out;
    }
    if (!std::isfinite(value)) {
        const double largest = std::numeric_limits<double>::max();
        return writeRounded(out, std::isnan(value) ? 0.0 : value > 0 ? largest : -largest);
    }
    const double magnitude = std::fabs(value);
    if (magnitude < std::numeric_limits<double>::min()) {
        return writeRounded(out, value);
    }
    int exponent = decimalExponent(magnitude);
    if (exponent < kLowestExponent || exponent > kHighestExponent) {
        return writeRounded(out, value);
    }
    const int scale = kSignificant - 1 - exponent;
    double scaled = scale >= 0 ? magnitude * kExactPowers[scale] : magnitude / kExactPowers[-scale];
    if (scaled < 99999 || scaled > 1000000) {
        return writeRounded(out, value);
    }
    long number = static_cast<long>(scaled); // positive: truncating is the floor
    const double fraction = scaled - static_cast<double>(number);
    if (std::fabs(fraction - 0.5) < 1e-9) {
        return writeRounded(out, value);
    }
    number += fraction > 0.5 ? 1 : 0;
    if (number < 100000) { // a value just below the power of ten it was taken for
        return writeRounded(out, value);
    }
    if (number >= 1000000) {
        number /= 10;
        ++exponent;
    }
    // The six digits, then zeros: every copy below is of eight bytes, which
    // the compiler makes one move, and the end is set by the real length.
    char digits[16] = {};
    const int pairs[] = {static_cast<int>(number / 10000), static_cast<int>(number / 100 % 100),
                         static_cast<int>(number % 100)};
    std::memcpy(digits, kDigitPairs + 2 * pairs[0], 2);
    std::memcpy(digits + 2, kDigitPairs + 2 * pairs[1], 2);
    std::memcpy(digits + 4, kDigitPairs + 2 * pairs[2], 2);
    int count = kSignificant;
    while (digits[count - 1] == '0') // the first digit is never 0
        --count;

    // At most 1 + 2 + 4 + 8 bytes are written before the end is set, well
    // within kNumberRoom.
    char* o = out;
    if (std::signbit(value))
        *o++ = '-';
    if (exponent < -4 || exponent >= kSignificant) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, 8);
            o += count - 1;
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        std::memcpy(o, kDigitPairs + 2 * magnitude, 2); // below 100 here
        o += 2;
    } else if (exponent >= 0) {
        // The digits dropped as trailing zeros were zeros: the whole part is
        // the first exponent + 1 of the six.
        const int whole = exponent + 1;
        std::memcpy(o, digits, 8);
        o += whole;
        if (count > whole) {
            *o++ = '.';
            std::memcpy(o, digits + whole, 8);
            o += count - whole;
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        std::memcpy(o, "0000", 4);
        o += -exponent - 1;
        std::memcpy(o, digits, 8);
        o += count;
    }
    return o;
}

void appendGeneral(std::string& text, double value) {
    char out[kNumberRoom];
    text.append(out, writeGeneral(out, value));
}

char* writeInteger(char* out, long value) {
    return std::to_chars(out, out + kNumberRoom, value).ptr;
}

void appendInteger(std::string& text, long value) {
    char out[kNumberRoom];
    text.append(out, writeInteger(out, value));
}
