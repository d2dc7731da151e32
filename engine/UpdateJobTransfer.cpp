// The job's transfers and copies: the requests it builds from the component (the server
// information file) and from the server information (the update's files), what it watches them
// with (its view's progress, its Cancel requests, the logins typed during this update, its log),
// and the Cancel button.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/Format.h"
#include "inet/InetTransfer.h"
#include "engine/UpdateJob.h"
#include "model/Errors.h"
#include "model/Scramble.h"
#include "platform/AtomicFile.h"
#include "sign/UpdateFolder.h"

namespace vellum {
namespace {

TvlCacheOptions WithPragmaNoCache(TvlCacheOptions options, bool on)
{
    const auto bit = static_cast<TvlCacheOptions>(Bit(TvlCacheOption::coPragmaNoCache));
    return static_cast<TvlCacheOptions>(on ? (options | bit) : (options & ~bit));
}

// The log line about a copy of `copied` bytes that went past its `limit` (0: none), in the words
// of the transfer layer's log: `expected` when the limit is the entry's FileSize, else a size
// limit. Empty when it did not. The copy never reads more than the limit and one byte, so
// `copied` above the limit means more. A shorter file is left to the checks after the loop,
// which tell it with the signed size when there is one.
std::string CopyTooLarge(std::uint64_t copied, std::uint64_t expected, std::uint64_t limit)
{
    if (limit == 0 || copied <= limit)
        return {};
    if (expected != 0)
        return "Wrong file size: expected " + std::to_string(expected) + " bytes, received more than " +
               std::to_string(expected) + " bytes.";
    return "File too large: more than " + std::to_string(limit) + " bytes received.";
}

}  // namespace

class UpdateJob::TransferWatch : public RememberingObserver {
public:
    explicit TransferWatch(UpdateJob& job) : RememberingObserver(job.typedLogins_, &job.Prompter()), job_(job) {}
    void Running(bool running) override { job_.transferRunning_ = running; }
    void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t start) override
    {
        job_.ShowProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total), start);
    }
    // The host's window stays alive while a server is slow to answer, and shows what came so far.
    void Waiting() override
    {
        job_.ShowHeldProgress();
        job_.ProcessEvents();
    }
    bool CancelRequested() override { return job_.transferCancel_.Requested(); }
    void CancelWithdrawn() override { job_.transferCancel_.Clear(); }
    const EngineLog& Log() const override { return job_.log_; }

private:
    UpdateJob& job_;
};

class UpdateJob::CopyWatch : public CopyObserver {
public:
    explicit CopyWatch(UpdateJob& job)
        : CopyObserver(job.Prompter(), job.settings_.Msg(msgCaption), job.settings_.Msg(msgCancelQuestion)),
          job_(job)
    {
    }
    void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t start) override
    {
        job_.ShowProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total), start);
    }

private:
    UpdateJob& job_;
};

TransferRequest UpdateJob::ServerInfoRequest(const std::string& url) const
{
    TransferRequest request;
    request.url = url;
    request.accessType = settings_.accessType;
    request.runMode = settings_.runMode;
    request.warnOnCancel = settings_.warnOnCancel;
    request.port = settings_.port;
    request.proxyServer = settings_.proxyServer;
    request.proxyPort = std::to_string(settings_.proxyPort);
    request.proxyBypass = settings_.proxyBypass;
    request.proxyUserName = settings_.proxyUsername;
    request.proxyPassword = ScrambleText(settings_.proxyPassword);
    request.userName = settings_.userName;
    request.password = ScrambleText(settings_.password);
    request.cacheOptions = WithPragmaNoCache(settings_.cacheOptions, true);  // always the server's newest
    request.internetOptions = settings_.internetOptions;
    request.showMessages = settings_.showMessages;
    request.texts.caption = settings_.Msg(msgCaption);
    request.texts.hostUnreachable = settings_.Msg(msgHostUnreachable);
    request.texts.fileNotFound = settings_.Msg(msgFileNotFound);
    request.texts.connectionLost = settings_.Msg(msgConnectionLost);
    request.texts.cancelQuestion = settings_.Msg(msgCancelQuestion);
    request.expectedSize = 0;
    request.sizeLimit = kServerInfoSizeLimit;
    if (settings_.transferBufferSize > 0)
        request.blockSize = static_cast<std::size_t>(settings_.transferBufferSize);
    request.timeout = settings_.limits.checkTimeout;
    // The check's copy is read once and deleted when the check ends: a crash loses nothing.
    request.durable = false;
    request.lowSpeedLimit = settings_.limits.lowSpeedLimit;
    request.lowSpeedTime = settings_.limits.lowSpeedTime;
    return request;
}

// The connection settings stay the component's; the login and port are the server's, and the
// file is held to its FileSize when it has one.
TransferRequest UpdateJob::UpdateFileRequest(const TServerFile& file, const std::string& url, int index) const
{
    TransferRequest request = ServerInfoRequest(url);
    request.cacheOptions = settings_.cacheOptions;
    request.userName = server_->UserID;
    request.password = ScrambleText(server_->Password);
    request.port = server_->Port;
    request.timeout = settings_.limits.fileTimeout;
    // The updater takes it over by a hard link: the downloads are synced together once all are
    // written (SyncDownloads), before the hand-over.
    request.durable = false;
    // Only a size above 0 is a size: the file setup dialog stores -1 for a file it could not read.
    request.expectedSize = file.FileSize > 0 ? file.FileSize : 0;
    request.sizeLimit = 0;
    // A signed update's file is never allowed more bytes than were signed: the server cannot
    // fill the disk with it (0 would mean no limit, so an empty file is allowed one byte).
    if (manifest_) {
        const auto& lines = manifest_->files;
        // The manifest's lines are the rows' in order (the check held them so): the row's own
        // line first, so that a thousand files cost no thousand searches each.
        const sign::ManifestFile* signedAs = nullptr;
        if (index >= 0 && static_cast<std::size_t>(index) < lines.size() &&
            lines[static_cast<std::size_t>(index)].fileName == file.FileName)
            signedAs = &lines[static_cast<std::size_t>(index)];
        for (std::size_t i = 0; !signedAs && i < lines.size(); ++i)
            if (lines[i].fileName == file.FileName)
                signedAs = &lines[i];
        if (signedAs)
            request.sizeLimit = std::max<std::uint64_t>(signedAs->digest.size, 1);
        // Checked against the signature as the bytes arrive, rather than read again afterwards.
        request.sha256 = true;
    }
    return request;
}

TransferResult UpdateJob::Download(const TransferRequest& request, const std::string& target)
{
    TransferWatch watch(*this);
    BeginProgress();
    const TransferResult result = InetDownloadFile(request, target, watch, session_);
    EndProgress();
    return result;
}

bool UpdateJob::Copy(const TServerFile& file, const std::string& source, const std::string& target)
{
    // The limits a download of this file would have: a folder is no more trusted than a server.
    const TransferRequest held = UpdateFileRequest(file, source);
    const std::uint64_t expected = held.expectedSize > 0 ? static_cast<std::uint64_t>(held.expectedSize) : 0;
    const std::uint64_t limit = expected != 0 ? expected : held.sizeLimit;
    CopyWatch watch(*this);
    BeginProgress();
    const std::uint64_t copied =
        CopyFileWithProgress(source, target, watch, copyCancel_, settings_.warnOnCancel, limit);
    EndProgress();
    if (copyCancel_.Requested())
        return false;
    if (const std::string wrong = CopyTooLarge(copied, expected, limit); !wrong.empty()) {
        Log(wrong);
        platform::RemoveFileOrLink(target);
        return false;
    }
    return true;  // synced with the downloads, before the hand-over
}

void UpdateJob::SendAhead(const std::vector<TransferRequest>& requests, const std::vector<bool>& done, int row)
{
    // The row's own request and the next few: the session sends those it may, once each.
    constexpr int kRowsAhead = 4;
    for (int i = row, offered = 0; i < static_cast<int>(requests.size()) && offered < kRowsAhead; ++i) {
        if (done[static_cast<std::size_t>(i)])
            continue;
        session_.SendAhead(requests[static_cast<std::size_t>(i)]);
        ++offered;
    }
}

void UpdateJob::CheckDownload(int row) const
{
    const sign::ManifestFile& entry = manifest_->files.at(static_cast<std::size_t>(row));
    const std::string target = DownloadTarget(server_->ServerFiles.Item(row));
    const auto index = static_cast<std::size_t>(row);
    if (index >= received_.size() || !received_[index]) {
        sign::CheckFile(entry, target);
        return;
    }
    // The same findings, in the same words, as a check that reads the file.
    const sign::Digest& got = *received_[index];
    if (got.size != entry.digest.size)
        throw VlError(entry.fileName + " differs: " + std::to_string(got.size) + " bytes, signed " +
                      std::to_string(entry.digest.size));
    if (got.sha256 != entry.digest.sha256)
        throw VlError(entry.fileName + " differs: its SHA-256 is not the signed one");
}

void UpdateJob::SyncDownloads()
{
    // One sync of the temporary folder's file system once every file is written. A sync of each
    // file costs a journal commit apiece (the file system places a file's blocks only when it
    // writes it back): for a thousand small files several times what the one call takes, even
    // on a disk that others keep busy.
    const std::string temp = TempDir();
    if (!platform::SyncFileSystemOf(temp))
        throw IoError("Cannot write \"" + temp + "\": " + std::strerror(errno));
}

bool UpdateJob::CopyServerInformation(const std::string& source, const std::string& target)
{
    CopyObserver quiet;
    CancelToken never;  // a few kilobytes from a folder: the check's copy is not cancelled
    const std::uint64_t copied = CopyFileWithProgress(source, target, quiet, never, false, kServerInfoSizeLimit);
    if (const std::string wrong = CopyTooLarge(copied, 0, kServerInfoSizeLimit); !wrong.empty()) {
        Log(wrong);
        platform::RemoveFileOrLink(target);
        return false;
    }
    return true;
}

void UpdateJob::RequestCancel()
{
    if (transferRunning_)
        transferCancel_.Request();
    else
        copyCancel_.Request();
}

}  // namespace vellum
