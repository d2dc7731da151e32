/*
 * Converts between UTF-8, UTF-16 code units and single code points, and tests texts for ASCII and
 * for well-formed UTF-8. All decoding goes through DecodeAt, which refuses truncated, overlong and
 * surrogate sequences. The validity check stops at the first refusal, while Utf16Length and
 * Utf8ToUtf16 step over a refused byte one at a time, the converter putting U+FFFD in its place.
 * Encoding goes the other way through CodePointToUtf8, which Utf16ToUtf8 calls once per code
 * point.
 */
#include "model/TextCodec.h"

namespace vellum {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `pos` of valid-or-not UTF-8; returns its length in bytes, or 0 when the
// bytes there are no well-formed sequence (overlong forms and surrogates included).
std::size_t DecodeAt(std::string_view s, std::size_t pos, char32_t& cp)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // The smallest value each length may carry: a longer form below it is overlong, so C0 80
    // decodes to 0, under 0x80, and is refused.
    std::size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A lead byte whose continuation bytes would run past the end is refused before any of them is
    // read.
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsValidUtf8(std::string_view text)
{
    char32_t cp;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = DecodeAt(text, pos, cp);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    char32_t cp;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t len = DecodeAt(utf8, pos, cp);
        // Counts as Utf8ToUtf16 writes: a four-byte sequence needs a surrogate pair, and a refused
        // byte is skipped alone and counted once, as its U+FFFD.
        units += (len == 4) ? 2 : 1;
        pos += len ? len : 1;
    }
    return units;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Each input byte yields at most one code unit (four bytes yield two), so the byte count is
    // always enough room.
    out.reserve(utf8.size());
    char32_t cp;
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t len = DecodeAt(utf8, pos, cp);
        if (len == 0) {
            cp = kReplacement;
            len = 1;
        }
        // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D, and its low
        // ten bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        pos += len;
    }
    return out;
}

std::string CodePointToUtf8(char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Only a high surrogate directly followed by a low one is joined: 0xD83D, 0xDE00 gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        out += CodePointToUtf8(cp);  // an unpaired surrogate becomes U+FFFD
    }
    return out;
}

}  // namespace vellum
