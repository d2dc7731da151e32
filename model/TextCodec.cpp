#include "model/TextCodec.h"

namespace vellum {

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsValidUtf8(std::string_view) { return true; }
std::size_t Utf16Length(std::string_view utf8) { return utf8.size(); }
std::u16string Utf8ToUtf16(std::string_view) { return {}; }
std::string Utf16ToUtf8(std::u16string_view) { return {}; }
std::string CodePointToUtf8(char32_t) { return {}; }

}  // namespace vellum
