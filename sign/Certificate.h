#pragma once
// The release-key certificate: the root key (the one line of vl.pub, kept offline by the
// publisher) vouches for a release key (the one that signs updates) until an expiry date, under a
// serial number. A higher serial revokes every certificate below it, and with them their keys.
// Five lines, each ending in "\n", fields separated by a tab:
//
//   vellum-release-key 1
//   key\t<the release public key: base64 of its 32 bytes>
//   serial\t<1, 2, ...: decimal, no leading zero>
//   expires\t<YYYY-MM-DD: refused from 00:00 UTC of that day on>
//   root-signature\t<base64 of the root's Ed25519 signature of every byte above this line>
//
// Nothing of it is read before the root's signature holds. Every error is a VlError.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Moment.h"
#include "sign/Keys.h"

namespace vellum::sign {

inline constexpr std::string_view kCertificateFormatLine = "vellum-release-key 1";
// A certificate is five short lines; anything larger is refused unread.
inline constexpr std::size_t kMaxCertificateSize = 1024;

struct Certificate {
    std::string releaseKey;  // the release public key's line, without its "\n"
    std::uint64_t serial = 0;
    std::string expires;  // YYYY-MM-DD
};

// The certificate's text, signed with `root`. Refuses a serial of 0 (the serial of a root that
// signs an update itself) and an expiry that is no date.
std::string CertifyReleaseKey(const PublicKey& release, std::uint64_t serial, std::string_view expires,
                              const PrivateKey& root);

// Checks the root's signature of `text` first, then reads every field strictly.
Certificate VerifyCertificate(const PublicKey& root, std::string_view text);

// The release key a verified certificate names.
PublicKey ReleaseKeyOf(const Certificate& certificate);

// 00:00 UTC of the date "YYYY-MM-DD"; nothing for any other text or a day the calendar lacks.
std::optional<Moment> ExpiryMoment(std::string_view date);

// Refuses a certificate that has expired at `now` ("... expired on DATE") or whose serial is below
// `highestSerial`, the highest one seen ("... is revoked: ...").
void CheckCertificateInForce(const Certificate& certificate, std::uint64_t highestSerial, Moment now);

}  // namespace vellum::sign
