#pragma once
// Signing and checking an update as files: a server information file X.inf, its signature file
// X.inf.sig beside it and a folder holding the update's files (a FileName such as "sub\app.exe"
// is the file sub/app.exe below the folder). Every error is a VlError naming the file.
#include <string>
#include <string_view>

#include "sign/Manifest.h"
#include "sign/Release.h"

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

// Writes SignaturePath(serverFile) (replacing an earlier one, all or nothing): `certificate`, the
// release key's certificate (empty when `key` is the root itself), and the manifest signed with
// `key` (SignRelease). Returns the manifest.
Manifest SignServerFile(const std::string& serverFile, const std::string& folder, const PrivateKey& key,
                        std::string_view certificate = {});

// Verifies SignaturePath(serverFile) against the root key `root` (the whole chain, in force now),
// the server information file itself and every file it lists in `folder`; the first mismatch is
// thrown. Returns what was verified.
VerifiedRelease VerifyServerFile(const std::string& serverFile, const std::string& folder, const PublicKey& root);

}  // namespace vellum::sign
