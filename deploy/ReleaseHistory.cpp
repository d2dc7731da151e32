#include "deploy/ReleaseHistory.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "delta/Patch.h"
#include "model/Errors.h"
#include "platform/AtomicFile.h"
#include "sign/Manifest.h"
#include "sign/PatchList.h"
#include "sign/Release.h"
#include "sign/Sha256.h"
#include "sign/UpdateFolder.h"
#include "utils/UtilsVersion.h"

namespace vellum::deploy {
namespace {

namespace fs = std::filesystem;

// Names in the folder of one server information file that are not versions: a folder being
// written (".1.2.new") or one being replaced (".1.2.old").
constexpr const char* kNewSuffix = ".new";
constexpr const char* kOldSuffix = ".old";

// A version number names a folder of its own: nothing that climbs out, hides or splits a path.
void CheckVersionName(const std::string& version)
{
    const bool control = std::any_of(version.begin(), version.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
    if (version.empty() || version.front() == '.' || version.find_first_of("/\\") != std::string::npos || control)
        throw VlError("The version number \"" + version +
                      "\" cannot name a folder of the releases folder: give the update a version number such as 1.2");
}

// The manifest X.inf.sig holds, checked against `key` and X.inf's bytes: what was signed, and
// nothing that changed since.
sign::Manifest SignedManifest(const std::string& serverFile, const std::string& serverInfoBytes,
                              const sign::PublicKey& key)
{
    const std::string signature = platform::ReadWholeFileOrThrow(sign::SignaturePath(serverFile));
    const std::string_view manifest = std::string_view(signature).substr(sign::CertificateSizeIn(signature));
    return sign::VerifyManifest(key, manifest, serverInfoBytes);
}

void RemoveTree(const fs::path& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec)
        throw VlError("Cannot remove " + path.string() + ": " + ec.message());
}

void Rename(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        throw VlError("Cannot rename " + from.string() + " to " + to.string() + ": " + ec.message());
}

// The versions recorded in `history`, newest first. Leftovers of an interrupted recording go: a
// new folder never finished, and an old one whose replacement was already in place.
std::vector<std::string> RecordedVersions(const fs::path& history)
{
    std::vector<std::string> versions;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(history, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') {
            if (name.ends_with(kNewSuffix) || name.ends_with(kOldSuffix))
                RemoveTree(entry.path());
            continue;
        }
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            versions.push_back(name);
    }
    if (ec)
        throw VlError("Cannot read the releases folder " + history.string() + ": " + ec.message());
    std::sort(versions.begin(), versions.end(),
              [](const std::string& a, const std::string& b) { return CompareVersions(a, b) > 0; });
    return versions;
}

// Copies the signed files into `history`/`version`: into a folder beside it first, checked against
// the manifest there, and then renamed into place (over an earlier recording of the version).
void RecordFiles(const sign::Manifest& manifest, const std::string& updateFolder, const fs::path& history)
{
    const fs::path target = history / manifest.versionNumber;
    const fs::path fresh = history / ("." + manifest.versionNumber + kNewSuffix);
    const fs::path old = history / ("." + manifest.versionNumber + kOldSuffix);
    RemoveTree(fresh);
    try {
        for (const sign::ManifestFile& file : manifest.files) {
            const fs::path copy = sign::LocalFilePath(fresh.string(), file.fileName);
            std::error_code ec;
            fs::create_directories(copy.parent_path(), ec);
            if (!ec)
                fs::copy_file(sign::LocalFilePath(updateFolder, file.fileName), copy, ec);
            if (ec)
                throw VlError("Cannot record " + file.fileName + " in " + fresh.string() + ": " + ec.message());
            sign::CheckFile(file, copy.string());
        }
        if (!platform::SyncFileSystemOf(fresh.string()))
            throw VlError("Cannot write the releases folder " + history.string());
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(fresh, ignored);
        throw;
    }
    std::error_code ec;
    const bool replacing = fs::exists(target, ec);
    if (replacing)
        Rename(target, old);
    Rename(fresh, target);
    if (replacing)
        RemoveTree(old);
}

// Where a file made here lies while it is written: beside its place, renamed there when kept.
std::string Unfinished(const std::string& path) { return path + ".part"; }

void Remove(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

class PatchMaker {
public:
    PatchMaker(const std::string& updateFolder, const fs::path& release, const sign::Manifest& manifest)
        : updateFolder_(updateFolder), release_(release)
    {
        // A made file never lands on one of the update's own files ("a" and "a.zst" both listed).
        for (const sign::ManifestFile& file : manifest.files)
            updateFiles_.insert(Normal(sign::LocalFilePath(updateFolder, file.fileName)));
    }

    // The compressed whole file, when it is smaller than the file. Returns the size a patch of
    // the file is held against: the compressed file's, or the file's own.
    std::uint64_t Compress(const sign::ManifestFile& file, sign::PatchList& list)
    {
        const std::string name = sign::CompressedFileName(file.fileName);
        const std::string path = sign::LocalFilePath(updateFolder_, name);
        if (updateFiles_.contains(Normal(path)))
            return file.digest.size;
        const std::string part = Unfinished(path);
        delta::CompressFile(Target(file), part);
        const sign::Digest compressed = Digest(part);
        if (compressed.size >= file.digest.size) {
            Remove(part);
            Remove(path);
            return file.digest.size;
        }
        Keep(part, path);
        list.compressed.push_back({file.fileName, compressed});
        return compressed.size;
    }

    // The patch from the file of an earlier version (recorded in `earlier`), unless that file is
    // missing or the same, its source was patched already, or the patch saves too little.
    void Patch(const sign::ManifestFile& file, const fs::path& earlier, std::uint64_t whole, sign::PatchList& list)
    {
        const std::string source = sign::LocalFilePath(earlier.string(), file.fileName);
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(source, ec)))
            return;
        const sign::Digest from = sign::DigestOfFile(source);
        const bool patched = std::any_of(list.patches.begin(), list.patches.end(), [&](const sign::PatchEntry& p) {
            return p.fileName == file.fileName && p.source.sha256 == from.sha256;
        });
        if (from.sha256 == file.digest.sha256 || patched)
            return;
        const std::string path = sign::LocalFilePath(updateFolder_, sign::PatchFileName(file.fileName, from));
        if (updateFiles_.contains(Normal(path)))
            return;
        const std::string part = Unfinished(path);
        const std::string method = delta::MakePatch(source, Target(file), part);
        const sign::Digest patch = Digest(part);
        // Below 80 % of the whole file: a patch that saves less is not worth its risk of falling
        // back (a user's copy that fails to apply it fetches the whole file after it).
        if (patch.size * 5 >= whole * 4) {
            Remove(part);
            return;
        }
        Keep(part, path);
        list.patches.push_back({file.fileName, method, from, patch});
    }

    // Every patch file of the update folder the list does not name goes: patches of versions no
    // longer kept, of files no longer listed. Only names of the form patches have are touched.
    void RemoveUnlisted(const sign::PatchList& list) const
    {
        std::set<std::string> listed;
        for (const sign::PatchEntry& p : list.patches)
            listed.insert(Normal(sign::LocalFilePath(updateFolder_, sign::PatchFileName(p.fileName, p.source))));
        std::error_code ec;
        std::vector<std::string> unlisted;
        for (auto it = fs::recursive_directory_iterator(updateFolder_, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string path = Normal(it->path().string());
            if (IsPatchName(it->path().filename().string()) && it->is_regular_file(ec) && !listed.contains(path) &&
                !updateFiles_.contains(path))
                unlisted.push_back(path);
        }
        for (const std::string& path : unlisted)
            Remove(path);
    }

private:
    // The recorded copy: the very bytes that were signed.
    std::string Target(const sign::ManifestFile& file) const { return sign::LocalFilePath(release_.string(), file.fileName); }

    static std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

    // "app.exe.0123456789abcdef.vlpatch"
    static bool IsPatchName(const std::string& name)
    {
        constexpr std::string_view suffix = ".vlpatch";
        constexpr std::size_t hex = 16;
        if (name.size() < suffix.size() + hex + 2 || !name.ends_with(suffix))
            return false;
        const std::size_t digits = name.size() - suffix.size() - hex;
        return name[digits - 1] == '.' &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(digits),
                           name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }

    // The digest of a file just made; it is removed when it cannot be read.
    static sign::Digest Digest(const std::string& part)
    {
        try {
            return sign::DigestOfFile(part);
        } catch (...) {
            Remove(part);
            throw;
        }
    }

    static void Keep(const std::string& part, const std::string& path)
    {
        if (!platform::SyncFile(part)) {
            Remove(part);
            throw VlError("Cannot write " + part);
        }
        Rename(part, path);
    }

    std::string updateFolder_;
    fs::path release_;
    std::set<std::string> updateFiles_;
};

}  // namespace

std::string ReleasesFolderOf(const std::string& projectFile)
{
    return (fs::path(projectFile).parent_path() / "releases").string();
}

RecordedRelease RecordRelease(const std::string& serverFile, const std::string& updateFolder,
                              const sign::PrivateKey& key, const std::string& releasesFolder, int keep)
{
    // The list of an earlier signing may name files that are about to change: it goes before
    // anything can fail, so that no failure leaves it beside the new release.
    const std::string listPath = sign::PatchListPath(serverFile);
    if (!platform::RemoveFileOrLink(listPath))
        throw VlError("Cannot remove " + listPath);
    const std::string serverInfo = platform::ReadWholeFileOrThrow(serverFile);
    sign::Manifest manifest = SignedManifest(serverFile, serverInfo, sign::PublicKeyOf(key));
    CheckVersionName(manifest.versionNumber);
    // A file listed twice (the same FileName) is the same file: recorded, compressed and patched once.
    std::set<std::string> seen;
    std::erase_if(manifest.files, [&seen](const sign::ManifestFile& file) { return !seen.insert(file.fileName).second; });

    const fs::path history = fs::path(releasesFolder) / fs::path(serverFile).filename();
    std::error_code ec;
    fs::create_directories(history, ec);
    if (ec)
        throw VlError("Cannot create the releases folder " + history.string() + ": " + ec.message());
    RecordFiles(manifest, updateFolder, history);

    RecordedRelease recorded;
    recorded.version = manifest.versionNumber;
    for (const std::string& version : RecordedVersions(history)) {
        if (CompareVersions(version, manifest.versionNumber) >= 0)
            continue;
        if (recorded.earlier.size() < static_cast<std::size_t>(std::max(keep, 0)))
            recorded.earlier.push_back(version);
        else
            recorded.removed.push_back(version);
    }

    sign::PatchList list;
    list.serverInfo = manifest.serverInfo;
    list.versionNumber = manifest.versionNumber;
    PatchMaker maker(updateFolder, history / manifest.versionNumber, manifest);
    for (const sign::ManifestFile& file : manifest.files) {
        const std::uint64_t whole = maker.Compress(file, list);
        for (const std::string& version : recorded.earlier)
            maker.Patch(file, history / version, whole, list);
    }
    recorded.patches = list.patches.size();
    recorded.compressed = list.compressed.size();

    // Nothing to offer (small files, none changed enough): no list to upload either.
    std::string error;
    if ((list.patches.size() || list.compressed.size()) &&
        !platform::WriteFileAtomically(listPath, sign::SignPatchList(list, key), &error))
        throw VlError(error);
    for (const std::string& version : recorded.removed)
        RemoveTree(history / version);
    maker.RemoveUnlisted(list);
    return recorded;
}

void RemoveStalePatchList(const std::string& serverFile, const sign::PublicKey& key)
{
    const std::string listPath = sign::PatchListPath(serverFile);
    std::error_code ec;
    if (fs::symlink_status(listPath, ec).type() == fs::file_type::not_found)
        return;
    try {
        sign::VerifyPatchList(key, platform::ReadWholeFileOrThrow(listPath), platform::ReadWholeFileOrThrow(serverFile));
        return;
    } catch (const std::exception&) {
        // Not this release's list: removed below.
    }
    if (!platform::RemoveFileOrLink(listPath))
        throw VlError("Cannot remove " + listPath);
}

}  // namespace vellum::deploy
