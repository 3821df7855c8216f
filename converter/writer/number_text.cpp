#include "number_text.h"

#include <array>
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

// The eight decimal digits of a value below 1e8, one in each byte and the
// first in the lowest, as numbers 0..9: the value split in halves of four
// digits, each half in two of two and each of those in two digits, every
// split of all lanes at once by a multiplication that divides exactly
// within a lane's range (x / 100 as x * 10486 >> 20 for x below 10,000,
// x / 10 as x * 103 >> 10 for x below 100).
[[gnu::always_inline]] inline std::uint64_t digitLanes(std::uint32_t value) {
    std::uint64_t lanes = value / 10000 | std::uint64_t{value % 10000} << 32;
    const std::uint64_t hundreds = (lanes * 10486) >> 20 & 0x0000007F0000007FULL;
    lanes = hundreds | (lanes - hundreds * 100) << 16;
    const std::uint64_t tens = (lanes * 103) >> 10 & 0x000F000F000F000FULL;
    return tens | (lanes - tens * 10) << 8;
}

// The lanes as text, the first digit at out.
void storeDigits(char* out, std::uint64_t lanes) {
    const std::uint64_t text = lanes | 0x3030303030303030ULL;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &text, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            out[i] = static_cast<char>(text >> (8 * i));
    }
}

// The decimal exponent of a value whose binary exponent is b is
// floor(b * log10(2)) or one more, the more from where that next power of
// ten starts on. One row per binary exponent whose decimal exponents both
// lie within kLowestExponent..kHighestExponent.
struct Decade {
    double nextStarts;
    int exponent;
};
constexpr int kLowestBinary = -56;
constexpr int kHighestBinary = 89;
constexpr auto kDecades = [] {
    std::array<Decade, kHighestBinary - kLowestBinary + 1> decades{};
    for (int binary = kLowestBinary; binary <= kHighestBinary; ++binary) {
        const int exponent = (binary * 78913) >> 18; // floor(binary * log10(2))
        decades[binary - kLowestBinary] = {kPowerStarts[exponent + 1 - kLowestExponent], exponent};
    }
    return decades;
}();
static_assert(kDecades.front().exponent == kLowestExponent);
static_assert(kDecades.back().exponent + 1 == kHighestExponent);

// Zeros, values too small or too large for the scaled path, infinities and
// NaNs.
char* writeOutsideDecades(char* out, double value) {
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
    return writeRounded(out, value);
}

} // namespace

// The six digits are the value scaled by a power of ten that a double holds
// exactly, rounded to a whole number. The scaling is one correctly rounded
// operation, so below a million it is off by less than 1e-10; only a result
// within 1e-9 of a half could round the other way than the exact value, and
// such values (exact halves among them, which printf rounds to even) take
// the exact path, as do values outside the scaled range.
char* writeGeneral(char* out, double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // One unsigned comparison keeps zeros, subnormals, infinities, NaNs and
    // values far from 1 out.
    const unsigned row = static_cast<unsigned>(bits >> 52 & 0x7FF) - (1023 + kLowestBinary);
    if (row >= kDecades.size())
        return writeOutsideDecades(out, value);
    const double magnitude = std::fabs(value);
    const Decade& decade = kDecades[row];
    int exponent = decade.exponent + (magnitude >= decade.nextStarts ? 1 : 0);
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
    // The six digits and two zeros behind them, first digit in the lowest
    // byte: the trailing zeros are the high zero bytes. Every copy below is
    // of eight bytes, which the compiler makes one move, and the end is set by
    // the real length.
    const std::uint64_t lanes = digitLanes(static_cast<std::uint32_t>(number) * 100);
    const int count = 8 - std::countl_zero(lanes) / 8; // the first digit is never 0
    char digits[16];
    storeDigits(digits, lanes);
    std::memcpy(digits + 8, "00000000", 8);

    // At most 1 + 2 + 4 + 8 bytes are written before the end is set, well
    // within kNumberRoom.
    char* o = out;
    if (bits >> 63 != 0)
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

char* writeOutputNumber(char* out, double value) {
    if (isWritableFloat(value))
        return writeGeneral(out, value);
    return writeGeneral(out, std::isnan(value) ? 0.0 : std::copysign(kLargestWrittenFloat, value));
}

void appendGeneral(std::string& text, double value) {
    char out[kNumberRoom];
    text.append(out, writeGeneral(out, value));
}

// Counts and indices are mostly below 1e8: eight digits at once, the
// leading zeros (the low zero bytes) shifted out.
char* writeInteger(char* out, long value) {
    if (value <= -100000000 || value >= 100000000 || value == 0)
        return std::to_chars(out, out + kNumberRoom, value).ptr;
    if (value < 0)
        *out++ = '-';
    const std::uint64_t lanes = digitLanes(static_cast<std::uint32_t>(value < 0 ? -value : value));
    const int leadingZeros = std::countr_zero(lanes) / 8;
    storeDigits(out, lanes >> (8 * leadingZeros));
    return out + 8 - leadingZeros;
}

void appendInteger(std::string& text, long value) {
    char out[kNumberRoom];
    text.append(out, writeInteger(out, value));
}
