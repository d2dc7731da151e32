// One update check: preparing the transfer settings, fetching the server information file and
// deciding whether its version is newer.
#include <QCoreApplication>
#include <QLocale>
#include <QPushButton>

#include <filesystem>

#include "engine/Clock.h"
#include "engine/Format.h"
#include "engine/InstallPlan.h"
#include "engine/TtqVellum.h"
#include "engine/Utils.h"
#include "engine/Wizard.h"
#include "engine/WizardBridge.h"
#include "platform/Process.h"
#include "platform/Prompter.h"

namespace vellum {
namespace {

// The check time as text in the default locale: the short date, one space, then the long time;
// Now() lets tests set the time.
std::string CheckTimeText()
{
    const QLocale locale;
    const QDateTime now = Now();
    return (locale.toString(now.date(), QLocale::ShortFormat) + ' ' + locale.toString(now.time(), QLocale::LongFormat))
        .toStdString();
}

// The nice value of the host's thread for the work of a check. Only this thread changes, so
// the programs the engine starts can still run at the priority the host had (see
// platform::SetThreadPriority). Raising it needs privileges; without them the priority stays.
int NiceValueOf(TThreadPriority priority)
{
    // Any other value of the enumeration leaves 0, the normal priority.
    int nice = 0;
    switch (priority) {
    case TThreadPriority::tpLow:
        nice = 19;
        break;
    case TThreadPriority::tpNormal:
        nice = 0;
        break;
    case TThreadPriority::tpHigh:
        nice = -10;
        break;
    }
    return nice;
}

// Clears a flag when the scope ends, whichever way it ends.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

// Removes a file when the scope ends, whichever way it ends.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
    ~RemoveOnExit()
    {
        // Errors are ignored, including for a file that never came, so the destructor cannot
        // throw.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    std::string path_;
};

}  // namespace

// A second call while a check runs, or a call with the component inactive, does nothing; OnCheck
// fires before the flag is set.
void TfmWizard::RunCheck()
{
    if (checkInProgress_ || !component_->Active())
        return;
    if (component_->OnCheck)
        component_->OnCheck(this);
    // From here, every return and every exception clears checkInProgress_ again.
    FlagGuard inProgress(checkInProgress_);
    try {
        PrepareCheck();
        LoadTransferSettings();
        bridge::Log(FormatText("Update check started at: %s", {Arg(CheckTimeText())}));
        // This logs the enumeration's number, not the nice value chosen for it.
        bridge::Log("Thread priority set to " + std::to_string(static_cast<int>(component_->ThreadPriority())));
        bridge::Log(FormatText("Check for update at: %s", {Arg(CheckTimeText())}));

        // Without a temporary folder there is nowhere to put the server copy, so the check ends
        // here.
        if (!HasTempDir())
            return;
        const std::string& urlFile = component_->URLFile();
        const std::string target = TrimText(GetTempDir() + urlFile);
        // Declared before either branch fills the path, so a partly copied or downloaded file is
        // removed on every exit, also when loading or DecideUpdate throws.
        const RemoveOnExit serverCopy(target);  // the copy goes, however the check ends
        if (component_->URLProtocol() == TvlProtocol::pFILE) {
            const std::string source = TrimText(component_->URLPath() + urlFile);
            if (!std::filesystem::is_regular_file(source)) {
                bridge::Log(FormatText("Error: cannot read file for downloading.\r\n%s", {Arg(source)}));
                return;
            }
            std::error_code copyError;
            // overwrite_existing replaces a copy left by an earlier check; the existence test also
            // catches a copy that reported no error yet left no file.
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, copyError);
            if (copyError || !std::filesystem::exists(target)) {
                bridge::Log(FormatText("Update file not found: %s. Error copying file.", {Arg(urlFile)}));
                return;
            }
        } else {
            if (!bridge::IsConnected()) {
                bridge::Log("Error: no Internet connection.");
                return;
            }
            const std::string url = TrimText(component_->ProtocolPrefix() + component_->URLPath() + urlFile);
            // Asks for the file itself rather than a cached copy, since a stale copy could hide a
            // newer version.
            bridge::SetPragmaNoCache(true);
            if (!bridge::Download(url, target, *this))
                return;
            if (!std::filesystem::exists(target)) {
                bridge::Log(FormatText("Update file not found: %s. Error downloading file.", {Arg(urlFile)}));
                return;
            }
        }
        // Loading may throw; the catch below hides the wizard and reports the error.
        server_->LoadFromFile(target);
        bridge::Log(FormatText("Update file downloaded successfully: %s", {Arg(urlFile)}));
        DecideUpdate();
    } catch (const std::exception& error) {
        HideWizard();
        ReportError(error);
    }
}

void TfmWizard::PrepareCheck()
{
    bridge::PrepareTransfer(*component_, appDir_);
    if (component_->RunMode() != TvlRunMode::rmHide) {
        const bool onTop = component_->StayOnTop();
        // Changing a window flag makes Qt hide the window, so the flag is touched only when it
        // differs from the setting.
        if (onTop != windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        // Silent runs cannot be cancelled; in rmHide mode the button keeps its state.
        CancelBtn->setEnabled(component_->RunMode() != TvlRunMode::rmSilent);
    }
    CancelBtn->setText(QString::fromStdString(component_->Msg(msgCancelButton)));
    // The host's priority is saved only on the first check, so later checks never save a priority
    // this code has already changed.
    if (!hostPriority_)
        hostPriority_ = platform::ThreadPriority();
    platform::SetThreadPriority(NiceValueOf(component_->ThreadPriority()));
}

void TfmWizard::LoadTransferSettings() { bridge::LoadTransferSettings(*component_); }

void TfmWizard::DecideUpdate()
{
    const bool byVersion = component_->VersionControl() == TvlVersionControl::byVersion;
    // Compares the server's value with the component's, using the component's rule: version number
    // or version date.
    const int result = byVersion ? CompareVersions(server_->VersionNumber, component_->VersionNumber())
                                 : CompareVersions(server_->VersionDate, component_->VersionDate());
    // Only a result of 1 fetches the update, by copy for the file protocol and by download
    // otherwise; any other result ends here, with a message only when the component shows
    // mNoUpdateAvailable.
    if (result == 1) {
        if (IsFileProtocol(server_->Protocol))
            CopyUpdate();
        else
            DownloadUpdate();
        ReadInstallInfo();
        return;
    }
    if (component_->Shows(TvlShowMessage::mNoUpdateAvailable))
        platform::CurrentPrompter().Message(platform::MsgKind::Plain, component_->Msg(msgCaption),
                                            component_->Msg(msgNoNewerVersion), platform::MsgButtons::Ok);
}

}  // namespace vellum
