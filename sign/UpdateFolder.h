#pragma once
// Signing and checking an update as files: a server information file X.inf, its signature file
// X.inf.sig beside it and a folder holding the update's files (a FileName such as "sub\app.exe"
// is the file sub/app.exe below the folder). Every error is a VlError naming the file.
#include <string>
#include <string_view>

#include "sign/Manifest.h"
#include "sign/Release.h"
#include "sign/Timestamp.h"

namespace vellum::sign {

// X.inf -> X.inf.sig
std::string SignaturePath(const std::string& serverFile);

// The release key's certificate kept beside a release key file: KEY.cert.
std::string CertificatePath(const std::string& keyFile);
// Its text (at most kMaxCertificateSize bytes), or "" when there is none: the key is then a root
// that signs itself.
std::string ReadCertificateBeside(const std::string& keyFile);

// The path of `fileName` below `folder`; a name that is empty, starts at the root or climbs out
// with ".." is refused.
std::string LocalFilePath(const std::string& folder, std::string_view fileName);

// Refuses a file that is not the one `entry` describes: its size first (no hashing of a file of
// the wrong size), then its SHA-256. The error names entry.fileName.
void CheckFile(const ManifestFile& entry, const std::string& path);

// The manifest of the server information file `serverInfoBytes` with the update's files in
// `folder` ("... is missing in FOLDER" when a listed file is not there).
Manifest BuildManifest(std::string_view serverInfoBytes, const std::string& folder);

// What a release is for, beside its product: its channel, its platform, and the lowest version
// that may ever be installed again once it is known (empty: none).
struct ReleaseBinding {
    std::string channel{kDefaultChannel};
    std::string platform = ThisPlatform();
    std::string minimumVersion;
    // The first form of the signature file, for agents built before the current one (see
    // SignManifestForOldAgents); the binding above is then not signed.
    bool forOldAgents = false;
};

// Writes SignaturePath(serverFile): `certificate`, the release key's certificate (empty when `key`
// is the root itself), and the manifest signed with `key` (SignRelease); then a first timestamp,
// TimestampPath(serverFile), signed with the same key, valid for kDefaultTimestampLifetime from
// now (each replacing an earlier one, all or nothing). Returns the manifest. The first form
// (`binding.forOldAgents`) takes no certificate: the agents it is for read none, and take a
// release signed by the one key of their vl.pub alone.
Manifest SignServerFile(const std::string& serverFile, const std::string& folder, const PrivateKey& key,
                        std::string_view certificate = {}, const ReleaseBinding& binding = {});

// Verifies SignaturePath(serverFile) against the root key `root` (the whole chain, in force now),
// the server information file itself and every file it lists in `folder`; the first mismatch is
// thrown. Returns what was verified.
VerifiedRelease VerifyServerFile(const std::string& serverFile, const std::string& folder, const PublicKey& root);

// Verifies TimestampPath(serverFile) against `key` and the signature file beside it; the moments
// are the caller's to judge.
Timestamp VerifyTimestampFile(const std::string& serverFile, const PublicKey& key);

}  // namespace vellum::sign
