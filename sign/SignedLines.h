#pragma once
// The signed text files of this library (the signature file, the timestamp file) end alike: lines
// ending in "\n", then "signature\t<base64 of the Ed25519 signature of every byte above>\n". These
// two functions write that last line and check it; the callers parse only what Verify returned.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sign/Keys.h"
#include "sign/Sha256.h"

namespace vellum::sign {

// `lines` (each ending in "\n") followed by their signature line.
std::string AppendSignature(std::string lines, const PrivateKey& key);

// The signed lines of `file` once its signature holds for `key`. `what` names the file in the
// errors ("The signature file does not end with a signature line"); nothing falls back.
std::string_view VerifySignedLines(const PublicKey& key, std::string_view file, std::string_view what);

// What the readers of the signed lines share: whether a text holds a control character (a tab
// or a line break included), the tab-separated fields of one line, and a decimal size as the
// writers put it (digits only, no leading zero, within 64 bits).
bool HasControlCharacter(std::string_view text);
std::vector<std::string_view> SplitTabs(std::string_view line);
bool ParseSize(std::string_view text, std::uint64_t& size);

// "The `what` is malformed (line N): why", as a VlError.
[[noreturn]] void MalformedLine(std::string_view what, std::size_t line, std::string_view why);
// A SHA-256 and a size as two fields of line `line` of the `what`; MalformedLine otherwise.
Digest ParseDigest(std::string_view what, std::size_t line, std::string_view hex, std::string_view size);

}  // namespace vellum::sign
