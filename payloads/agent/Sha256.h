#pragma once
// SHA-256 of a text, for the names vl.exe derives from its folder's path (the key of its launch
// settings, its temporary folder). Written here because vl.exe itself links no cryptographic
// library: loading one costs each start of the product more than the whole decision it makes.
#include <string>
#include <string_view>

namespace vellum::agent {

// The digest of `text` in lower-case hexadecimal (64 digits).
std::string Sha256Hex(std::string_view text);

}  // namespace vellum::agent
