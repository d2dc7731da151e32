#pragma once
// Releasing in steps, on the installation's side. Each installation (each product folder) draws a
// random installation id once and keeps it in the folder; it is never sent anywhere and never
// logged. For each release it has a bucket, 0..9999, from the id, the product's security stamp and
// the release's version, so that the same installations are not always the first to get a
// release. A release signed with a share (Manifest::rollout) is offered to the installations whose
// bucket lies below it: raising the share keeps every installation that was inside it inside.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sign/Manifest.h"

namespace vellum {

using InstallationId = std::array<std::uint8_t, 16>;

// The file in the product's folder that keeps the installation id: 32 lowercase hex digits and a
// line feed.
inline constexpr std::string_view kInstallationIdFileName = "vl.id";

// The installation id kept in `folder` (ending in "/"); drawn from the system's cryptographic
// random source and written, all or nothing (mode 0644), when there is none. Nothing, with
// `error` set, when it can be neither read nor written: such an installation is in no share.
std::optional<InstallationId> KeptInstallationId(const std::string& folder, std::string& error);

// The installation's bucket for a release, 0..9999: the first 8 bytes of
//   SHA-256( id (16 bytes) || securityCode || 0x00 || versionNumber || 0x00 || versionDate )
// read as a big-endian number, modulo 10000. None of the texts can hold a NUL (the signed
// manifest refuses control characters), so the bytes name one triple only.
std::uint32_t RolloutBucket(const InstallationId& id, std::string_view securityCode, std::string_view versionNumber,
                            std::string_view versionDate);

enum class Offer {
    Offered,  // to everyone, to this installation's bucket, or the user asked
    Halted,   // its publisher halted it: offered to no one
    NotYet,   // released in steps, and not to this installation yet
};

// Whether a newer release is offered: never when halted; always when it is out to everyone or the
// user asked for updates (`askedByUser`); otherwise when the bucket lies below the share (no
// bucket: not offered).
Offer OfferOf(const sign::Rollout& rollout, std::optional<std::uint32_t> bucket, bool askedByUser);

}  // namespace vellum
