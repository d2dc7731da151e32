#include "model/Extended.h"

#include <bit>
#include <cstring>

namespace vellum {
namespace {

constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

Extended80 Pack(bool negative, unsigned exponent, std::uint64_t significand)
{
    Extended80 out{};
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(significand >> (8 * i));
    const unsigned top = (negative ? 0x8000u : 0u) | (exponent & 0x7FFFu);
    out[8] = static_cast<std::uint8_t>(top);
    out[9] = static_cast<std::uint8_t>(top >> 8);
    return out;
}

double FromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

}  // namespace

Extended80 DoubleToExtended(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const unsigned exponent = static_cast<unsigned>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

    if (exponent == 0x7FF)  // infinity, or NaN with its payload kept
        return Pack(negative, 0x7FFF,
                    fraction == 0 ? kIntegerBit : kIntegerBit | (std::uint64_t{1} << 62) | (fraction << 11));
    if (exponent == 0) {
        if (fraction == 0)
            return Pack(negative, 0, 0);
        // Subnormal double: fraction * 2^-1074, normalised so that the integer bit is set.
        const int shift = std::countl_zero(fraction);
        return Pack(negative, static_cast<unsigned>(kExtendedBias + 63 - 1074 - shift),
                    fraction << shift);
    }
    return Pack(negative, static_cast<unsigned>(exponent - kDoubleBias + kExtendedBias),
                kIntegerBit | (fraction << 11));
}

double ExtendedToDouble(const Extended80& bytes)
{
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | bytes[static_cast<std::size_t>(i)];
    const unsigned top = bytes[8] | (unsigned{bytes[9]} << 8);
    const std::uint64_t sign = std::uint64_t{(top >> 15) & 1} << 63;
    const int exponent = static_cast<int>(top & 0x7FFF);

    if (exponent == 0x7FFF) {
        if ((significand << 1) == 0)
            return FromBits(sign | (std::uint64_t{0x7FF} << 52));
        return FromBits(sign | (std::uint64_t{0x7FF} << 52) | (std::uint64_t{1} << 51) |
                        ((significand >> 11) & ((std::uint64_t{1} << 52) - 1)));
    }
    if (significand == 0)
        return FromBits(sign);

    // value = significand * 2^(e - bias - 63), with e = 1 for denormals; the integer bit may be
    // clear (denormals and unnormals), so normalise first. Then value = 1.f * 2^unbiased.
    const int lead = std::countl_zero(significand);
    significand <<= lead;
    int unbiased = (exponent == 0 ? 1 : exponent) - kExtendedBias - lead;

    if (unbiased > kDoubleBias)
        return FromBits(sign | (std::uint64_t{0x7FF} << 52));

    // Keep 53 bits for a normal result, fewer for a subnormal one; round half to even.
    int drop = 11;
    if (unbiased < 1 - kDoubleBias)
        drop += (1 - kDoubleBias) - unbiased;
    if (drop > 64)
        return FromBits(sign);  // below half the smallest subnormal
    std::uint64_t kept = drop == 64 ? 0 : significand >> drop;
    const std::uint64_t rest = drop == 64 ? significand : significand & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (kept & 1)))
        ++kept;

    if (drop > 11)  // subnormal (a carry into bit 52 makes it the smallest normal, as it should)
        return FromBits(sign | kept);
    if (kept >> 53) {  // rounding carried out of the significand
        kept >>= 1;
        ++unbiased;
        if (unbiased > kDoubleBias)
            return FromBits(sign | (std::uint64_t{0x7FF} << 52));
    }
    const auto biased = static_cast<std::uint64_t>(unbiased + kDoubleBias);
    return FromBits(sign | (biased << 52) | (kept & ((std::uint64_t{1} << 52) - 1)));
}

}  // namespace vellum
