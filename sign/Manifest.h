#pragma once
// The signature file X.inf.sig of a server information file X.inf: a manifest of the update,
// signed with the publisher's Ed25519 key. Lines end in "\n"; fields are separated by a tab (\t):
//
//   vellum-signature 2
//   security-code\t{the product's security stamp}
//   channel\tstable                 the release channel the release is published on
//   platform\tlinux-x86_64          the system and processor its files are built for
//   minimum-version\t1.1.0          versions below it must never be installed again (may be empty)
//   rollout\t1000                   the share of installations it is offered to, in hundredths of
//                                    a percent (0..9999); only while it is not out to everyone
//   halted\tyes                     the release is offered to no one; only while halted
//   version\t1.2.0
//   date\t2024-05-01
//   info\t<SHA-256 hex of X.inf's bytes>\t<size>
//   file\t<SHA-256 hex>\t<size>\t<FileName>     one line per TServerFile, in the file's order
//   signature\t<base64 of the Ed25519 signature of every byte above this line>
//
// A file name is the last field, and no text may hold a control character (tab included), so no
// name can be read as another field or line. Nothing here falls back: every error is a VlError.
//
// A signature file of the form "vellum-signature 1" (written before releases named their channel
// and platform) is refused: it does not say what the release is for, and an agent that took it
// could be given another platform's or channel's release. Such an update is signed again.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sign/Keys.h"
#include "sign/Sha256.h"

namespace vellum {
class TvlServer;
}

namespace vellum::sign {

inline constexpr std::string_view kFormatLine = "vellum-signature 2";
// The channel of every release until releases are published on more than one.
inline constexpr std::string_view kDefaultChannel = "stable";
// A signature file is this much at most; a larger one is refused before it is read.
inline constexpr std::uint64_t kMaxSignatureFileSize = 4 * 1024 * 1024;

// The platform this program was built for ("linux-x86_64"): what a release signed here is for
// unless its publisher names another, and the only one an agent built here takes.
std::string ThisPlatform();

struct ManifestFile {
    std::string fileName;  // as the TServerFile names it
    Digest digest;
};

// Who a release is offered to. A release out to everyone and not halted writes no line of it, so
// its signature file is byte for byte the form agents built before rollouts read; those agents
// refuse a file with the rollout lines, i.e. they wait until the release is out to everyone.
struct Rollout {
    static constexpr std::uint32_t kEveryone = 10000;
    std::uint32_t share = kEveryone;  // in hundredths of a percent, 0..10000 (10000: everyone)
    bool halted = false;

    bool ToEveryone() const { return share == kEveryone && !halted; }
    bool operator==(const Rollout&) const = default;
};

struct Manifest {
    std::string securityCode;   // TvlServer::SecurityCode
    std::string versionNumber;  // TvlServer::VersionNumber
    std::string versionDate;    // TvlServer::VersionDate
    Digest serverInfo;          // of the server information file's bytes
    std::vector<ManifestFile> files;
    std::string channel{kDefaultChannel};
    std::string platform = ThisPlatform();
    std::string minimumVersion{};  // empty: none declared
    Rollout rollout{};
};

// The manifest of `server` as read from `serverInfoBytes`, with the digests of its files given by
// `fileDigest` (FileName -> digest, in the server's order). Refuses texts with control characters.
Manifest MakeManifest(const TvlServer& server, std::string_view serverInfoBytes,
                      const std::function<Digest(const std::string& fileName)>& fileDigest);

// The signature file's bytes: the manifest's lines and the signature line. Refuses a channel,
// platform or minimum version that is empty (the minimum may be) or holds a control character,
// and a minimum version above the release's own.
std::string SignManifest(const Manifest& manifest, const PrivateKey& key);

// The signature file in the first form ("vellum-signature 1"), which agents built before the
// current form read and agents of this version refuse: for the one release that brings installed
// copies an agent of this version. It names no channel, platform or minimum version.
std::string SignManifestForOldAgents(const Manifest& manifest, const PrivateKey& key);

// Checks `signatureFile` against `key` before anything of it is parsed, then reads the manifest
// and checks the SHA-256 and size of `serverInfoBytes`. Returns the verified manifest; the caller
// then parses the server information and holds it against the manifest (MatchServer), compares
// the security stamp and version with its own, and checks each file (CheckFile).
Manifest VerifyManifest(const PublicKey& key, std::string_view signatureFile, std::string_view serverInfoBytes);

// Refuses a server information that does not agree with its verified manifest: security stamp,
// version number and date, and one file line per TServerFile, same name, same order (a FileSize
// above 0 must be the manifest's size; 0 or less gives no size).
void MatchServer(const Manifest& manifest, const TvlServer& server);

}  // namespace vellum::sign
