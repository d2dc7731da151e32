/*
 * Holds the update component's properties and hands them to its UpdateJob, which reaches back only
 * through JobLink: settings, clock, prompter, host hooks, view factory, events and the stored
 * version. The constructor builds jobLink_ before job_ because the job keeps a reference to it.
 * Because job_ is declared after jobLink_, it is destroyed first. Setters normalise some values on
 * the way in: the check time, URL path, protocol with its port, version date and auto-check delay.
 */
#include "engine/TtqVellum.h"

#include <errno.h>

#include "engine/EngineRegistry.h"
#include "engine/FailedInstall.h"
#include "engine/LocaleText.h"
#include "engine/Schedule.h"
#include "engine/UpdateJob.h"
#include "engine/UpdateJobOwner.h"
#include "model/Channel.h"
#include "model/Protocol.h"

namespace vellum {
namespace {

// Where the update information lies until the host says otherwise.
constexpr const char* kDefaultURLPath = "updates.example.com/vellum/";

}  // namespace

// The component as its job sees it.
class TtqVellum::JobLink final : public UpdateJobOwner {
public:
    // Owned by the component through jobLink_, so the reference it keeps is valid for its whole
    // life.
    explicit JobLink(TtqVellum& component) : component_(component) {}

    UpdateSettings Settings() const override { return component_.Settings(); }
    TimeOfDay CheckTimeValue() const override { return component_.CheckTimeValue(); }
    platform::Prompter& Prompter() const override { return component_.Prompter(); }
    const EngineHost& Host() const override { return component_.Host(); }
    Moment Now() const override { return component_.Now(); }
    std::unique_ptr<UpdateView> MakeView(UpdateJob& job) const override
    {
        // Without a factory this yields nullptr, and the job goes on with no view.
        return component_.viewFactory_ ? component_.viewFactory_(job) : nullptr;
    }

    void CheckStarting(UpdateView* sender) override { Fire(component_.OnCheck, sender); }
    void CheckCompleted(UpdateView* sender) override { Fire(component_.OnCheckCompleted, sender); }
    void InstallCompleted(UpdateView* sender) override { Fire(component_.OnCompleted, sender); }
    // The handler sees launch as true and may veto it. The relaunch settings are copied whatever
    // it answers, so the caller reads them only when this returns true.
    bool LaunchApproved(UpdateView* sender, UpdateSettings::Relaunch& relaunch) override
    {
        bool launch = true;
        if (component_.OnLaunchUpdater)
            component_.OnLaunchUpdater(sender, launch);
        relaunch = component_.Settings().relaunch;
        return launch;
    }

    void AdoptStoredVersion() override { ReadRegistryState(component_); }
    void InstallVersion(UpdateView* sender, const std::string& date, const std::string& number) override
    {
        // The registry is written before the component's own properties change. Any OnSetRegistry
        // adjustment happens there, and the properties then take the job's values, not the
        // adjusted ones.
        WriteRegistryState(component_, sender, date, number);
        // What the update does not give stays as it was.
        if (!number.empty())
            component_.SetVersionNumber(number);
        // E.g. an update published with a date only leaves VersionNumber as it was.
        if (!date.empty())
            component_.SetVersionDate(date);
    }
    void RememberFailedInstall(const std::string& number, const std::string& date, Moment now) override
    {
        vellum::RememberFailedInstall(component_, number, date, now);
    }
    void ForgetFailedInstall() override { vellum::ForgetFailedInstall(component_); }
    std::optional<Moment> InstallRetryWait(const std::string& number, const std::string& date,
                                           Moment now) const override
    {
        return vellum::InstallRetryWait(component_, number, date, now);
    }

private:
    // Unset events are skipped, so the host assigns only the ones it needs.
    static void Fire(const TNotifyEvent& event, UpdateView* sender)
    {
        if (event)
            event(sender);
    }

    TtqVellum& component_;
};

TtqVellum::TtqVellum()
{
    // Now() reads the system clock here because clock_ is still empty. Both the check time text
    // and the empty version date are therefore stamped from the real time.
    SetCheckTime("2:00:00 AM");
    SetDefaultMessages(msgStrs_);
    // This sets the port to 80 and the protocol prefix, which stay in force until the host changes
    // the protocol or the port.
    SetURLProtocol(TvlProtocol::pHTTP);
    SetVersionDate("");
    SetURLPath(kDefaultURLPath);
    // It must exist before job_, whose constructor takes a reference to it.
    jobLink_ = std::make_unique<JobLink>(*this);
    job_ = std::make_unique<UpdateJob>(*jobLink_);
}

TtqVellum::~TtqVellum() = default;

void TtqVellum::CheckForUpdate(bool announceNoUpdate, bool askedByUser)
{
    const auto bit = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mNoUpdateAvailable));
    // The change to ShowMessages outlives the call. E.g. CheckForUpdate(false) keeps
    // mNoUpdateAvailable off for later scheduled checks too.
    showMessages_ = static_cast<TvlShowMessages>(announceNoUpdate ? (showMessages_ | bit) : (showMessages_ & ~bit));
    // It is true only while RunCheck runs, so the settings the job takes during this check carry
    // it, and later checks see false.
    askedByUser_ = askedByUser;
    job_->RunCheck();
    askedByUser_ = false;
}

UpdateSettings TtqVellum::Settings() const
{
    UpdateSettings s;
    s.active = active_;
    s.schedule = schedule_;
    s.checkDay = checkDay_;
    s.autoCheckDelay = autoCheckDelay_;
    s.urlProtocol = urlProtocol_;
    s.urlPath = urlPath_;
    s.urlFile = urlFile_;
    s.accessType = accessType_;
    s.port = port_;
    s.userName = userName_;
    s.password = password_;
    s.proxyServer = proxyServer_;
    s.proxyPort = proxyPort_;
    s.proxyBypass = proxyBypass_;
    s.proxyUsername = proxyUsername_;
    s.proxyPassword = proxyPassword_;
    s.cacheOptions = cacheOptions_;
    s.internetOptions = internetOptions_;
    s.transferBufferSize = transferBufferSize_;
    s.limits = transferLimits_;
    s.runMode = runMode_;
    s.showMessages = showMessages_;
    s.messages = msgStrs_;
    s.hostTitle = HostTitle();
    s.stayOnTop = stayOnTop_;
    s.hideFileLocation = hideFileLocation_;
    s.warnOnCancel = warnOnCancel_;
    s.warnOnRestart = warnOnRestart_;
    s.logFile = logFile_;
    s.threadPriority = threadPriority_;
    s.versionControl = versionControl_;
    s.versionNumber = versionNumber_;
    s.versionDate = versionDate_;
    s.checkSecurityCode = checkSecurityCode_;
    s.securityCode = securityCode_;
    s.publicKeyFile = publicKeyFile_;
    s.publicKey = publicKey_;
    s.checkExpiryOnMedia = checkExpiryOnMedia_;
    // An empty channel is handed to the job as the stable one, so the job never sees an empty
    // channel.
    s.channel = channel_.empty() ? std::string(kStableChannel) : channel_;
    s.askedByUser = askedByUser_;
    s.appFolderOnly = appFolderOnly_;
    s.createBackup = createBackup_;
    s.relaunch = {closeExe_, launchApp_, launchParams_};
    return s;
}

std::string TtqVellum::HostTitle() const
{
    // The sources are tried in order: the host's source, then the stored title, then the host's
    // application name, then the program's file name.
    if (hostTitleSource_)
        return hostTitleSource_();
    if (!hostTitle_.empty())
        return hostTitle_;
    if (host_.applicationName)
        return host_.applicationName();
    return program_invocation_short_name;  // the program's file name, as the system started it
}

void TtqVellum::SetHost(EngineHost host)
{
    host_ = std::move(host);
    // The host learns the current interval and running state at once, so its timer matches the
    // job's even before the first tick is handled.
    if (host_.ticksChanged)
        host_.ticksChanged(job_->Ticks());
}

Moment TtqVellum::Now() const { return clock_ ? clock_() : vellum::Now(); }

void TtqVellum::SetActive(bool value)
{
    active_ = value;
    // The job_ test guards against a call before the job exists. OnCheckTimer itself returns at
    // once while a tick is being handled.
    if (value && job_)
        job_->OnCheckTimer();
}

// E.g. 500 is stored as 1000, so after start-up the ticks' interval never equals the 250 ms
// start-up interval.
void TtqVellum::SetAutoCheckDelay(int milliseconds) { autoCheckDelay_ = milliseconds < 1000 ? 1000 : milliseconds; }

void TtqVellum::SetCheckTime(const std::string& text)
{
    // An empty or unreadable text falls back to 2:00:00. The value then goes round through the
    // local calendar and is stored as the locale's long time text, e.g. "14:05" becomes that
    // format's rendering of 14:05:00.
    checkTimeValue_ = ParseTimeOfDay(text).value_or(TimeOfDay{2, 0, 0});
    // Today's calendar at that time of day, so that the text names the zone in force today.
    std::tm calendar = LocalCalendar(Now());
    calendar.tm_hour = checkTimeValue_.hour;
    calendar.tm_min = checkTimeValue_.minute;
    calendar.tm_sec = checkTimeValue_.second;
    checkTime_ = LongTimeText(LocalCalendar(FromLocalCalendar(calendar)));
}

void TtqVellum::SetURLPath(const std::string& value)
{
    urlPath_ = value;
    // E.g. "host/dir" becomes "host/dir/". An empty path stays empty, and "host/dir/" is left
    // alone.
    if (!urlPath_.empty() && urlPath_.back() != '/')
        urlPath_ += '/';
}

void TtqVellum::SetURLProtocol(TvlProtocol value)
{
    urlProtocol_ = value;
    protocolPrefix_ = ProtocolUrlPrefix(value);
    // This overwrites any port set earlier, so a custom port must be set after the protocol.
    port_ = DefaultPort(value);
}

void TtqVellum::SetVersionDate(const std::string& value)
{
    // The current local date and time are written with a space between date and time.
    versionDate_ = value.empty() ? CalendarText(LocalCalendar(Now()), ' ') : value;
}

}  // namespace vellum
