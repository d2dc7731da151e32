#pragma once
// The 80-bit extended-precision float of the object stream (64-bit significand with an explicit
// integer bit, 15-bit exponent biased by 16383, sign bit), converted exactly in portable code.
#include <array>
#include <cstdint>

namespace vellum {

using Extended80 = std::array<std::uint8_t, 10>;  // little-endian, as stored

// Exact: every double is an extended value.
Extended80 DoubleToExtended(double value);
// Rounded to nearest, ties to even; out of range gives an infinity, NaN stays NaN.
double ExtendedToDouble(const Extended80& bytes);

}  // namespace vellum
