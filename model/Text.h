#pragma once
// The small text helpers the whole system shares. Every one of them works on ASCII only: a byte
// outside A-Z keeps its value, whatever the locale (std::tolower would follow the C locale and
// could change bytes above 127, which names, keys and headers must keep as they are).
#include <cstddef>
#include <string>
#include <string_view>

namespace vellum {

// Trimming, as the whole system means it: every leading and trailing character whose code is 32
// or lower is removed.
constexpr std::string_view TrimView(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

inline std::string TrimText(std::string_view text) { return std::string(TrimView(text)); }

// A-Z as a-z; every other byte as it is.
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerText(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

// Compares as lower-case texts, byte by byte (bytes as unsigned), a shorter text that is a prefix
// of the other first. Negative, zero or positive.
constexpr int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x > y ? 1 : -1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() > b.size() ? 1 : -1;
}

// Equal apart from the case of A-Z.
constexpr bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// `text` begins with `prefix`, apart from the case of A-Z.
constexpr bool StartsWithText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace vellum
