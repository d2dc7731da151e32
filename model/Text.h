#pragma once
// Trimming, as the whole system means it: every leading and trailing character whose code is 32
// or lower is removed.
#include <string>
#include <string_view>

namespace vellum {

constexpr std::string_view TrimView(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

inline std::string TrimText(std::string_view text) { return std::string(TrimView(text)); }

}  // namespace vellum
