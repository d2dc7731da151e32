/*
 * Reads and checks the signed patch list that sits beside a server information file. ReadPatchList
 * verifies it with a given key. ReadPublishedPatchList first verifies X.inf.sig against the root
 * key to learn which key signed the release, then hands that key to ReadPatchList. PatchListFiles
 * and CheckPatchFiles derive the listed file names the same way, compressed entries first and then
 * patches.
 */
#include "deploy/PublishedPatches.h"

#include <filesystem>

#include "model/Errors.h"
#include "model/Moment.h"
#include "platform/AtomicFile.h"
#include "sign/Release.h"
#include "sign/UpdateFolder.h"

namespace vellum::deploy {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::optional<sign::PatchList> ReadPatchList(const std::string& serverFile, const sign::PublicKey& key)
{
    const std::string path = sign::PatchListPath(serverFile);
    std::error_code ec;
    // A missing list is not an error, since the release then offers no patches; a link or any
    // other entry at the path is read and verified.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found)
        return std::nullopt;
    try {
        // The size is refused before reading; when it cannot be read (ec set), reading goes ahead
        // and any failure shows there.
        if (fs::file_size(path, ec) > sign::kMaxPatchListSize && !ec)
            throw VlError("it is larger than " + std::to_string(sign::kMaxPatchListSize) + " bytes");
        return sign::VerifyPatchList(key, platform::ReadWholeFileOrThrow(path), platform::ReadWholeFileOrThrow(serverFile));
    } catch (const std::exception& e) {
        throw VlError(path + " does not verify: " + e.what());
    }
}

std::optional<sign::PatchList> ReadPublishedPatchList(const std::string& serverFile, const std::string& rootKeyFile)
{
    std::error_code ec;
    if (fs::symlink_status(sign::PatchListPath(serverFile), ec).type() == fs::file_type::not_found)
        return std::nullopt;
    const sign::PublicKey root = sign::LoadPublicKey(rootKeyFile);
    // A failure here propagates unwrapped, without the list's path.
    const sign::VerifiedRelease release =
        sign::VerifyRelease(root, platform::ReadWholeFileOrThrow(sign::SignaturePath(serverFile)), platform::ReadWholeFileOrThrow(serverFile), 0, Now());
    // With a certificate, the list must be signed by the release key it vouches for; otherwise the
    // root signed the release itself.
    if (release.certificate)
        return ReadPatchList(serverFile, sign::ReleaseKeyOf(*release.certificate));
    return ReadPatchList(serverFile, root);
}

std::vector<std::string> PatchListFiles(const sign::PatchList& list)
{
    std::vector<std::string> files;
    for (const sign::CompressedEntry& compressed : list.compressed)
        files.push_back(sign::CompressedFileName(compressed.fileName));
    for (const sign::PatchEntry& patch : list.patches)
        files.push_back(sign::PatchFileName(patch.fileName, patch.source));
    return files;
}

void CheckPatchFiles(const sign::PatchList& list, const std::string& folder)
{
    for (const sign::CompressedEntry& compressed : list.compressed) {
        const std::string name = sign::CompressedFileName(compressed.fileName);
        // Each file is checked against the digest the list records, at the same FileName the list
        // names.
        sign::CheckFile({name, compressed.compressed}, sign::LocalFilePath(folder, name));
    }
    for (const sign::PatchEntry& patch : list.patches) {
        const std::string name = sign::PatchFileName(patch.fileName, patch.source);
        sign::CheckFile({name, patch.patch}, sign::LocalFilePath(folder, name));
    }
}

}  // namespace vellum::deploy
