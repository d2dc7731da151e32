#pragma once
// The signature file X.inf.sig under two levels of keys: the release key's certificate
// (Certificate.h, five lines) and after it the manifest signed by that release key (Manifest.h).
// A signature file without a certificate is signed by the root key of vl.pub itself: a root that
// certifies itself, with serial 0 and no expiry, as every update was signed before release keys
// (a product that ships a single-key vl.pub keeps updating, and moves to release keys with its
// first certified update).
//
// The certificate stands on the root's signature alone, so the release key's signature covers the
// manifest only: any certificate of the same key in force gives the same trust, and an older one
// is refused by its serial. Both travel in one file, fetched once, so no server can pair them
// differently from one fetch to the next.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Moment.h"
#include "sign/Certificate.h"
#include "sign/Manifest.h"

namespace vellum::sign {

struct VerifiedRelease {
    Manifest manifest;
    std::optional<Certificate> certificate;  // none: signed by the root itself
    // The serial the update was signed under: 0 for the root itself.
    std::uint64_t KeySerial() const { return certificate ? certificate->serial : 0; }
};

// The signature file: `certificate` (empty for a root that signs itself) and the manifest signed
// with `key`. Refuses a certificate that is not one of `key`.
std::string SignRelease(const Manifest& manifest, const PrivateKey& key, std::string_view certificate);

// The bytes of the certificate at the start of `signatureFile` (0 when it begins with none).
std::size_t CertificateSizeIn(std::string_view signatureFile);

// Checks the whole chain: the certificate against `root` (signature, fields, in force at `now`,
// serial not below `highestSerial`), then the manifest against the release key it names and the
// bytes of the server information file (VerifyManifest). Without a certificate the manifest must
// be signed by `root` itself, and no release key may have been seen (`highestSerial` 0).
VerifiedRelease VerifyRelease(const PublicKey& root, std::string_view signatureFile, std::string_view serverInfoBytes,
                              std::uint64_t highestSerial, Moment now);

}  // namespace vellum::sign
