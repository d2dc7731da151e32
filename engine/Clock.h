#pragma once
// The engine's idea of "now". Schedules depend on the time of day, so tests can set the clock.
#include <QDateTime>

#include <functional>
#include <string>

namespace vellum {

// The current local date and time, or what the clock set by SetClock answers.
QDateTime Now();

// Replaces the clock; an empty function goes back to the system clock.
void SetClock(std::function<QDateTime()> clock);

// The component's date stamp of a moment: "yyyy-mm-dd hh:nn:ss".
std::string FormatDateStamp(const QDateTime& when);

}  // namespace vellum
