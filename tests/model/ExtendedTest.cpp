// The 80-bit extended float of date-times, converted without the platform's long double.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/Extended.h"

namespace vellum {
namespace {

// Lays out the ten bytes little-endian. Bytes 0 to 7 hold the 64-bit significand, whose integer
// bit (bit 63) is explicit. Bytes 8 and 9 hold the sign in bit 15 and a 15-bit exponent with a
// bias of 16383.
Extended80 Ext(std::uint16_t signAndExponent, std::uint64_t significand)
{
    Extended80 e{};
    for (int i = 0; i < 8; ++i)
        e[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(significand >> (8 * i));
    e[8] = static_cast<std::uint8_t>(signAndExponent);
    e[9] = static_cast<std::uint8_t>(signAndExponent >> 8);
    return e;
}

// Comparing bit patterns tells -0.0 from 0.0, which an equality test on doubles would treat as
// equal.
std::uint64_t Bits(double d)
{
    return std::bit_cast<std::uint64_t>(d);
}

TEST(Extended, KnownEncodings)
{
    struct Case {
        double value;
        Extended80 bytes;
    };
    // For 1/12 the exponent 0x3FFB is 16383-4 and the significand is 1.333… × 2^63. Only the top
    // 53 bits come from the double, so the low 11 bits are zero (…A800). denorm_min, which is
    // 2^-1074, is normalised in the wider exponent range. max has exponent 16383+1023 = 0x43FE.
    const Case cases[] = {
        {1.0 / 12, Ext(0x3FFB, 0xAAAAAAAAAAAAA800)},
        {1.0, Ext(0x3FFF, 0x8000000000000000)},
        {-2.0, Ext(0xC000, 0x8000000000000000)},
        {45000.5, Ext(0x400E, 0xAFC8800000000000)},
        {0.0, Ext(0x0000, 0)},
        {-0.0, Ext(0x8000, 0)},
        {std::numeric_limits<double>::infinity(), Ext(0x7FFF, 0x8000000000000000)},
        {std::numeric_limits<double>::denorm_min(), Ext(16383 - 1074, 0x8000000000000000)},
        {std::numeric_limits<double>::max(), Ext(0x43FE, 0xFFFFFFFFFFFFF800)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DoubleToExtended(c.value), c.bytes) << c.value;
        EXPECT_EQ(Bits(ExtendedToDouble(c.bytes)), Bits(c.value)) << c.value;
    }
}

TEST(Extended, EveryDoubleSurvivesTheRoundTrip)
{
    // A xorshift64 generator with a fixed seed gives the same 20000 bit patterns on every run.
    // They cover every exponent, including subnormals and infinities.
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double d = std::bit_cast<double>(state);
        // NaN payloads are skipped; the final check only asks that NaN stays NaN.
        if (std::isnan(d))
            continue;
        ASSERT_EQ(Bits(ExtendedToDouble(DoubleToExtended(d))), state);
    }
    EXPECT_TRUE(std::isnan(ExtendedToDouble(DoubleToExtended(std::nan("")))));
}

// The extended significand carries 11 more bits than a double. Those low bits (mask 0x7FF) are
// rounded off to nearest, with ties going to even.
TEST(Extended, ExtraPrecisionRoundsToNearestEven)
{
    struct Case {
        const char* label;
        Extended80 bytes;
        double expected;
    };
    const double one = 1.0;
    const double next = std::nextafter(1.0, 2.0);
    // Half a unit in the last place is 0x400 in the low bits. At 0x400 the kept last bit is even,
    // so the value rounds down to 1.0. At 0xC00 the kept last bit is odd, so it rounds up to two
    // steps above 1.0. All ones carry out into the exponent and give 2.0. The subnormal case is
    // 1.5 × 2^-1070 = 24 × 2^-1074. Exactly 2^-1075 ties down to zero. An unnormal, with its
    // integer bit clear, is read at 0.5 × 2^0.
    const Case cases[] = {
        {"below half", Ext(0x3FFF, 0x80000000000003FF), one},
        {"tie to even (down)", Ext(0x3FFF, 0x8000000000000400), one},
        {"above half", Ext(0x3FFF, 0x8000000000000401), next},
        {"tie to even (up)", Ext(0x3FFF, 0x8000000000000C00), std::nextafter(next, 2.0)},
        {"carry into the exponent", Ext(0x3FFF, 0xFFFFFFFFFFFFFC00), 2.0},
        {"too large", Ext(0x7FFE, 0x8000000000000000), std::numeric_limits<double>::infinity()},
        {"rounds up to the largest double's next: infinity", Ext(0x43FE, 0xFFFFFFFFFFFFFC00),
         std::numeric_limits<double>::infinity()},
        {"subnormal result", Ext(16383 - 1070, 0xC000000000000000), 24 * std::numeric_limits<double>::denorm_min()},
        {"half the smallest subnormal ties to zero", Ext(16383 - 1075, 0x8000000000000000), 0.0},
        {"above half the smallest subnormal", Ext(16383 - 1075, 0x8000000000000001),
         std::numeric_limits<double>::denorm_min()},
        {"far too small", Ext(0x0001, 0x8000000000000000), 0.0},
        {"extended denormal", Ext(0x0000, 0x0000000000000001), 0.0},
        {"unnormal taken at its value", Ext(0x3FFF, 0x4000000000000000), 0.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(ExtendedToDouble(c.bytes)), Bits(c.expected)) << c.label;
    // An all-ones exponent with fraction bits below the integer bit reads as NaN; 0x8000… alone is
    // infinity, as KnownEncodings shows.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(Ext(0x7FFF, 0xC000000000000000))));
}

}  // namespace
}  // namespace vellum
