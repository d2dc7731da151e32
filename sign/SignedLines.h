#pragma once
// The signed text files of this library (the signature file, the timestamp file) end alike: lines
// ending in "\n", then "signature\t<base64 of the Ed25519 signature of every byte above>\n". These
// two functions write that last line and check it; the callers parse only what Verify returned.
#include <string>
#include <string_view>

#include "sign/Keys.h"

namespace vellum::sign {

// `lines` (each ending in "\n") followed by their signature line.
std::string AppendSignature(std::string lines, const PrivateKey& key);

// The signed lines of `file` once its signature holds for `key`. `what` names the file in the
// errors ("The signature file does not end with a signature line"); nothing falls back.
std::string_view VerifySignedLines(const PublicKey& key, std::string_view file, std::string_view what);

}  // namespace vellum::sign
