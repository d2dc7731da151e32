#pragma once
// Base64 (standard alphabet, with padding, on one line) for keys and signatures.
#include <optional>
#include <string>
#include <string_view>

namespace vellum::sign {

std::string Base64Encode(std::string_view bytes);

// The bytes `text` encodes, or nothing when `text` is not exactly the encoding Base64Encode gives
// (any other character, a blank, a line break, missing or extra padding, stray bits).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace vellum::sign
