#pragma once
// The patch list X.inf.patches beside the signature file X.inf.sig of a server information file:
// the patches and compressed files an agent may fetch instead of an update file whole, signed with
// the key that signed the release (VerifiedRelease names it). Lines end in "\n"; fields are
// separated by a tab:
//
//   vellum-patches 1
//   version\t1.2.0
//   info\t<SHA-256 hex of X.inf's bytes>\t<size>
//   patch\t<method>\t<source SHA-256>\t<source size>\t<patch SHA-256>\t<patch size>\t<FileName>
//   compressed\t<SHA-256>\t<size>\t<FileName>
//   signature\t<base64 of the Ed25519 signature of every byte above this line>
//
// It is bound to X.inf's bytes and the release's version, not to X.inf.sig's: signing the release
// again (a new timestamp, a new rollout) leaves it valid. It is a file of its own because installed
// agents read X.inf.sig strictly and would refuse a release with a line they do not know; they
// never fetch this file and keep fetching whole files. What a patch makes (the update file's
// SHA-256 and size) is in the signature file already: the agent checks the result against it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sign/Keys.h"
#include "sign/Sha256.h"

namespace vellum::sign {

inline constexpr std::string_view kPatchListFormatLine = "vellum-patches 1";
// A patch list is this much at most; a larger one is refused before it is read.
inline constexpr std::uint64_t kMaxPatchListSize = 4 * 1024 * 1024;

// "X.inf" -> "X.inf.patches".
std::string PatchListPath(const std::string& serverFile);

struct PatchEntry {
    std::string fileName;  // the update file it makes, as X.inf's FileName names it
    std::string method;    // delta::kZstdPrefix, ...
    Digest source;         // the installed file it applies to
    Digest patch;          // the patch file itself
};

struct CompressedEntry {
    std::string fileName;  // the update file it makes
    Digest compressed;     // the compressed file itself
};

struct PatchList {
    Digest serverInfo;  // of X.inf's bytes
    std::string versionNumber;
    std::vector<PatchEntry> patches;
    std::vector<CompressedEntry> compressed;
};

// Where a patch or compressed file lies, as a FileName beside the update file (the same folder on
// the server and in the publisher's update folder): "sub\app.exe" ->
// "sub\app.exe.<first 16 hex digits of source.sha256>.vlpatch", and "sub\app.exe.zst".
std::string PatchFileName(std::string_view fileName, const Digest& source);
std::string CompressedFileName(std::string_view fileName);

// The patch list's bytes. Refuses names, methods and a version with a control character, and
// digests that are not SHA-256 hex.
std::string SignPatchList(const PatchList& list, const PrivateKey& key);

// Checks the signature before anything is parsed, then the serverInfo digest against
// serverInfoBytes. Refuses a list larger than kMaxPatchListSize unread.
PatchList VerifyPatchList(const PublicKey& key, std::string_view bytes, std::string_view serverInfoBytes);

}  // namespace vellum::sign
