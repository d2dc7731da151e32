#pragma once
// The timestamp file X.inf.ts beside a server information file X.inf and its signature file
// X.inf.sig: it says which signature file is current and until when. The publisher signs it again
// on a timer, so that a server (or a mirror or cache) that keeps serving an old signed release is
// noticed once the timestamp expires. Lines end in "\n"; fields are separated by a tab (\t):
//
//   vellum-timestamp 1
//   signature-file\t<SHA-256 hex of X.inf.sig's bytes>\t<size>
//   issued\t2026-12-16T10:00:00Z
//   expires\t2026-12-23T10:00:00Z
//   signature\t<base64 of the Ed25519 signature of every byte above this line>
//
// Moments are UTC, to the second, in exactly this form. It is signed with the key that signs the
// release, and checked with the public key that verified the signature file.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Moment.h"
#include "sign/Keys.h"
#include "sign/Sha256.h"

namespace vellum::sign {

inline constexpr std::string_view kTimestampFormatLine = "vellum-timestamp 1";
// A timestamp file is this much at most; a larger one is refused before it is read.
inline constexpr std::uint64_t kMaxTimestampFileSize = 1024;
inline constexpr std::chrono::seconds kDefaultTimestampLifetime = std::chrono::days(7);

struct Timestamp {
    Digest signatureFile;  // of the signature file's bytes
    Moment issued;
    Moment expires;
};

// X.inf -> X.inf.ts
std::string TimestampPath(const std::string& serverFile);

// The timestamp of `signatureFile` issued at `issued`, expiring `lifetime` later.
Timestamp MakeTimestamp(std::string_view signatureFile, Moment issued, std::chrono::seconds lifetime);

// The timestamp file's bytes. Refuses an expiry that is not after the issue.
std::string SignTimestamp(const Timestamp& timestamp, const PrivateKey& key);

// Checks the signature of `timestampFile` against `key` before anything of it is parsed, then
// reads it and holds it against the bytes of `signatureFile`. The moments are the caller's to
// judge (CheckTimestampFresh).
Timestamp VerifyTimestamp(const PublicKey& key, std::string_view timestampFile, std::string_view signatureFile);

// Refuses a timestamp that was issued before `newestSeen` (a server turned back), or, when
// `checkExpiry`, one that has expired at `now`: "The update server's information is out of date
// (...)".
void CheckTimestampFresh(const Timestamp& timestamp, Moment now, std::optional<Moment> newestSeen, bool checkExpiry);

// Writes TimestampPath(serverFile) for its signature file (replacing an earlier timestamp, all or
// nothing); returns it. Refuses a key that did not sign that signature file.
Timestamp WriteTimestamp(const std::string& serverFile, const PrivateKey& key, Moment issued,
                         std::chrono::seconds lifetime = kDefaultTimestampLifetime);

}  // namespace vellum::sign
