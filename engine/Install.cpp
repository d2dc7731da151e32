// Download and installation of an update the check found newer: the question, fetching every
// file into the temporary folder (one loop; each file transferred, or copied for the file
// protocol), the installation information file and the hand-over to the updater (or the
// redirection to a web page).
#include <QCoreApplication>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>
#include <sstream>

#include "engine/Format.h"
#include "engine/InstallPlan.h"
#include "engine/TtqVellum.h"
#include "engine/UpdateJob.h"
#include "engine/Utils.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Prompter.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;
using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

}  // namespace

// ---- Paths -------------------------------------------------------------------------------------

// Empty when there is no private temporary folder: never a path relative to the current folder.
std::string UpdateJob::InstallInfoPath() const
{
    const std::string temp = GetTempDir();
    return temp.empty() ? std::string() : temp + InstallInfoFileName(component_.URLFile());
}

std::string UpdateJob::UpdaterPath()
{
    const std::string temp = GetTempDir();
    return temp.empty() ? std::string() : temp + "updater.exe";
}

bool UpdateJob::HasTempDir() const
{
    if (!GetTempDir().empty())
        return true;
    Log("Error: no private temporary folder for the update. Nothing was fetched.");
    return false;
}

std::string UpdateJob::DownloadTarget(const TServerFile& file) const
{
    return ToNativeSeparators(GetTempDir() + file.FileName);
}

std::string UpdateJob::DestinationOf(const TServerFile& file) const
{
    return ToNativeSeparators(ResolveTargetDir(file.TargetDir) + AddTrailingSeparator(file.SubDir) + file.FileName);
}

std::string UpdateJob::BackupOf(const TServerFile& file) const
{
    return ToNativeSeparators(appDir_ + "backup/" + AddTrailingSeparator(file.SubDir) + file.FileName);
}

std::string UpdateJob::SetupProgramPath() const { return ToNativeSeparators(GetTempDir() + server_->ExeFile); }

std::string UpdateJob::SourceUrl(const TServerFile& file) const
{
    return TrimText(NormalizeProtocol(server_->Protocol) + server_->FilePath + file.FileName);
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
            Log(std::string("Update refused. The server information holds a control character in ") + name +
                        ": " + ShowControlCharacters(*text));
            return false;
        }
    }
    return true;
}

bool UpdateJob::ServerFilesAreSafe()
{
    if (!ServerTextsArePlain())
        return false;
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        if (!IsContainedPath(file.FileName) || !IsContainedPath(file.SubDir)) {
            Log("Update refused. The server information names a file outside its folder: " +
                        file.SubDir + (file.SubDir.empty() ? "" : " ") + file.FileName);
            return false;
        }
        if (!IsAbsolutePath(ResolveTargetDir(file.TargetDir))) {
            Log("Update refused. No target folder for file: " + file.FileName);
            return false;
        }
    }
    if (!IsContainedPath(server_->ExeFile)) {
        Log("Update refused. The server information names a setup program outside its folder: " +
                    server_->ExeFile);
        return false;
    }
    return true;
}

// ---- The question ------------------------------------------------------------------------------

bool UpdateJob::ConfirmUpdate()
{
    Log("New version found.");
    if (component_.RunMode() != TvlRunMode::rmNormal || !component_.Shows(TvlShowMessage::mAskUpgrade))
        return true;
    const std::string text = FormatText(component_.Msg(msgNewerVersion), {Arg(component_.HostTitle())}) + "\r" +
                             server_->UpgradeMsg + "\r" + component_.Msg(msgAskUpdate);
    if (platform::CurrentPrompter().Message(MsgKind::Confirmation, component_.Msg(msgCaption), text,
                                            MsgButtons::YesNo) == MsgResult::Yes)
        return true;
    Log(FormatText("Update %s cancelled by user.", {Arg(component_.URLFile())}));
    lastCheck_.outcome = CheckOutcome::Declined;
    return false;
}

bool UpdateJob::AskRestart()
{
    // Silent and hidden runs ask nothing, this question included.
    if (!component_.CloseEXE() || !component_.WarnOnRestart() || component_.RunMode() != TvlRunMode::rmNormal)
        return true;
    if (platform::CurrentPrompter().Message(MsgKind::Confirmation, component_.Msg(msgCaption),
                                            component_.Msg(msgRestart), MsgButtons::OkCancel) == MsgResult::Ok)
        return true;
    Log("Restart of application cancelled by user. Update cancelled.");
    lastCheck_.outcome = CheckOutcome::Declined;
    DeleteDownloads();
    return false;
}

// ---- Fetching ----------------------------------------------------------------------------------

bool UpdateJob::InstallUpdate()
{
    const bool local = IsFileProtocol(server_->Protocol);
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
        Log(FormatText("Redirecting to URL: %s.", {Arg(NormalizeProtocol(server_->Protocol) + server_->FilePath)}));
        const bool redirected = RedirectToUrl();
        Log(redirected ? "Redirection to URL successful." : "Redirection to URL failed.");
        if (redirected)
            lastCheck_.outcome = CheckOutcome::Redirected;
        return redirected;
    }
    if (!HasTempDir())
        return false;
    copyCancel_.Clear();
    transferCancel_.Clear();
    ShowJob();
    ProcessEvents();
    if (view_)
        view_->ResetProgress();
    installing_ = false;
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        const std::string source = local ? TrimText(server_->FilePath + file.FileName) : SourceUrl(file);
        const std::string target = DownloadTarget(file);
        Log(FormatText("Downloading: %s to %s", {Arg(source), Arg(target)}));
        currentFileName_ = file.FileName;
        currentFileNumber_ = i + 1;
        ShowFileStart(source);
        if (!(local ? CopyFile(source, target) : TransferFile(file, source, target)))
            return false;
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

bool UpdateJob::TransferFile(const TServerFile& file, const std::string& source, const std::string& target)
{
    if (Download(UpdateFileRequest(file, source), target).ok)
        return true;
    Log("Update did not complete. Stopped at file:\r\n" + target);
    if (transferCancel_.Requested()) {
        Log("Update cancelled by user.");
        lastCheck_.outcome = CheckOutcome::Declined;
    }
    DeleteDownloads();
    return false;
}

// A missing source is told (message 28) and, unless the user is to see it, skipped: the
// verification after the loop stops the update then. Input/output errors propagate.
bool UpdateJob::CopyFile(const std::string& source, const std::string& target)
{
    if (Exists(source)) {
        Copy(source, target);
    } else {
        const std::string text = FormatText(component_.Msg(msgSourceMissing), {Arg(source)});
        Log(text);
        if (component_.RunMode() == TvlRunMode::rmNormal && component_.Shows(TvlShowMessage::mNoFile)) {
            platform::CurrentPrompter().Message(MsgKind::Error, component_.Msg(msgCaption), text, MsgButtons::Ok);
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
    HideJob();
    const std::string temp = GetTempDir();
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const std::string target = DownloadTarget(server_->ServerFiles.Item(i));
        Log(FormatText("Deleting: %s", {Arg(target)}));
        std::error_code ignored;
        fs::remove(target, ignored);
        RemoveEmptyFoldersBelow(temp, target);  // the sub-folders the downloads made
    }
}

// ---- Installation ------------------------------------------------------------------------------

bool UpdateJob::WriteInstallInfo(const std::vector<std::string>& paths)
{
    const auto text = InstallInfoText(server_->VersionNumber, server_->VersionDate, paths);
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
    if (!WriteInstallInfo(lines))
        return false;
    Log("Installation information file created successfully.");
    Log(launchLine);
    if (component_.CloseEXE())
        Log("Closing application.");
    if (!LaunchUpdater(platform::ExecutablePath(), InstallInfoPath(), mode))
        return false;
    if (component_.CloseEXE())
        QCoreApplication::quit();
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
            if (component_.CreateBackup() && Exists(destination)) {
                const std::string backup = BackupOf(file);
                CreateDirectoryPath(fs::path(backup).parent_path().string());
                Log("Backing up file: " + destination);
                fs::copy_file(destination, backup, fs::copy_options::overwrite_existing);
            }
            CreateDirectoryPath(fs::path(destination).parent_path().string());
            paths.push_back(DownloadTarget(file));
            paths.push_back(destination);
        }
    } catch (const fs::filesystem_error&) {
        return false;
    }
    return HandOver(paths, "Launching updater.", "0");
}

bool UpdateJob::InstallExternalSetup()
{
    const std::string setup = SetupProgramPath();
    if (!Exists(setup)) {
        const std::string text = FormatText(component_.Msg(msgSetupMissing), {Arg(setup)});
        Log(text);
        if (component_.RunMode() == TvlRunMode::rmNormal && component_.Shows(TvlShowMessage::mNoFile))
            platform::CurrentPrompter().Message(MsgKind::Error, component_.Msg(msgCaption), text, MsgButtons::Ok);
        DeleteDownloads();
        return false;
    }
    Log("External setup file downloaded successfully.");
    Log("Creating installation information file: " + InstallInfoPath());
    return HandOver({setup}, "Launching setup file / updater.", "1");
}

bool UpdateJob::RedirectToUrl()
{
    const QUrl address(QString::fromStdString(NormalizeProtocol(server_->Protocol) + server_->FilePath));
    if (!address.isValid())
        return false;
    // Qt's desktop services start this same opener, but from this thread, whose priority the
    // check may have lowered for good; started here it runs at the host's priority, like the
    // updater. Without it, a view may know another way (the desktop services of a program with
    // widgets); without a view, the redirection fails.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return view_ && view_->OpenAddress(address.toEncoded().toStdString());
    std::string error;
    if (platform::StartDetached({opener.toStdString(), address.toEncoded().toStdString()}, &error, hostPriority_))
        return true;
    Log(error);
    return false;
}

bool UpdateJob::LaunchUpdater(const std::string& exePath, const std::string& infoPath, const std::string& mode)
{
    bool launch = true;
    if (component_.OnLaunchUpdater)
        component_.OnLaunchUpdater(Sender(), launch);
    if (!launch)
        return true;
    // The updater goes through a temporary file and a rename into the private temporary folder:
    // if it cannot be written, nothing is started rather than whatever lies at that path.
    const std::string updater = UpdaterPath();
    std::ostringstream payload;
    std::string error;
    if (!ResourceToStream("VLEXE", "EXE", &payload)) {
        Log("Updater not started: this program carries no updater.");
        return false;
    }
    if (!platform::WriteFileAtomically(updater, payload.str(), &error, 0700)) {
        Log("Updater not started: " + error);
        return false;
    }
    const auto args = UpdaterArguments(updater, exePath, infoPath, mode, component_.LaunchApp(),
                                       component_.CloseEXE(), component_.LaunchParams(), server_->ExtractParams);
    // The updater, and the host it starts again, run at the priority the host had before the
    // check lowered its own.
    if (!platform::StartDetached(args, &error, hostPriority_)) {
        Log("Updater not started: " + error);
        return false;
    }
    lastCheck_.outcome = CheckOutcome::HandedOver;
    return true;
}

}  // namespace vellum
