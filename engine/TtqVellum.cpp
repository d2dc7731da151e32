#include "engine/TtqVellum.h"

#include <QCoreApplication>
#include <QLocale>

#include "engine/Clock.h"
#include "engine/Schedule.h"
#include "engine/UpdateJob.h"
#include "model/Protocol.h"

namespace vellum {
namespace {

// Where the update information lies until the host says otherwise.
constexpr const char* kDefaultURLPath = "updates.example.com/vellum/";

}  // namespace

TtqVellum::TtqVellum(QObject* owner) : QObject(owner)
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
    return QCoreApplication::applicationName().toStdString();
}

void TtqVellum::SetActive(bool value)
{
    active_ = value;
    if (value && job_)
        job_->OnCheckTimer();
}

void TtqVellum::SetAutoCheckDelay(int milliseconds) { autoCheckDelay_ = milliseconds < 1000 ? 1000 : milliseconds; }

void TtqVellum::SetCheckTime(const std::string& text)
{
    QTime time = ParseTimeOfDay(QString::fromStdString(text));
    if (!time.isValid())
        time = QTime(2, 0, 0);
    checkTimeValue_ = time;
    checkTime_ = QLocale().toString(time, QLocale::LongFormat).toStdString();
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
    versionDate_ = value.empty() ? FormatDateStamp(Now()) : value;
}

}  // namespace vellum
