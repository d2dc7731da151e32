#include "Agent.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "AgentChannel.h"
#include "AgentSchedule.h"
#include "AgentState.h"
#include "AgentWindows.h"
#include "ComponentMapping.h"
#include "ProductCloser.h"
#include "ProductLaunch.h"
#include "RunningProduct.h"
#include "SharedFolder.h"
#include "engine/TtqVellum.h"
#include "engine/UpdateJob.h"
#include "utils/Utils.h"
#include "model/TvlClient.h"
#include "platform/AtomicFile.h"
#include "platform/Prompter.h"
#include "sign/Sha256.h"

namespace vellum::agent {
namespace {

using Outcome = UpdateJob::CheckOutcome;

// The longest AutoCheckDelay waited for: an hour.
constexpr int kLongestDelay = 60 * 60 * 1000;

// How often an update that waits for the product to close looks whether it has.
constexpr std::chrono::seconds kClosedPoll{1};

std::string ReadFileText(const std::string& path)
{
    std::string bytes;
    return platform::ReadWholeFile(path, bytes) ? bytes : std::string();
}

// The downloads of the update the job holds, each with its size and SHA-256; nothing when one
// cannot be read.
std::optional<std::vector<sign::Digest>> DownloadDigests(UpdateJob& job)
{
    std::vector<sign::Digest> digests;
    const std::string temp = GetTempDir();
    for (int i = 0; i < job.Server().ServerFiles.Count(); ++i) {
        try {
            digests.push_back(sign::DigestOfFile(ToNativeSeparators(temp + job.Server().ServerFiles.Item(i).FileName)));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return digests;
}

bool SameDigests(const std::optional<std::vector<sign::Digest>>& a, const std::optional<std::vector<sign::Digest>>& b)
{
    if (!a || !b || a->size() != b->size())
        return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
        if ((*a)[i].sha256 != (*b)[i].sha256 || (*a)[i].size != (*b)[i].size)
            return false;
    }
    return true;
}

// The publisher's public key beside vl.exe: once a product has one, its updates must be signed.
// Anything at that path counts: a file that is no key refuses every update rather than letting
// unsigned ones through.
std::string PublicKeyBeside(const std::string& folder)
{
    const std::string path = folder + "vl.pub";
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found
               ? path
               : std::string();
}

}  // namespace

Agent::Agent(const TvlClient& client, AgentSetup setup)
    : client_(client), setup_(std::move(setup)), log_(setup_.folder + "vl.log", client.LogFile)
{
}

Agent::~Agent() = default;

int Agent::Run(Command command)
{
    RememberLaunch(setup_.folder, {client_.AppFile, client_.LaunchParams, client_.LaunchApp});
    // The start-up housekeeping begins the log afresh; the run after an installation continues
    // the log of the run that handed it over, so that the update is told in one log.
    const bool handedOver = command == Command::Updated || command == Command::Installed;
    const std::string handedOverLog = handedOver ? ReadFileText(log_.Path()) : std::string();
    MakeComponents();
    // The housekeeping begins the log afresh, with what it found of the installation, if anything.
    if (!handedOverLog.empty() && log_.Enabled())
        platform::WriteFileAtomically(log_.Path(), handedOverLog + ReadFileText(log_.Path()));
    LogStart(command);
    if (!setup_.launchError.empty()) {
        log_.WriteLogLine("The application could not be started: " + setup_.launchError);
        failed_ = true;
    }
    if (command == Command::Updated || command == Command::Installed) {
        if (command == Command::Updated && !StartProduct())
            failed_ = true;
        return failed_ ? 1 : 0;
    }
    // The product starts before the checks. Only a replacement that was interrupted, which the
    // start-up housekeeping has just finished or undone, makes it wait until now.
    if (command == Command::Run && !setup_.productStarted && !StartProduct())
        failed_ = true;
    std::unique_ptr<Shown> tray;
    if (setup_.windows && setup_.mode == TvlRunMode::rmSilent && client_.TrayIcon)
        tray = setup_.windows->ShowTrayIcon(client_.AppName);
    CheckEntries(command);  // after a hand-over the updater starts vl.exe again
    return failed_ ? 1 : 0;
}

void Agent::LogStart(Command command)
{
    if (!setup_.windowsError.empty())
        Fail(setup_.windowsError + "; nothing is shown, and questions get their default answer");
    else if (setup_.noDisplay)
        log_.WriteLogLine("No display: nothing is shown, and questions get their default answer.");
    for (const std::string& error : entryErrors_)
        Fail(error);
    if (command != Command::Updated && command != Command::Installed)
        return;
    for (const auto& component : components_) {
        if (!component)
            continue;
        const UpdateJob::InstallReadBack& install = component->Job().LastInstall();
        if (install.found && !install.completed) {
            const std::string version = install.number.empty() ? install.date : install.number;
            Fail(component->URLFile() + ": the update to version " + version + " was not installed (see vl.log)");
            continue;
        }
        log_.WriteLogLine(component->URLFile() + ": installed version " + component->VersionNumber() + ".");
    }
}

void Agent::MakeComponents()
{
    const std::string executable = IsPlainFileName(client_.AppFile) ? setup_.folder + client_.AppFile : std::string();
    const std::string publicKey = PublicKeyBeside(setup_.folder);
    std::string channel, channelError;
    if (!ReadChannel(setup_.folder, channel, channelError)) {
        // Not a guess at stable: the user chose a channel, and no entry is checked until it reads.
        // The components are still made, for the start-up housekeeping.
        entryErrors_.push_back(channelError + "; no entry is checked (vl.exe --channel NAME writes it again)");
        channelUnreadable_ = true;
    }
    for (int i = 0; i < client_.InfoFiles.Count(); ++i) {
        auto component = std::make_unique<TtqVellum>();
        std::string error;
        if (!ConfigureComponent(*component, client_, client_.InfoFiles.Item(i), &error)) {
            entryErrors_.push_back(error);
            components_.push_back(nullptr);
            continue;
        }
        component->SetRunMode(setup_.mode);
        component->SetPublicKeyFile(publicKey);
        component->SetChannel(channel);
        component->SetPrompter(Prompter());
        EngineHost host;
        host.applicationName = [] { return std::string("vl"); };
        component->SetHost(std::move(host));
        if (AgentWindows* windows = setup_.windows) {
            windows->LendEventLoop(*component);
            component->SetViewFactory([windows](UpdateJob& job) { return windows->MakeWizard(job); });
        }
        TtqVellum* self = component.get();
        component->OnLaunchUpdater = [this, self, executable](UpdateView*, bool& launch) {
            ProductCloser closer(client_, executable, setup_.mode, log_, self->Prompter());
            using Result = ProductCloser::Result;
            const Result result = closer.MakeWay();
            launch = result == Result::Clear || result == Result::Closed ||
                     ((result == Result::Declined || result == Result::StillRunning) &&
                      InstallWhenClosed(*self, executable));
            // A product that was closed for the update is started again; one that was not
            // running is not started unasked.
            self->SetLaunchParams(result == Result::Closed ? kRelaunchParams : kInstalledParams);
            if (!launch) {
                // Nothing of this update may be read back as installed: its downloads and its
                // installation information go.
                std::error_code ignored;
                std::filesystem::remove(self->Job().InstallInfoPath(), ignored);
                self->Job().DeleteDownloads();
            }
        };
        component->SetActive(true);  // the start-up housekeeping: a completed installation is read back
        components_.push_back(std::move(component));
    }
}

bool Agent::CheckEntries(Command command)
{
    if (channelUnreadable_)
        return false;  // told by LogStart
    if (const std::string why = WhyOthersCanChangeProduct(setup_.folder); !why.empty()) {
        const std::string text = SharedFolderText(why);
        Fail(text);
        if (setup_.mode == TvlRunMode::rmNormal)
            Prompter().Message(platform::MsgKind::Error, "Error", text, platform::MsgButtons::Ok);
        return false;
    }
    bool delayed = false;
    for (auto& component : components_) {
        if (!component)
            continue;
        switch (CheckEntry(*component, command, delayed)) {
        case EntryResult::Next:
            break;
        case EntryResult::Done:
            return false;
        case EntryResult::HandedOver:
            return true;
        }
    }
    return false;
}

Agent::EntryResult Agent::CheckEntry(TtqVellum& component, Command command, bool& delayed)
{
    const std::string key = EntryStateKey(component.RegistryName(), component.URLFile());
    const EntryState state = ReadEntryState(key);
    const Moment now = Now();
    if (RetryWaitHolds(state, now)) {
        const std::string text = component.URLFile() + ": the server asked not to be asked again before " +
                                 LocalText(*state.retryAfter) + "; no check.";
        log_.WriteLogLine(text);
        if (command == Command::Check)
            std::cout << text << "\n";
        return EntryResult::Next;
    }
    if (command == Command::Run) {
        if (!CheckIsDue(client_.Schedule, TimeOfDayOf(client_.CheckTime), client_.CheckDay, state.lastCheck, now))
            return EntryResult::Next;
        if (client_.Schedule == TvlSchedule::schStart && !delayed) {
            delayed = true;
            const int delay = std::clamp(client_.AutoCheckDelay, 0, kLongestDelay);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
    }
    // Remembered before the check: a check that fails (or a run that dies) still counts.
    RememberLastCheck(key, Now());
    component.CheckForUpdate(component.Shows(TvlShowMessage::mNoUpdateAvailable), command == Command::Check);
    const UpdateJob::CheckReport& report = component.Job().LastCheck();
    switch (report.outcome) {
    case Outcome::NoUpdate:
        if (command == Command::Check)
            std::cout << component.URLFile() << ": no newer version\n";
        return EntryResult::Next;
    case Outcome::Declined:
        return EntryResult::Next;
    case Outcome::HandedOver:
        return EntryResult::HandedOver;
    case Outcome::Redirected:
        return EntryResult::Done;  // nothing was installed: the product starts as it is
    case Outcome::Failed:
        if ((report.replyCode == 429 || report.replyCode == 503) && report.retryAfterSeconds) {
            const Moment until = RetryMoment(Now(), *report.retryAfterSeconds);
            RememberRetryAfter(key, until);
            log_.WriteLogLine("The server asks not to be asked again before " + LocalText(until) + ".");
        }
        Fail(component.URLFile() + ": the check failed (see vl.log)");
        return EntryResult::Next;
    case Outcome::Refused:
    case Outcome::NotInstalled:
    case Outcome::Postponed:
    case Outcome::NotRun:
        break;
    }
    Fail(component.URLFile() + ": the update was not installed (see vl.log)");
    return EntryResult::Next;
}

bool Agent::InstallWhenClosed(TtqVellum& component, const std::string& executable)
{
    const auto verified = DownloadDigests(component.Job());
    log_.WriteLogLine("The update is installed once the application has closed.");
    while (!RunningCopies(executable).empty())
        std::this_thread::sleep_for(kClosedPoll);
    if (!SameDigests(verified, DownloadDigests(component.Job()))) {
        log_.WriteLogLine("The downloaded update changed while it waited; it was thrown away. The next check "
                          "fetches it again.");
        return false;
    }
    log_.WriteLogLine("The application has closed.");
    return true;
}

void Agent::Fail(const std::string& text)
{
    failed_ = true;
    log_.WriteLogLine("Error: " + text);
    std::cerr << "vl: " << text << "\n";
}

bool Agent::StartProduct()
{
    if (!client_.LaunchApp)
        return true;
    std::string error;
    if (LaunchProduct(setup_.folder, client_.AppFile, client_.LaunchParams, setup_.startPriority, &error))
        return true;
    log_.WriteLogLine("The application could not be started: " + error);
    std::cerr << "vl: the product could not be started: " << error << "\n";
    return false;
}

int RunWithoutConfiguration(const TvlClient& partial, const std::string& error, const AgentSetup& setup)
{
    LaunchSettings launch{partial.AppFile, partial.LaunchParams, partial.LaunchApp};
    if (launch.appFile.empty()) {
        if (auto recalled = RecallLaunch(setup.folder))
            launch = *recalled;
    }
    // The product first, the log after.
    std::string launchError;
    const bool launched =
        launch.appFile.empty() || !launch.launchApp ||
        LaunchProduct(setup.folder, launch.appFile, launch.launchParams, setup.startPriority, &launchError);
    const EngineLog log(setup.folder + "vl.log", true);
    log.WriteLogLine("Error reading the client configuration: " + error);
    std::cerr << "vl: " << error << "\n";
    if (launch.appFile.empty()) {
        log.WriteLogLine("The application is not known; nothing was started.");
        std::cerr << "vl: the product is not known; nothing was started\n";
    } else if (!launched) {
        log.WriteLogLine("The application could not be started: " + launchError);
        std::cerr << "vl: the product could not be started: " << launchError << "\n";
    }
    return 1;
}

}  // namespace vellum::agent
