/*
 * Keeps a replaceable clock for the engine: Now answers the function that SetClock stored, or the
 * system's local time while that function is empty, and FormatDateStamp writes a moment in a fixed
 * pattern.
 */
#include "engine/Clock.h"

namespace vellum {
namespace {

std::function<QDateTime()>& ClockSource()
{
    static std::function<QDateTime()> source;
    return source;
}

}  // namespace

QDateTime Now()
{
    const auto& source = ClockSource();
    return source ? source() : QDateTime::currentDateTime();
}

void SetClock(std::function<QDateTime()> clock) { ClockSource() = std::move(clock); }

std::string FormatDateStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace vellum
