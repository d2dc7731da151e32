// Download and installation of an update the check found newer: the question, fetching every
// file into the temporary folder (one loop; each file transferred, or copied for the file
// protocol), the installation information file and the hand-over to the updater (or the
// redirection to a web page).
#include <chrono>
#include <climits>
#include <filesystem>
#include <set>
#include <span>

#include "engine/Format.h"
#include "inet/InetUrl.h"
#include "engine/InstallPlan.h"
#include "engine/UpdateJob.h"
#include "engine/UpdateJobOwner.h"
#include "utils/Utils.h"
#include "engine/VersionRecord.h"
#include "model/Protocol.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Payloads.h"
#include "platform/Process.h"
#include "platform/Prompter.h"
#include "updater/Recovery.h"

namespace vellum {
namespace {

constexpr std::chrono::seconds kCleanUpPatience{10};

namespace fs = std::filesystem;
using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

void RemoveFileQuietly(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Whether the file system can hold `path` and the names the updater puts beside it: every part
// within NAME_MAX, the whole with room to spare within PATH_MAX.
bool FitsPathLimits(const std::string& path)
{
    constexpr std::size_t kRoomBeside = 48;  // for ".<name>.vellum-<number>.new" beside it
    if (path.size() + kRoomBeside >= PATH_MAX)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start > NAME_MAX)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// ---- Paths -------------------------------------------------------------------------------------

// Empty when there is no private temporary folder: never a path relative to the current folder.
std::string UpdateJob::InstallInfoPath()
{
    FollowComponent();
    const std::string temp = TempDir();
    return temp.empty() ? std::string() : temp + updater::InstallInfoFileName(settings_.urlFile);
}

std::string UpdateJob::UpdaterPath()
{
    const std::string temp = GetTempDir();
    return temp.empty() ? std::string() : temp + "updater.exe";
}

bool UpdateJob::HasTempDir() const
{
    if (!TempDir().empty())
        return true;
    Log("Error: no private temporary folder for the update. Nothing was fetched.");
    return false;
}

std::string UpdateJob::DownloadTarget(const TServerFile& file) const
{
    return ToNativeSeparators(TempDir() + file.FileName);
}

std::string UpdateJob::TargetFolderOf(TvlTargetDir dir) const
{
    return dir == TvlTargetDir::tdApp ? appDir_ : ResolveTargetDir(dir);
}

std::string UpdateJob::DestinationOf(const TServerFile& file) const
{
    return ToNativeSeparators(TargetFolderOf(file.TargetDir) + AddTrailingSeparator(file.SubDir) + file.FileName);
}

std::string UpdateJob::BackupOf(const TServerFile& file) const
{
    return ToNativeSeparators(appDir_ + "backup/" + AddTrailingSeparator(file.SubDir) + file.FileName);
}

// The setup program is the download it names: a row whose FileName is ExeFile, or whose last part
// is (the file setup dialog offers the name alone for a row in a sub-folder, "Data\setup.sh" as
// "setup.sh"). A name that no row has, or that several rows end in, stays below the temporary
// folder as it is given, and is found missing there or is not one of the signed files.
std::string UpdateJob::SetupProgramPath() const
{
    const std::string exe = ToNativeSeparators(server_->ExeFile);
    std::string found;
    int endingIn = 0;
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const std::string name = ToNativeSeparators(server_->ServerFiles.Item(i).FileName);
        if (name == exe)
            return DownloadTarget(server_->ServerFiles.Item(i));
        const auto slash = name.rfind('/');
        if (slash != std::string::npos && name.compare(slash + 1, std::string::npos, exe) == 0) {
            found = DownloadTarget(server_->ServerFiles.Item(i));
            ++endingIn;
        }
    }
    return endingIn == 1 ? found : ToNativeSeparators(TempDir() + server_->ExeFile);
}

std::string UpdateJob::VersionRecordSource() const
{
    const std::string temp = TempDir();
    return temp.empty() ? std::string() : temp + updater::InstallInfoFileName(settings_.urlFile) + ".ver";
}

// The texts of the server information that become paths or lines of the installation
// information file, with the names the server file setup dialog gives them.
bool UpdateJob::ServerTextsArePlain()
{
    std::vector<std::pair<const char*, const std::string*>> texts = {
        {"FilePath", &server_->FilePath},
        {"ExeFile", &server_->ExeFile},
        {"VersionNumber", &server_->VersionNumber},
        {"VersionDate", &server_->VersionDate},
    };
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        texts.emplace_back("FileName", &file.FileName);
        texts.emplace_back("SubDir", &file.SubDir);
    }
    for (const auto& [name, text] : texts) {
        if (HasControlCharacter(*text)) {
            RefuseUpdate(std::string("The server information holds a control character in ") + name + ": " +
                             ShowControlCharacters(*text),
                         false);
            return false;
        }
    }
    return true;
}

bool UpdateJob::IsInAppFolder(const std::string& path) const
{
    const std::string folder = std::filesystem::path(appDir_).lexically_normal().string();
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    return !folder.empty() && folder.back() == '/' && normal.size() > folder.size() &&
           normal.compare(0, folder.size(), folder) == 0;
}

bool UpdateJob::ServerFilesAreSafe()
{
    if (!ServerTextsArePlain())
        return false;
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        if (!IsContainedPath(file.FileName) || !IsContainedPath(file.SubDir)) {
            RefuseUpdate("The server information names a file outside its folder: " + file.SubDir +
                             (file.SubDir.empty() ? "" : " ") + file.FileName,
                         false);
            return false;
        }
        if (!IsAbsolutePath(TargetFolderOf(file.TargetDir))) {
            RefuseUpdate("No target folder for file: " + file.FileName, false);
            return false;
        }
        if (settings_.appFolderOnly && !IsInAppFolder(DestinationOf(file))) {
            Log("Update refused. The server information names a target folder outside the application folder "
                "for file: " + file.FileName);
            return false;
        }
    }
    if (!IsContainedPath(server_->ExeFile)) {
        RefuseUpdate("The server information names a setup program outside its folder: " + server_->ExeFile, false);
        return false;
    }
    return DownloadTargetsAreFree();
}

bool UpdateJob::DownloadTargetsAreFree()
{
    const std::string info = InstallInfoPath();
    std::set<std::string> taken = {info, info + ".journal", info + ".report", VersionRecordSource(), UpdaterPath()};
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        const std::string target = DownloadTarget(file);
        // Checked before anything is made: a name the file system cannot hold would otherwise
        // leave the folders made for it behind, or fail only in the updater.
        if (!FitsPathLimits(target) || !FitsPathLimits(DestinationOf(file))) {
            RefuseUpdate("A name is too long for this system: " + file.SubDir + (file.SubDir.empty() ? "" : " ") +
                             file.FileName.substr(0, 300) + (file.FileName.size() > 300 ? "..." : ""),
                         false);
            return false;
        }
        if (!taken.insert(target).second) {
            RefuseUpdate("The server information names the download " + file.FileName + " twice, or a file of "
                         "the engine's own.",
                         false);
            return false;
        }
    }
    return true;
}

// ---- The question ------------------------------------------------------------------------------

bool UpdateJob::ConfirmUpdate()
{
    Log("New version found.");
    if (settings_.runMode != TvlRunMode::rmNormal || !settings_.Shows(TvlShowMessage::mAskUpgrade))
        return true;
    const std::string text = FormatText(settings_.Msg(msgNewerVersion), {Arg(settings_.hostTitle)}) + "\r" +
                             server_->UpgradeMsg + "\r" + settings_.Msg(msgAskUpdate);
    if (Prompter().Message(MsgKind::Confirmation, settings_.Msg(msgCaption), text,
                           MsgButtons::YesNo) == MsgResult::Yes)
        return true;
    Log(FormatText("Update %s cancelled by user.", {Arg(settings_.urlFile)}));
    lastCheck_.outcome = CheckOutcome::Declined;
    return false;
}

bool UpdateJob::AskRestart()
{
    // Silent and hidden runs ask nothing, this question included.
    if (!settings_.relaunch.closeExe || !settings_.warnOnRestart || settings_.runMode != TvlRunMode::rmNormal)
        return true;
    if (Prompter().Message(MsgKind::Confirmation, settings_.Msg(msgCaption),
                           settings_.Msg(msgRestart), MsgButtons::OkCancel) == MsgResult::Ok)
        return true;
    Log("Restart of application cancelled by user. Update cancelled.");
    lastCheck_.outcome = CheckOutcome::Declined;
    DeleteDownloads();
    return false;
}

// ---- Fetching ----------------------------------------------------------------------------------

bool UpdateJob::InstallUpdate()
{
    const auto protocol = ProtocolFromText(server_->Protocol);
    if (!protocol) {
        RefuseUpdate("The server information names an unknown protocol: " + ShowControlCharacters(server_->Protocol),
                     false);
        return false;
    }
    const bool local = *protocol == TvlProtocol::pFILE;
    // Files of this computer are for a server information file read from a folder only: one that
    // came over the network would have the update copy whatever the user may read.
    if (local && settings_.urlProtocol != TvlProtocol::pFILE) {
        RefuseUpdate("Server information fetched over the network may not name files of this computer (Protocol " +
                         server_->Protocol + ").",
                     false);
        return false;
    }
    // Only a download can send the user to a web page; from a folder, the files are fetched all
    // the same and nothing is installed.
    const bool redirect = !local && server_->UpgradeMethod == TvlUpgradeMethod::umRedirectToURL;
    if (!redirect && !ServerFilesAreSafe()) {
        lastCheck_.outcome = CheckOutcome::Refused;
        return false;
    }
    if (!ConfirmUpdate())
        return false;
    if (redirect) {
        const std::string address = BuildUrl(ProtocolScheme(*protocol), server_->FilePath);
        Log(FormatText("Redirecting to URL: %s.", {Arg(address)}));
        const bool redirected = RedirectToUrl(address);
        Log(redirected ? "Redirection to URL successful." : "Redirection to URL failed.");
        if (redirected)
            lastCheck_.outcome = CheckOutcome::Redirected;
        return redirected;
    }
    // The question may have waited a long time: the temporary folder is looked at again, once
    // for all the files.
    if (checkInProgress_)
        checkTempDir_ = GetTempDir();
    if (!HasTempDir())
        return false;
    // The updater of the last installation may still be deleting its downloads after it started
    // the program again: the new ones, often of the same names, wait until it is done.
    if (!updater::AwaitCleanUp(InstallInfoPath(), kCleanUpPatience)) {
        Log("Error: the last installation is still being cleaned up. Nothing was fetched.");
        return false;
    }
    copyCancel_.Clear();
    transferCancel_.Clear();
    ShowJob();
    ProcessEvents();
    if (view_)
        view_->ResetProgress();
    installing_ = false;
    // The rows whose file is in the staging area already (made from a patch or a compressed
    // file): the whole-file downloads skip them.
    std::vector<bool> done(static_cast<std::size_t>(server_->ServerFiles.Count()), false);
    for (const int row : FetchSubstitutes(*protocol))
        done[static_cast<std::size_t>(row)] = true;
    if (!FetchWholeFiles(*protocol, done))
        return false;
    try {
        SyncDownloads();
    } catch (...) {
        DeleteDownloads();
        throw;
    }
    HideJob();
    if (!VerifyDownloads() || !DownloadsMatchSignature() || !AskRestart())
        return false;
    switch (server_->UpgradeMethod) {
    case TvlUpgradeMethod::umSelfUpgrade:
        return InstallSelfUpgrade();
    case TvlUpgradeMethod::umUseExternalSetup:
        return InstallExternalSetup();
    case TvlUpgradeMethod::umRedirectToURL:
        break;
    }
    return false;
}

bool UpdateJob::FetchWholeFiles(TvlProtocol protocol, const std::vector<bool>& done)
{
    const bool local = protocol == TvlProtocol::pFILE;
    const int count = server_->ServerFiles.Count();
    // Every row's source and request first: the next rows' requests go out while a file is written.
    std::vector<std::string> sources;
    std::vector<TransferRequest> requests;
    for (int i = 0; i < count; ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        sources.push_back(local ? TrimText(server_->FilePath + file.FileName)
                                : BuildUrl(ProtocolScheme(protocol), server_->FilePath, file.FileName));
        if (!local)
            requests.push_back(UpdateFileRequest(file, sources.back(), i));
    }
    received_.assign(static_cast<std::size_t>(count), std::nullopt);
    for (int i = 0; i < count; ++i) {
        if (done[static_cast<std::size_t>(i)])
            continue;
        const TServerFile& file = server_->ServerFiles.Item(i);
        const std::string& source = sources[static_cast<std::size_t>(i)];
        // The log and the wizard name the place with the port the transfer goes to.
        const std::string shown = local ? source : LocationWithPort(source, server_->Port);
        const std::string target = DownloadTarget(file);
        Log(FormatText("Downloading: %s to %s", {Arg(shown), Arg(target)}));
        currentFileName_ = file.FileName;
        currentFileNumber_ = i + 1;
        ShowFileStart(shown);
        try {
            if (!local)
                SendAhead(requests, done, i);
            if (!(local ? CopyFile(file, source, target)
                        : TransferFile(i, requests[static_cast<std::size_t>(i)], target)))
                return false;
        } catch (...) {
            // A download that cannot be written (a full disk) ends the update: the earlier ones
            // go with it.
            DeleteDownloads();
            throw;
        }
    }
    return true;
}

bool UpdateJob::TransferFile(int row, const TransferRequest& request, const std::string& target)
{
    lastDone_ = 0;
    const TransferResult result = Download(request, target);
    if (result.ok) {
        if (request.sha256 && !result.sha256.empty())
            received_[static_cast<std::size_t>(row)] = sign::Digest{result.sha256, result.bytes};
        return true;
    }
    Log("Update did not complete. Stopped at file:\r\n" + target);
    if (transferCancel_.Requested()) {
        Log("Update cancelled by user.");
        lastCheck_.outcome = CheckOutcome::Declined;
    }
    // A signed file that came larger than signed is a refusal like any other file that is not
    // the signed one, and is told as one.
    const TServerFile& file = server_->ServerFiles.Item(row);
    if (manifest_ && !result.cancelled && request.sizeLimit != 0 && lastDone_ > request.sizeLimit) {
        RefuseUpdate(file.FileName + " differs: more than " + std::to_string(request.sizeLimit) + " bytes, signed " +
                         std::to_string(request.sizeLimit) + ".",
                     true);
        return false;
    }
    DeleteDownloads();
    return false;
}

// A missing source is told (message 28) and, unless the user is to see it, skipped: the
// verification after the loop stops the update then. Input/output errors propagate.
bool UpdateJob::CopyFile(const TServerFile& file, const std::string& source, const std::string& target)
{
    if (Exists(source)) {
        if (!Copy(file, source, target) && !copyCancel_.Requested()) {
            Log("Update did not complete. Stopped at file:\r\n" + target);
            DeleteDownloads();
            return false;
        }
    } else {
        const std::string text = FormatText(settings_.Msg(msgSourceMissing), {Arg(source)});
        Log(text);
        if (settings_.runMode == TvlRunMode::rmNormal && settings_.Shows(TvlShowMessage::mNoFile)) {
            Prompter().Message(MsgKind::Error, settings_.Msg(msgCaption), text, MsgButtons::Ok);
            DeleteDownloads();
            return false;
        }
    }
    if (copyCancel_.Requested()) {
        Log("Update cancelled by user.");
        lastCheck_.outcome = CheckOutcome::Declined;
        DeleteDownloads();
        return false;
    }
    return true;
}

bool UpdateJob::VerifyDownloads()
{
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        if (!Exists(DownloadTarget(server_->ServerFiles.Item(i)))) {
            Log("Error downloading installation files.");
            DeleteDownloads();
            return false;
        }
    }
    Log("Download of installation files completed successfully");
    return true;
}

void UpdateJob::DeleteDownloads()
{
    FollowComponent();
    HideJob();
    const std::string temp = TempDir();
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const std::string target = DownloadTarget(server_->ServerFiles.Item(i));
        Log(FormatText("Deleting: %s", {Arg(target)}));
        std::error_code ignored;
        fs::remove(target, ignored);
        RemoveEmptyFoldersBelow(temp, target);  // the sub-folders the downloads made
    }
    RemoveFileQuietly(VersionRecordSource());  // written for a hand-over that did not happen
}

// ---- Installation ------------------------------------------------------------------------------

bool UpdateJob::WriteInstallInfo(const std::vector<std::string>& paths)
{
    const auto text = updater::InstallInfoText(server_->VersionNumber, server_->VersionDate, paths);
    if (!text) {
        Log("Installation information file not written: a line of it holds a line break.");
        return false;
    }
    return platform::WriteFileAtomically(InstallInfoPath(), *text);
}

// Writes the installation information file, starts the updater in `mode` and, when the host is
// to be closed, ends its message loop.
bool UpdateJob::HandOver(const std::vector<std::string>& lines, const char* launchLine, const char* mode)
{
    std::vector<std::string> all = lines;
    if (!AddVersionRecord(all) || !WriteInstallInfo(all)) {
        Log("Installation information file not written.");
        DeleteDownloads();
        return false;
    }
    Log("Installation information file created successfully.");
    launchLine_ = launchLine;
    if (!LaunchUpdater(platform::ExecutablePath(), InstallInfoPath(), mode)) {
        // Nothing was handed over: nothing of it may stay to be read back at the next start.
        RemoveFileQuietly(InstallInfoPath());
        DeleteDownloads();
        return false;
    }
    if (settings_.relaunch.closeExe && component_.Host().quit)
        component_.Host().quit();
    return true;
}

bool UpdateJob::AddVersionRecord(std::vector<std::string>& lines)
{
    VersionRecord previous;
    std::string error;
    if (ReadVersionRecord(VersionRecordPath(), previous, error) == RecordState::Unreadable) {
        Log("Update refused. The version record cannot be read: " + error + ".");
        return false;
    }
    VersionRecord next = RecordInstalledOf(previous, server_->VersionNumber, server_->VersionDate,
                                           manifest_ ? manifest_->channel : settings_.channel, returning_);
    RaiseKeySerial(next, keySerial_);  // when the check could not record it
    if (!platform::WriteFileAtomically(VersionRecordSource(), VersionRecordText(next), &error, 0600)) {
        Log(error);
        return false;
    }
    lines.push_back(VersionRecordSource());
    lines.push_back(ToNativeSeparators(VersionRecordPath()));
    return true;
}

bool UpdateJob::InstallSelfUpgrade()
{
    installing_ = true;
    Log("Creating installation information file: " + InstallInfoPath());
    std::vector<std::string> paths;
    try {
        for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
            const TServerFile& file = server_->ServerFiles.Item(i);
            const std::string destination = DestinationOf(file);
            if (settings_.createBackup && Exists(destination)) {
                const std::string backup = BackupOf(file);
                CreateDirectoryPath(fs::path(backup).parent_path().string());
                Log("Backing up file: " + destination);
                fs::copy_file(destination, backup, fs::copy_options::overwrite_existing);
            }
            // The destination's folder is made by the updater when it puts the file in place:
            // an update stopped before then leaves no empty folder in the product.
            paths.push_back(DownloadTarget(file));
            paths.push_back(destination);
        }
    } catch (const fs::filesystem_error& error) {
        Log(std::string("Installation information file not written: ") + error.what());
        DeleteDownloads();
        return false;
    }
    return HandOver(paths, "Launching updater.", "0");
}

bool UpdateJob::InstallExternalSetup()
{
    const std::string setup = SetupProgramPath();
    if (!Exists(setup)) {
        const std::string text = FormatText(settings_.Msg(msgSetupMissing), {Arg(setup)});
        Log(text);
        if (settings_.runMode == TvlRunMode::rmNormal && settings_.Shows(TvlShowMessage::mNoFile))
            Prompter().Message(MsgKind::Error, settings_.Msg(msgCaption), text, MsgButtons::Ok);
        DeleteDownloads();
        return false;
    }
    Log("External setup file downloaded successfully.");
    Log("Creating installation information file: " + InstallInfoPath());
    return HandOver({setup}, "Launching setup file / updater.", "1");
}

bool UpdateJob::RedirectToUrl(const std::string& url)
{
    const std::optional<std::string> address = WebAddress(url);
    if (!address)
        return false;
    // The desktop's opener, started from the thread that kept the host's priority (the check may
    // have lowered this thread's for good), like the updater. Without it, a view may know another
    // way (the desktop services of a program with widgets); without a view, the redirection fails.
    const std::string opener = platform::FindProgram("xdg-open");
    if (opener.empty())
        return view_ && view_->OpenAddress(*address);
    std::string error;
    if (platform::StartDetached({opener, *address}, &error, hostPriority_))
        return true;
    Log(error);
    return false;
}

bool UpdateJob::LaunchUpdater(const std::string& exePath, const std::string& infoPath, const std::string& mode)
{
    // The host may still set how it comes back (LaunchApp, LaunchParams, CloseEXE) in
    // OnLaunchUpdater: the hand-over takes what it left.
    if (!component_.LaunchApproved(Sender(), settings_.relaunch)) {
        Log("Updater not started: the host stopped the hand-over.");
        return true;
    }
    // The updater goes through a temporary file and a rename into the private temporary folder:
    // if it cannot be written, nothing is started rather than whatever lies at that path.
    // The payload's bytes are written straight from where the executable carries them. They are
    // not flushed to the disk: the updater runs from them at once, and nothing runs them after a
    // restart (an interrupted replacement is finished in-process, the start-up housekeeping
    // removes the file, and each hand-over writes it whole again).
    const std::string updater = UpdaterPath();
    const std::span<const unsigned char> payload = platform::FindPayload("VLEXE", "EXE");
    std::string error;
    if (payload.empty()) {
        Log("Updater not started: this program carries no updater.");
        return false;
    }
    if (!platform::WriteFileAtomicallyUnsynced(updater,
                                               {reinterpret_cast<const char*>(payload.data()), payload.size()},
                                               &error, 0700)) {
        Log("Updater not started: " + error);
        return false;
    }
    const auto args = UpdaterArguments(updater, exePath, infoPath, mode, settings_.relaunch.launchApp,
                                       settings_.relaunch.closeExe, settings_.relaunch.launchParams, server_->ExtractParams);
    // The updater, and the host it starts again, run at the priority the host had before the
    // check lowered its own.
    if (!platform::StartDetached(args, &error, hostPriority_)) {
        Log("Updater not started: " + error);
        return false;
    }
    Log(launchLine_.empty() ? "Launching updater." : launchLine_);
    if (settings_.relaunch.closeExe)
        Log("Closing application.");
    lastCheck_.outcome = CheckOutcome::HandedOver;
    return true;
}

}  // namespace vellum
