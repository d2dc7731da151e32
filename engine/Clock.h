#pragma once
// The engine's idea of "now". Schedules depend on the time of day, so tests can set the clock.
#include <QDateTime>

#include <functional>

namespace vellum {

// The current local date and time, or what the clock set by SetClock answers.
QDateTime Now();

// Replaces the clock; an empty function goes back to the system clock.
void SetClock(std::function<QDateTime()> clock);

}  // namespace vellum
