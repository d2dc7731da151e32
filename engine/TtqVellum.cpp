#include "engine/TtqVellum.h"

#include <errno.h>

#include "engine/LocaleText.h"
#include "engine/Schedule.h"
#include "engine/UpdateJob.h"
#include "model/Protocol.h"

namespace vellum {
namespace {

// Where the update information lies until the host says otherwise.
constexpr const char* kDefaultURLPath = "updates.example.com/vellum/";

}  // namespace

TtqVellum::TtqVellum()
{
    SetCheckTime("2:00:00 AM");
    SetDefaultMessages(msgStrs_);
    SetURLProtocol(TvlProtocol::pHTTP);
    SetVersionDate("");
    SetURLPath(kDefaultURLPath);
    job_ = std::make_unique<UpdateJob>(*this);
}

TtqVellum::~TtqVellum() = default;

void TtqVellum::CheckForUpdate(bool announceNoUpdate)
{
    const auto bit = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mNoUpdateAvailable));
    showMessages_ = static_cast<TvlShowMessages>(announceNoUpdate ? (showMessages_ | bit) : (showMessages_ & ~bit));
    job_->RunCheck();
}

std::string TtqVellum::HostTitle() const
{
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
    if (host_.ticksChanged)
        host_.ticksChanged(job_->Ticks());
}

Moment TtqVellum::Now() const { return clock_ ? clock_() : vellum::Now(); }

void TtqVellum::SetActive(bool value)
{
    active_ = value;
    if (value && job_)
        job_->OnCheckTimer();
}

void TtqVellum::SetAutoCheckDelay(int milliseconds) { autoCheckDelay_ = milliseconds < 1000 ? 1000 : milliseconds; }

void TtqVellum::SetCheckTime(const std::string& text)
{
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
    if (!urlPath_.empty() && urlPath_.back() != '/')
        urlPath_ += '/';
}

void TtqVellum::SetURLProtocol(TvlProtocol value)
{
    urlProtocol_ = value;
    protocolPrefix_ = ProtocolUrlPrefix(value);
    port_ = DefaultPort(value);
}

void TtqVellum::SetVersionDate(const std::string& value)
{
    versionDate_ = value.empty() ? CalendarText(LocalCalendar(Now()), ' ') : value;
}

}  // namespace vellum
