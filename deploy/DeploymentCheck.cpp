#include "deploy/DeploymentCheck.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "deploy/ProjectSigning.h"
#include "deploy/PublishedPatches.h"
#include "deploy/ReleaseRollout.h"
#include "inet/InetUrl.h"
#include "inet/Transfer.h"
#include "model/Channel.h"
#include "model/Errors.h"
#include "model/Protocol.h"
#include "model/Scramble.h"
#include "model/Text.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "sign/Manifest.h"
#include "sign/Sha256.h"
#include "sign/Timestamp.h"
#include "sign/UpdateFolder.h"

namespace vellum::deploy {
namespace {

namespace fs = std::filesystem;

// A folder of its own below the private temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const std::string parent = platform::GetTempDir();
        if (parent.empty())
            throw VlError("No private temporary folder can be had for the deployment check");
        std::string pattern = parent + "deploy-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw VlError("Cannot create a temporary folder in " + parent);
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // A new file name for each download: nothing from a server chooses where a file lands.
    std::string NextFile() { return (fs::path(path_) / std::to_string(++count_)).string(); }

private:
    std::string path_;
    int count_ = 0;
};

// Thrown through the transfer layer or the reading of a file when the check is cancelled: it
// releases what it holds on the way, and the check ends there.
struct Stopped {};

// Asks nothing and shows nothing: a login the server refuses is a row of the table, not a dialog.
// Reports the bytes received and stops the transfer as soon as the check is cancelled.
class QuietObserver : public TransferObserver {
public:
    QuietObserver(DeploymentObserver& check, std::function<void(std::uint64_t)> progress)
        : check_(check), progress_(std::move(progress))
    {
    }
    void Progress(std::uint64_t done, std::uint64_t, std::uint64_t) override
    {
        received = std::max(received, done);
        progress_(received);
    }
    // A transfer reads CancelRequested only after a block: a server that is slow to answer or
    // to send would hold the check for as long as it waits.
    void Waiting() override
    {
        if (check_.Cancelled())
            throw Stopped{};
    }
    bool CancelRequested() override { return check_.Cancelled(); }
    std::optional<platform::Login> AskLogin(const std::string&, const std::string&) override { return std::nullopt; }
    void Tell(const std::string&, const std::string&) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return false; }

    std::uint64_t received = 0;

private:
    DeploymentObserver& check_;
    std::function<void(std::uint64_t)> progress_;
};

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The URL the engine requests. A protocol it does not know gives a URL the transfer refuses, as
// the engine and the agent refuse such a protocol.
std::string UrlOf(const std::string& protocol, const std::string& folder, const std::string& name)
{
    const auto known = ProtocolFromText(protocol);
    return BuildUrl(known ? std::string(ProtocolScheme(*known)) : TrimText(protocol), folder, name);
}

// Where a file lies on the server and how to reach it.
struct Remote {
    std::string location;  // the URL, or the path for " file:"
    bool isFile = false;
    std::int32_t port = 0;
    std::string userName;
    std::string password;  // plain

    // The place as the table shows it: a URL with the port the transfer uses.
    std::string Shown() const { return isFile ? location : LocationWithPort(location, port); }
};

// One row of the check to come: a file to fetch and compare with the local copy, or a row that
// is known without fetching anything (a gap on the publisher's side).
struct Task {
    DeploymentRow row;          // the file; the status too when it is known already
    Remote remote;
    std::string localPath;      // empty: nothing to fetch
    std::string note;           // a detail that stands whatever the comparison finds
    std::uint64_t size = 0;     // of the local copy: the most bytes this row reads
};

class Checker {
public:
    Checker(const DeploymentSetup& setup, DeploymentObserver& observer) : setup_(setup), observer_(observer) {}

    // The row of `task`; `before` are the bytes of the rows done so far.
    DeploymentRow Row(const Task& task, std::uint64_t before)
    {
        before_ = before;
        size_ = task.size;
        DeploymentRow row = task.row;
        if (task.localPath.empty())
            return row;
        std::error_code ec;
        if (!fs::is_regular_file(task.localPath, ec)) {
            row.status = "no local copy: " + task.localPath;
            return row;
        }
        try {
            const sign::Digest local = Digest(task.localPath);
            if (task.remote.isFile)
                Compare(row, task.remote.location, local);
            else
                Download(row, task.remote, local);
        } catch (const std::exception& e) {
            row.status = e.what();
        }
        if (!task.note.empty())
            row.detail = task.note;
        return row;
    }

private:
    // Reading the local copy is the first half of a row, the server's copy the second.
    sign::Digest Digest(const std::string& path, std::uint64_t offset = 0)
    {
        return sign::DigestOfFile(path, [this, offset](std::uint64_t read) {
            if (observer_.Cancelled())
                throw Stopped{};
            Report(offset + read);
        });
    }

    void Report(std::uint64_t bytes)
    {
        // Each row counts its local copy's size twice over (read here, read or fetched there).
        observer_.Progress(before_ + std::min(bytes, 2 * size_) / 2);
    }

    void Compare(DeploymentRow& row, const std::string& served, const sign::Digest& local)
    {
        std::error_code ec;
        if (fs::symlink_status(served, ec).type() == fs::file_type::not_found) {
            row.status = kMissing;
            return;
        }
        const sign::Digest remote = Digest(served, local.size);
        if (remote.size != local.size) {
            row.status = kDiffers;
            row.detail = std::to_string(remote.size) + " bytes on the server, " + std::to_string(local.size) + " here";
        } else if (remote.sha256 != local.sha256) {
            row.status = kDiffers;
            row.detail = "same size, other SHA-256";
        } else {
            row.status = kOk;
        }
    }

    void Download(DeploymentRow& row, const Remote& remote, const sign::Digest& local)
    {
        TransferRequest request;
        request.url = remote.location;
        request.port = remote.port;
        request.userName = remote.userName;
        request.password = remote.password;
        request.runMode = TvlRunMode::rmHide;
        request.warnOnCancel = false;
        request.cacheOptions = Bit(TvlCacheOption::coPragmaNoCache);
        // Every file of the check from one server over one connection.
        request.internetOptions = Bit(TvlInternetOption::ioKeepConnection);
        // Compared and deleted at once: never worth a trip to the disk.
        request.durable = false;
        // Never more than the local copy and one byte: a longer file differs, and a server
        // cannot fill the disk.
        request.sizeLimit = local.size + 1;
        request.caFile = setup_.caFile;
        request.connectTimeout = setup_.connectTimeout;
        request.lowSpeedTime = setup_.connectTimeout;
        QuietObserver observer(observer_, [this, &local](std::uint64_t received) { Report(local.size + received); });
        const std::string target = scratch_.NextFile();
        const TransferResult result = InetDownloadFile(request, target, observer, session_);
        if (result.cancelled)
            throw Stopped{};
        if (result.ok) {
            Compare(row, target, local);
            std::error_code ignored;
            fs::remove(target, ignored);
            return;
        }
        if (result.replyCode == 404 || result.replyCode == 410 || result.replyCode == 550) {
            row.status = kMissing;
        } else if (observer.received > local.size) {
            row.status = kDiffers;
            row.detail = "more than " + std::to_string(local.size) + " bytes on the server";
        } else if (!result.replyLine.empty() && result.replyCode >= 400) {
            row.status = "server answered " + TrimText(result.replyLine);
        } else if (!result.errorText.empty()) {
            row.status = result.errorText;
        } else if (result.replyCode != 0) {
            row.status = "transfer failed (server answered " + std::to_string(result.replyCode) + ")";
        } else {
            row.status = "transfer failed: the server cannot be reached";
        }
    }

    const DeploymentSetup& setup_;
    DeploymentObserver& observer_;
    ScratchFolder scratch_;
    TransferSession session_;  // after scratch_: its connections close before the folder goes
    std::uint64_t before_ = 0;
    std::uint64_t size_ = 0;
};

Remote EntryLocation(const TInfoFile& entry, const std::string& name)
{
    Remote remote;
    remote.isFile = IsFileProtocol(entry.URLPrefix);
    remote.location = remote.isFile ? WithSlash(TrimText(entry.URL)) + name : UrlOf(entry.URLPrefix, WithSlash(entry.URL), name);
    remote.port = entry.Port;
    if (entry.Login) {
        remote.userName = entry.UserName;
        remote.password = ScrambleText(entry.Password);
    }
    return remote;
}

// As the engine fetches an update file: the server information's protocol, path, port and login.
Remote FileLocation(const TvlServer& server, const std::string& fileName)
{
    Remote remote;
    remote.isFile = IsFileProtocol(server.Protocol);
    remote.location = remote.isFile ? sign::LocalFilePath(server.FilePath, fileName)
                                    : UrlOf(server.Protocol, server.FilePath, fileName);
    remote.port = server.Port;
    remote.userName = server.UserID;
    remote.password = ScrambleText(server.Password);
    return remote;
}

Task Fetch(const std::string& name, const Remote& remote, const std::string& localPath)
{
    Task task{{name, remote.Shown(), {}, {}, {}}, remote, localPath, {}, 0};
    std::error_code ec;
    if (fs::is_regular_file(localPath, ec))
        task.size = fs::file_size(localPath, ec);
    if (ec)
        task.size = 0;
    return task;
}

Task Known(const std::string& name, const std::string& status) { return Task{{name, {}, status, {}, {}}, {}, {}, {}, 0}; }

// The share and halt state of the publisher's release `localInf`, as users' copies would verify it.
std::string RolloutOf(const std::string& localInf, const DeploymentSetup& setup)
{
    return ReadRollout(localInf, (fs::path(setup.outputFolder) / kShippedKeyFile).string()).text;
}

// The patch list beside the server information file, when the publisher has one: fetched from
// beside it on the server. It is read as users' copies read it, from the product's vl.pub in the
// output folder; one that does not verify is a row of its own, and no file of it is checked.
std::optional<sign::PatchList> PlanPatchList(const TInfoFile& entry, const std::string& localInf,
                                             const DeploymentSetup& setup, std::vector<Task>& tasks)
{
    const std::string name = sign::PatchListPath(entry.FileName);
    const std::string local = sign::PatchListPath(localInf);
    std::error_code ec;
    if (fs::symlink_status(local, ec).type() == fs::file_type::not_found)
        return std::nullopt;
    try {
        std::optional<sign::PatchList> list =
            ReadPublishedPatchList(localInf, (fs::path(setup.outputFolder) / "vl.pub").string());
        tasks.push_back(Fetch(name, EntryLocation(entry, name), local));
        return list;
    } catch (const std::exception& e) {
        tasks.push_back(Known(name, e.what()));
        return std::nullopt;
    }
}

// The patches and compressed files the list names, from beside the update's files.
void PlanPatchFiles(const sign::PatchList& list, const TvlServer& server, const std::string& folder,
                    std::vector<Task>& tasks)
{
    for (const std::string& fileName : PatchListFiles(list)) {
        try {
            if (folder.empty())
                throw VlError("no local folder is set for its update");
            tasks.push_back(Fetch(fileName, FileLocation(server, fileName), sign::LocalFilePath(folder, fileName)));
        } catch (const std::exception& e) {
            tasks.push_back(Known(fileName, e.what()));
        }
    }
}

// The rows of one entry, read from the publisher's files only: nothing is fetched yet.
void PlanEntry(const TInfoFile& entry, const DeploymentSetup& setup, std::vector<Task>& tasks)
{
    const std::string& name = entry.FileName;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        tasks.push_back(Known(name, "not a file name of the output folder"));
        return;
    }
    const std::string localInf = (fs::path(setup.outputFolder) / name).string();
    tasks.push_back(Fetch(name, EntryLocation(entry, name), localInf));
    const std::size_t infTask = tasks.size() - 1;

    const std::string sigName = sign::SignaturePath(name);
    const std::string localSig = sign::SignaturePath(localInf);
    std::error_code ec;
    if (setup.signing || fs::exists(localSig, ec)) {
        tasks.push_back(Fetch(sigName, EntryLocation(entry, sigName), localSig));
        if (fs::exists(localSig, ec))
            tasks.back().row.rollout = RolloutOf(localInf, setup);
    }
    const std::string tsName = sign::TimestampPath(name);
    const std::string localTs = sign::TimestampPath(localInf);
    if (setup.signing || fs::exists(localTs, ec))
        tasks.push_back(Fetch(tsName, EntryLocation(entry, tsName), localTs));
    const std::optional<sign::PatchList> patches = PlanPatchList(entry, localInf, setup, tasks);

    if (!fs::is_regular_file(localInf, ec))
        return;
    TvlServer server;
    try {
        server.LoadFromFile(localInf);
    } catch (const std::exception& e) {
        tasks[infTask].note = e.what();
        return;
    }
    // A redirection lists web addresses, not files to fetch.
    if (server.UpgradeMethod == TvlUpgradeMethod::umRedirectToURL)
        return;
    std::string folder = setup.localFolder ? setup.localFolder(name) : std::string();
    if (folder.empty() && IsFileProtocol(server.Protocol))
        folder = server.FilePath;
    for (int i = 0; i < server.ServerFiles.Count(); ++i) {
        const std::string& fileName = server.ServerFiles.Item(i).FileName;
        try {
            if (folder.empty())
                throw VlError("no local folder is set for " + name);
            tasks.push_back(Fetch(fileName, FileLocation(server, fileName), sign::LocalFilePath(folder, fileName)));
        } catch (const std::exception& e) {
            tasks.push_back(Known(fileName, e.what()));
        }
    }
    if (patches)
        PlanPatchFiles(*patches, server, folder, tasks);
}

}  // namespace

std::vector<DeploymentRow> CheckDeployment(const TInfoFiles& entries, const DeploymentSetup& setup,
                                           DeploymentObserver& observer)
{
    std::vector<Task> tasks;
    for (int i = 0; i < entries.Count(); ++i) {
        const TInfoFile& entry = entries.Item(i);
        PlanEntry(entry, setup, tasks);
        const std::string channel = setup.channel ? setup.channel(entry.FileName) : std::string(kStableChannel);
        if (!channel.empty() && channel != kStableChannel) {
            TInfoFile onChannel = entry;
            onChannel.FileName = ChannelServerFile(entry.FileName, channel);
            PlanEntry(onChannel, setup, tasks);
        }
    }
    std::vector<DeploymentRow> planned;
    std::uint64_t total = 0;
    for (const Task& task : tasks) {
        planned.push_back(task.row);
        total += task.size;
    }
    observer.Planned(planned, total);

    Checker checker(setup, observer);
    std::vector<DeploymentRow> rows;
    std::uint64_t done = 0;
    for (const Task& task : tasks) {
        if (observer.Cancelled())
            break;
        try {
            rows.push_back(checker.Row(task, done));
        } catch (const Stopped&) {
            break;
        }
        done += task.size;
        observer.Progress(done);
        observer.RowDone(rows.size() - 1, rows.back());
    }
    return rows;
}

std::vector<DeploymentRow> CheckDeployment(const TInfoFiles& entries, const DeploymentSetup& setup)
{
    DeploymentObserver quiet;
    return CheckDeployment(entries, setup, quiet);
}

DeploymentSetup ReadDeploymentProject(const std::string& projectFile, TvlClient& client)
{
    std::error_code ec;
    if (!fs::is_regular_file(projectFile, ec))
        throw VlError("No project file " + projectFile);
    DeploymentSetup setup;
    setup.outputFolder = platform::ReadIniValue(projectFile, "Directory", "Path");
    const std::string clientFile = platform::ReadIniValue(projectFile, "Directory", "ClientFile", "vl.inf");
    const std::string clientPath = (fs::path(setup.outputFolder) / clientFile).string();
    if (setup.outputFolder.empty() || !fs::is_regular_file(clientPath, ec))
        throw VlError("The project " + projectFile + " has no client configuration " + clientPath);
    client.LoadFromFile(clientPath);
    setup.signing = ReadSigningOn(projectFile);
    setup.localFolder = [projectFile](const std::string& serverFile) {
        return ReadLocalFolder(projectFile, serverFile);
    };
    setup.channel = [projectFile](const std::string& entryName) { return ReadChannel(projectFile, entryName); };
    return setup;
}

}  // namespace vellum::deploy
