// Patches and compressed files in the job: before the update's files are fetched whole, a signed
// update may name, in its patch list X.inf.patches (beside X.inf.sig), a patch from the file
// installed now to the new one, or the new file compressed. Each file made that way is checked
// against its signed line like a download and the whole-file loop skips it; anything that goes
// wrong (no list, a list not signed by the release's key, no patch for the installed file, a
// patch that is not the signed one or does not make the signed file) costs a log line and the
// file is fetched whole, as by an agent that knows nothing of patches. The update is never
// refused for it: the list and the patches save bytes, they carry no trust of their own.
#include <algorithm>
#include <filesystem>

#include "delta/Patch.h"
#include "engine/Format.h"
#include "engine/RemoveOnExit.h"
#include "engine/UpdateJob.h"
#include "inet/InetUrl.h"
#include "model/Errors.h"
#include "model/Protocol.h"
#include "platform/AtomicFile.h"
#include "sign/PatchList.h"
#include "sign/UpdateFolder.h"
#include "utils/Utils.h"

namespace vellum {
namespace {

bool SameDigest(const sign::Digest& a, const sign::Digest& b) { return a.size == b.size && a.sha256 == b.sha256; }

// What the job fetches instead of one update file: a patch that applies to the installed file,
// else the compressed file, as the list names them.
struct Substitute {
    const sign::PatchEntry* patch = nullptr;
    const sign::CompressedEntry* compressed = nullptr;
    std::string fileName;  // beside the update file, named by the list's rule, never by the server
    sign::Digest digest;   // of the patch or compressed file, as signed
};

std::optional<Substitute> Choose(const sign::PatchList& list, const std::string& fileName,
                                 const std::optional<sign::Digest>& installed)
{
    for (const sign::PatchEntry& p : list.patches)
        if (installed && p.fileName == fileName && SameDigest(p.source, *installed))
            return Substitute{&p, nullptr, sign::PatchFileName(fileName, p.source), p.patch};
    for (const sign::CompressedEntry& c : list.compressed)
        if (c.fileName == fileName)
            return Substitute{nullptr, &c, sign::CompressedFileName(fileName), c.compressed};
    return std::nullopt;
}

// The transfer layer's messages (a missing file, a lost connection) are for the update's own
// files: a missing patch is no news to the user. A login the server asks for is asked as usual.
TvlShowMessages Quiet(TvlShowMessages messages)
{
    return static_cast<TvlShowMessages>(messages & Bit(TvlShowMessage::mPasswordRequest));
}

std::string Why(const TransferResult& result)
{
    if (result.replyCode >= 400)
        return "the server answered " + std::to_string(result.replyCode);
    return result.errorText.empty() ? "the transfer did not complete" : result.errorText;
}

}  // namespace

std::set<int> UpdateJob::FetchSubstitutes(TvlProtocol protocol)
{
    std::set<int> done;
    // Patches are for signed updates over the network: nothing unsigned is parsed, and a folder
    // gives whole files as cheaply.
    if (!manifest_ || !releaseKey_ || protocol == TvlProtocol::pFILE || settings_.urlProtocol == TvlProtocol::pFILE)
        return done;
    // The list and each patch in turn go through one scratch file in the temporary folder.
    const std::string listCopy = InstallInfoPath() + ".patches";
    const std::string scratch = InstallInfoPath() + ".patch";
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const std::string target = DownloadTarget(server_->ServerFiles.Item(i));
        if (target == listCopy || target == scratch) {
            Log("The update names a file of the engine's own (" + target + "): its files are fetched whole.");
            return done;
        }
    }
    const std::optional<sign::PatchList> list = FetchPatchList(listCopy);
    if (!list)
        return done;
    for (int i = 0; i < server_->ServerFiles.Count() && !transferCancel_.Requested(); ++i)
        if (FetchSubstitute(*list, i, protocol, scratch))
            done.insert(i);
    return done;
}

std::optional<sign::PatchList> UpdateJob::FetchPatchList(const std::string& copy)
{
    const std::string name = sign::PatchListPath(settings_.urlFile);
    TransferRequest request =
        ServerInfoRequest(BuildUrl(ProtocolScheme(settings_.urlProtocol), settings_.urlPath, name));
    request.sizeLimit = sign::kMaxPatchListSize;
    request.showMessages = Quiet(request.showMessages);
    const RemoveOnExit removed(copy);
    const TransferResult fetched = Download(request, copy);
    if (!fetched.ok) {
        if (!fetched.cancelled)
            Log("No patch list " + name + " (" + Why(fetched) + "): the update's files are fetched whole.");
        return std::nullopt;
    }
    std::string bytes, error;
    try {
        if (!platform::ReadWholeFile(copy, bytes, &error))
            throw VlError(error);
        sign::PatchList list = sign::VerifyPatchList(*releaseKey_, bytes, serverInfoBytes_);
        if (list.versionNumber != server_->VersionNumber)
            throw VlError("it is for version " + list.versionNumber);
        return list;
    } catch (const std::exception& refused) {
        Log("The patch list " + name + " is not used (" + refused.what() + "): the update's files are fetched whole.");
        return std::nullopt;
    }
}

bool UpdateJob::FetchSubstitute(const sign::PatchList& list, int index, TvlProtocol protocol, const std::string& scratch)
{
    const TServerFile& file = server_->ServerFiles.Item(index);
    const sign::ManifestFile& signedFile = manifest_->files.at(static_cast<std::size_t>(index));
    const std::string installed = DestinationOf(file);
    // The installed file is read only when the list has a patch for it.
    std::optional<sign::Digest> installedDigest;
    const bool patched = std::any_of(list.patches.begin(), list.patches.end(),
                                     [&](const sign::PatchEntry& p) { return p.fileName == file.FileName; });
    try {
        if (patched)
            installedDigest = sign::DigestOfFile(installed);
    } catch (const std::exception&) {
        // Not installed, or not a regular file: only the compressed file can stand in.
    }
    const std::optional<Substitute> substitute = Choose(list, file.FileName, installedDigest);
    if (!substitute)
        return false;

    const std::string url = BuildUrl(ProtocolScheme(protocol), server_->FilePath, substitute->fileName);
    const std::string shown = LocationWithPort(url, server_->Port);
    const std::string target = DownloadTarget(file);
    Log(FormatText("Downloading: %s for %s", {Arg(shown), Arg(target)}));
    currentFileName_ = file.FileName;
    currentFileNumber_ = index + 1;
    ShowFileStart(shown);
    const RemoveOnExit removed(scratch);
    // Held to the signed size of the patch: a server that sends more is cut there.
    TransferRequest request = UpdateFileRequest(file, url);
    request.expectedSize = 0;  // the FileSize is the update file's
    request.sizeLimit = std::max<std::uint64_t>(substitute->digest.size, 1);
    request.showMessages = Quiet(request.showMessages);
    lastDone_ = 0;
    try {
        const TransferResult fetched = Download(request, scratch);
        if (!fetched.ok)
            throw VlError(fetched.cancelled ? "cancelled" : Why(fetched));
        // Nothing of it is read before it is the signed file.
        sign::CheckFile(sign::ManifestFile{substitute->fileName, substitute->digest}, scratch);
        CreateDirectoryPath(std::filesystem::path(target).parent_path().string());
        if (substitute->patch)
            delta::ApplyPatch(substitute->patch->method, installed, scratch, target, signedFile.digest.size);
        else
            delta::DecompressFile(scratch, target, signedFile.digest.size);
        sign::CheckFile(signedFile, target);
    } catch (const std::exception& failed) {
        platform::RemoveFileOrLink(target);
        RemoveEmptyFoldersBelow(TempDir(), target);
        Log("Not used: " + substitute->fileName + " (" + failed.what() + "). " + file.FileName +
            " is fetched whole.");
        return false;
    }
    Log((substitute->patch ? "Patched: " : "Decompressed: ") + target);
    return true;
}

}  // namespace vellum
