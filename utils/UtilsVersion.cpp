/*
 * Compares version texts by splitting each into four dot-separated parts and comparing the pairs
 * in order, the first unequal pair deciding the result. A pair is compared as numbers when
 * ReadInteger reads both parts as 32-bit integers, and otherwise through CompareText.
 */
#include "utils/UtilsVersion.h"

#include <cstddef>
#include <optional>

#include "model/Text.h"

namespace vellum {
namespace {

// Returns the value of c as a digit in base, or -1. In base 10 a letter is refused because its
// value is not below 10: 'a' gives 10, so the result is -1.
int DigitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// The part as a 32-bit signed integer: leading spaces, an optional sign, then decimal digits or
// hexadecimal ones after "$", "x" or "0x". Nothing when it does not read as one or overflows.
// Hexadecimal digits fill all 32 bits ($FFFFFFFF is -1).
std::optional<std::int32_t> ReadInteger(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, or an empty part, is not a number.
    if (i == s.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        int d = DigitValue(s[i], base);
        if (d < 0)
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // The check runs after every digit, so value is at most 0xFFFFFFFF before the next
        // multiply and the 64-bit accumulator cannot wrap.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    std::int64_t signedValue;
    if (base == 16) {
        // Hexadecimal keeps the bit pattern, so $80000000 reads as -2147483648.
        signedValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    } else {
        // A negative decimal may be one larger in magnitude: -2147483648 fits, but 2147483648 is
        // refused.
        if (value > (negative ? 0x80000000u : 0x7FFFFFFFu))
            return std::nullopt;
        signedValue = static_cast<std::int64_t>(value);
    }
    if (negative)
        signedValue = -signedValue;
    return static_cast<std::int32_t>(signedValue);
}

}  // namespace

std::array<std::string, 4> SplitVersion(std::string_view version)
{
    // The added dot makes the last real part end in a dot as well. "1.2" becomes "1.2.", which
    // yields "1" and "2"; then no dot is left, so the two remaining parts become "0".
    std::string rest = std::string(version) + ".";
    std::array<std::string, 4> parts;
    for (std::string& part : parts) {
        std::size_t dot = rest.find('.');
        if (dot == std::string::npos) {
            part.assign(1, '0');
        } else {
            part = rest.substr(0, dot);
            rest.erase(0, dot + 1);
        }
    }
    return parts;
}

std::int8_t CompareVersions(std::string_view a, std::string_view b)
{
    std::array<std::string, 4> pa = SplitVersion(a), pb = SplitVersion(b);
    for (std::size_t i = 0; i < 4; ++i) {
        std::optional<std::int32_t> na = ReadInteger(pa[i]), nb = ReadInteger(pb[i]);
        int result;
        if (na && nb)
            result = *na == *nb ? 0 : (*na > *nb ? 1 : -1);
        else
            result = CompareText(pa[i], pb[i]);
        if (result != 0)
            return static_cast<std::int8_t>(result);
    }
    return 0;
}

}  // namespace vellum
