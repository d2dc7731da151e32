#pragma once
// Byte vectors of object streams written the way they are read in a hex dump:
//   "0B \"ServerFiles\" 0E 00"  ->  0B, the short string ServerFiles (length byte, then its bytes),
//                                   0E, 00
// Tokens: two hex digits for one byte, "text" for a short string, 'text' for bare bytes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::test {

inline std::vector<std::uint8_t> StreamBytes(std::string_view notation)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < notation.size();) {
        const char c = notation[i];
        if (c == ' ' || c == '\n') {
            ++i;
        } else if (c == '"' || c == '\'') {
            const std::size_t end = notation.find(c, i + 1);
            if (end == std::string_view::npos)
                throw std::invalid_argument("unterminated text in byte notation");
            const std::string_view text = notation.substr(i + 1, end - i - 1);
            if (c == '"')
                out.push_back(static_cast<std::uint8_t>(text.size()));
            out.insert(out.end(), text.begin(), text.end());
            i = end + 1;
        } else {
            out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(notation.substr(i, 2)), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

inline std::string AsString(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace vellum::test
