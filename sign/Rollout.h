#pragma once
// Releasing in steps: a release's signature file carries the share of installations it is offered
// to and whether it is halted (Manifest::rollout). The publisher changes them by signing the same
// release again; nothing else of the release changes.
#include <cstdint>
#include <string>
#include <string_view>

#include "sign/Keys.h"
#include "sign/Manifest.h"

namespace vellum::sign {

// "10%", "0.5%", "100%", "0.01%" -> the share in hundredths of a percent (1000, 50, 10000, 1).
// Refuses anything else (a missing '%', a sign, more than two decimals, above 100 %) with a
// VlError giving a plain reason.
std::uint32_t ParseShare(std::string_view text);

// The share as text: 1000 -> "10%", 50 -> "0.5%", 1 -> "0.01%", 10000 -> "100%".
std::string ShareText(std::uint32_t share);

// Signs SignaturePath(serverFile) again with `rollout`, everything else of the release unchanged:
// the signature file is verified first with `key`'s own public key (refused when `key` did not
// sign it) and `certificate` is the release key's certificate to put above it (the one beside the
// key; empty for a root that signs itself). Then writes a new timestamp, which names the signature
// file's bytes. Each file is replaced atomically. Returns the manifest now signed.
Manifest SetRollout(const std::string& serverFile, const PrivateKey& key, std::string_view certificate,
                    const Rollout& rollout);

}  // namespace vellum::sign
