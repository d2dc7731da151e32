// Download and installation of an update the check found newer: the question, fetching every
// file into the temporary folder, the installation information file and the hand-over to the
// updater (or the redirection to a web page).
#include <QCoreApplication>
#include <QDesktopServices>
#include <QProgressBar>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>
#include <sstream>

#include "engine/Format.h"
#include "engine/InstallPlan.h"
#include "engine/TtqVellum.h"
#include "engine/Utils.h"
#include "engine/Wizard.h"
#include "engine/WizardBridge.h"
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
std::string TfmWizard::InstallInfoPath() const
{
    const std::string temp = GetTempDir();
    return temp.empty() ? std::string() : temp + InstallInfoFileName(component_->URLFile());
}

std::string TfmWizard::UpdaterPath()
{
    const std::string temp = GetTempDir();
    return temp.empty() ? std::string() : temp + "updater.exe";
}

bool TfmWizard::HasTempDir()
{
    if (!GetTempDir().empty())
        return true;
    bridge::Log("Error: no private temporary folder for the update. Nothing was fetched.");
    return false;
}

std::string TfmWizard::DownloadTarget(const TServerFile& file) const
{
    return ToNativeSeparators(GetTempDir() + file.FileName);
}

std::string TfmWizard::DestinationOf(const TServerFile& file) const
{
    return ToNativeSeparators(ResolveTargetDir(file.TargetDir) + AddTrailingSeparator(file.SubDir) + file.FileName);
}

std::string TfmWizard::BackupOf(const TServerFile& file) const
{
    return ToNativeSeparators(appDir_ + "backup/" + AddTrailingSeparator(file.SubDir) + file.FileName);
}

std::string TfmWizard::SetupProgramPath() const { return ToNativeSeparators(GetTempDir() + server_->ExeFile); }

std::string TfmWizard::SourceUrl(const TServerFile& file) const
{
    return TrimText(NormalizeProtocol(server_->Protocol) + server_->FilePath + file.FileName);
}

// The texts of the server information that become paths or lines of the installation
// information file, with the names the server file setup dialog gives them.
bool TfmWizard::ServerTextsArePlain()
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
            bridge::Log(std::string("Update refused. The server information holds a control character in ") + name +
                        ": " + ShowControlCharacters(*text));
            return false;
        }
    }
    return true;
}

bool TfmWizard::ServerFilesAreSafe()
{
    if (!ServerTextsArePlain())
        return false;
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        if (!IsContainedPath(file.FileName) || !IsContainedPath(file.SubDir)) {
            bridge::Log("Update refused. The server information names a file outside its folder: " +
                        file.SubDir + (file.SubDir.empty() ? "" : " ") + file.FileName);
            return false;
        }
        if (!IsAbsolutePath(ResolveTargetDir(file.TargetDir))) {
            bridge::Log("Update refused. No target folder for file: " + file.FileName);
            return false;
        }
    }
    if (!IsContainedPath(server_->ExeFile)) {
        bridge::Log("Update refused. The server information names a setup program outside its folder: " +
                    server_->ExeFile);
        return false;
    }
    return true;
}

// ---- The question ------------------------------------------------------------------------------

bool TfmWizard::ConfirmUpdate()
{
    bridge::Log("New version found.");
    if (component_->RunMode() != TvlRunMode::rmNormal || !component_->Shows(TvlShowMessage::mAskUpgrade))
        return true;
    const std::string text = FormatText(component_->Msg(msgNewerVersion), {Arg(component_->HostTitle())}) + "\r" +
                             server_->UpgradeMsg + "\r" + component_->Msg(msgAskUpdate);
    if (platform::CurrentPrompter().Message(MsgKind::Information, component_->Msg(msgCaption), text,
                                            MsgButtons::YesNo) == MsgResult::Yes)
        return true;
    bridge::Log(FormatText("Update %s cancelled by user.", {Arg(component_->URLFile())}));
    return false;
}

bool TfmWizard::AskRestart()
{
    // Silent and hidden runs ask nothing, this question included.
    if (!component_->CloseEXE() || !component_->WarnOnRestart() || component_->RunMode() != TvlRunMode::rmNormal)
        return true;
    if (platform::CurrentPrompter().Message(MsgKind::Information, component_->Msg(msgCaption),
                                            component_->Msg(msgRestart), MsgButtons::OkCancel) == MsgResult::Ok)
        return true;
    bridge::Log("Restart of application cancelled by user. Update cancelled.");
    DeleteDownloads();
    return false;
}

// ---- Fetching ----------------------------------------------------------------------------------

bool TfmWizard::DownloadUpdate()
{
    const TvlUpgradeMethod method = server_->UpgradeMethod;
    if (method != TvlUpgradeMethod::umRedirectToURL && !ServerFilesAreSafe())
        return false;
    if (!ConfirmUpdate())
        return false;
    if (method != TvlUpgradeMethod::umRedirectToURL && !HasTempDir())
        return false;
    if (method == TvlUpgradeMethod::umRedirectToURL) {
        bridge::Log(FormatText("Redirecting to URL: %s.", {Arg(NormalizeProtocol(server_->Protocol) + server_->FilePath)}));
        const bool redirected = RedirectToUrl();
        bridge::Log(redirected ? "Redirection to URL successful." : "Redirection to URL failed.");
        return redirected;
    }
    bridge::ClearCopyCancel();
    if (component_->RunMode() != TvlRunMode::rmHide)
        show();
    ProcessEvents();
    LoadServerTransferSettings();
    InstallingFlag() = false;
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        const std::string source = SourceUrl(file);
        const std::string target = DownloadTarget(file);
        bridge::Log(FormatText("Downloading: %s to %s", {Arg(source), Arg(target)}));
        currentFileName_ = file.FileName;
        currentFileNumber_ = i + 1;
        ShowFileStart(source);
        bridge::SetExpectedSize(file.FileSize);
        bridge::SetPragmaNoCache(Contains(component_->CacheOptions(), TvlCacheOption::coPragmaNoCache));
        if (!bridge::Download(source, target, *this)) {
            bridge::Log("Update did not complete. Stopped at file:\r\n" + target);
            if (bridge::TransferCancelled())
                bridge::Log("Update cancelled by user.");
            DeleteDownloads();
            return false;
        }
    }
    HideWizard();
    if (!VerifyDownloads() || !AskRestart())
        return false;
    return method == TvlUpgradeMethod::umSelfUpgrade ? InstallSelfUpgrade() : InstallExternalSetup();
}

bool TfmWizard::CopyUpdate()
{
    if (!ServerFilesAreSafe())
        return false;
    if (!ConfirmUpdate() || !HasTempDir())
        return false;
    bridge::ClearCopyCancel();
    if (component_->RunMode() != TvlRunMode::rmHide)
        show();
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const TServerFile& file = server_->ServerFiles.Item(i);
        const std::string source = TrimText(server_->FilePath + file.FileName);
        const std::string target = DownloadTarget(file);
        bridge::Log(FormatText("Downloading: %s to %s", {Arg(source), Arg(target)}));
        currentFileName_ = file.FileName;
        currentFileNumber_ = i + 1;
        ShowFileStart(source);
        if (Exists(source)) {
            bridge::Copy(source, target, *this, component_->WarnOnCancel());
        } else {
            const std::string text = FormatText(component_->Msg(msgSourceMissing), {Arg(source)});
            bridge::Log(text);
            if (component_->RunMode() == TvlRunMode::rmNormal && component_->Shows(TvlShowMessage::mNoFile)) {
                platform::CurrentPrompter().Message(MsgKind::Plain, component_->Msg(msgCaption), text, MsgButtons::Ok);
                DeleteDownloads();
                return false;
            }
        }
        if (bridge::CopyCancelled()) {
            bridge::Log("Update cancelled by user.");
            DeleteDownloads();
            return false;
        }
    }
    HideWizard();
    if (!VerifyDownloads() || !AskRestart())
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

void TfmWizard::LoadServerTransferSettings()
{
    bridge::LoadServerTransferSettings(*server_);
    ProgressCurrentFile->setValue(0);
}

bool TfmWizard::VerifyDownloads()
{
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        if (!Exists(DownloadTarget(server_->ServerFiles.Item(i)))) {
            bridge::Log("Error downloading installation files.");
            DeleteDownloads();
            return false;
        }
    }
    bridge::Log("Download of installation files completed successfully");
    return true;
}

void TfmWizard::DeleteDownloads()
{
    HideWizard();
    const std::string temp = GetTempDir();
    for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
        const std::string target = DownloadTarget(server_->ServerFiles.Item(i));
        bridge::Log(FormatText("Deleting: %s", {Arg(target)}));
        std::error_code ignored;
        fs::remove(target, ignored);
        RemoveEmptyFoldersBelow(temp, target);  // the sub-folders the downloads made
    }
}

// ---- Installation ------------------------------------------------------------------------------

bool TfmWizard::WriteInstallInfo(const std::vector<std::string>& paths)
{
    const auto text = InstallInfoText(server_->VersionNumber, server_->VersionDate, paths);
    if (!text) {
        bridge::Log("Installation information file not written: a line of it holds a line break.");
        return false;
    }
    return platform::WriteFileAtomically(InstallInfoPath(), *text);
}

// Writes the installation information file, starts the updater in `mode` and, when the host is
// to be closed, ends its message loop.
bool TfmWizard::HandOver(const std::vector<std::string>& lines, const char* launchLine, const char* mode)
{
    if (!WriteInstallInfo(lines))
        return false;
    bridge::Log("Installation information file created successfully.");
    bridge::Log(launchLine);
    if (component_->CloseEXE())
        bridge::Log("Closing application.");
    if (!LaunchUpdater(platform::ExecutablePath(), InstallInfoPath(), mode))
        return false;
    if (component_->CloseEXE())
        QCoreApplication::quit();
    return true;
}

bool TfmWizard::InstallSelfUpgrade()
{
    InstallingFlag() = true;
    bridge::Log("Creating installation information file: " + InstallInfoPath());
    std::vector<std::string> paths;
    try {
        for (int i = 0; i < server_->ServerFiles.Count(); ++i) {
            const TServerFile& file = server_->ServerFiles.Item(i);
            const std::string destination = DestinationOf(file);
            if (component_->CreateBackup() && Exists(destination)) {
                const std::string backup = BackupOf(file);
                CreateDirectoryPath(fs::path(backup).parent_path().string());
                bridge::Log("Backing up file: " + destination);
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

bool TfmWizard::InstallExternalSetup()
{
    const std::string setup = SetupProgramPath();
    if (!Exists(setup)) {
        const std::string text = FormatText(component_->Msg(msgSetupMissing), {Arg(setup)});
        bridge::Log(text);
        if (component_->RunMode() == TvlRunMode::rmNormal && component_->Shows(TvlShowMessage::mNoFile))
            platform::CurrentPrompter().Message(MsgKind::Plain, component_->Msg(msgCaption), text, MsgButtons::Ok);
        DeleteDownloads();
        return false;
    }
    bridge::Log("External setup file downloaded successfully.");
    bridge::Log("Creating installation information file: " + InstallInfoPath());
    return HandOver({setup}, "Launching setup file / updater.", "1");
}

bool TfmWizard::RedirectToUrl()
{
    const QUrl address(QString::fromStdString(NormalizeProtocol(server_->Protocol) + server_->FilePath));
    if (!address.isValid())
        return false;
    // Qt's desktop services start this same opener, but from this thread, whose priority the
    // check may have lowered for good; started here it runs at the host's priority, like the
    // updater. Without it, the desktop services find their own way.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(address);
    std::string error;
    if (platform::StartDetached({opener.toStdString(), address.toEncoded().toStdString()}, &error, hostPriority_))
        return true;
    bridge::Log(error);
    return false;
}

bool TfmWizard::LaunchUpdater(const std::string& exePath, const std::string& infoPath, const std::string& mode)
{
    bool launch = true;
    if (component_->OnLaunchUpdater)
        component_->OnLaunchUpdater(this, launch);
    if (!launch)
        return true;
    // The updater goes through a temporary file and a rename into the private temporary folder:
    // if it cannot be written, nothing is started rather than whatever lies at that path.
    const std::string updater = UpdaterPath();
    std::ostringstream payload;
    std::string error;
    if (!ResourceToStream("VLEXE", "EXE", &payload)) {
        bridge::Log("Updater not started: this program carries no updater.");
        return false;
    }
    if (!platform::WriteFileAtomically(updater, payload.str(), &error, 0700)) {
        bridge::Log("Updater not started: " + error);
        return false;
    }
    const auto args = UpdaterArguments(updater, exePath, infoPath, mode, component_->LaunchApp(),
                                       component_->CloseEXE(), component_->LaunchParams(), server_->ExtractParams);
    // The updater, and the host it starts again, run at the priority the host had before the
    // check lowered its own.
    if (!platform::StartDetached(args, &error, hostPriority_)) {
        bridge::Log("Updater not started: " + error);
        return false;
    }
    return true;
}

}  // namespace vellum
