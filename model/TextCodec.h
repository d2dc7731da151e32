#pragma once
// Conversions between the texts in memory (UTF-8) and the text forms of the object stream.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);
// The number of UTF-16 code units of a valid UTF-8 text.
std::size_t Utf16Length(std::string_view utf8);
// Valid UTF-8 to UTF-16 code units.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// One code point as UTF-8 (U+FFFD for values that are no code point).
std::string CodePointToUtf8(char32_t codePoint);

}  // namespace vellum
