#pragma once
// Version texts ("1.2.0.7", "2.0b", "2006-05-15 10:00:00") and their comparison, the one used
// for version numbers and version dates alike.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

// The first four dot-separated parts; missing ones are "0", further ones are ignored.
// "1.2" gives 1, 2, 0, 0; "" gives "", 0, 0, 0.
std::array<std::string, 4> SplitVersion(std::string_view version);

// 1 when `a` is newer than `b`, 0 when equal, -1 when older. Part by part: two parts that both
// read as 32-bit integers (decimal, or hexadecimal after "$", "x" or "0x") compare as numbers,
// otherwise as lower-case texts, character by character.
std::int8_t CompareVersions(std::string_view a, std::string_view b);

}  // namespace vellum
