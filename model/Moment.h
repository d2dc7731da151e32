#pragma once
// Moments in time, to the second, and the forms they are kept and shown in: the local calendar of
// the system's time zone (localtime_r and mktime) and ISO 8601 text. The engine and the agent
// remember moments in the settings store and write them into their logs with these.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace vellum {

// A moment, to the second (the remembered moments keep no finer part).
using Moment = std::chrono::sys_seconds;

// The current moment of the system's clock.
Moment Now();

// The local calendar of `when`.
std::tm LocalCalendar(Moment when);

// The moment of a local calendar whose fields may lie outside their ranges (a day of 0 is the
// last of the month before): mktime carries them over and finds the offset in force then.
Moment FromLocalCalendar(std::tm local);

// The moment of the local date `year`-`month`-`day` at `minutes` past midnight, as the system's
// time zone says (a time that a change to summer time skips is taken as the system takes it).
Moment LocalMoment(int year, int month, int day, std::chrono::minutes minutes);

// "YYYY-MM-DD<between>HH:MM:SS" of a calendar, without a zone.
std::string CalendarText(const std::tm& calendar, char between = 'T');

// ISO 8601 text: `when` in UTC ("...Z"), or in local time with its offset ("...+01:00").
std::string UtcText(Moment when);
std::string LocalText(Moment when);

// The moment of ISO 8601 text "YYYY-MM-DDTHH:MM:SS" with an optional fraction of a second and an
// optional "Z" or offset ("+HH:MM", "-HHMM"); without either it is local time. Nothing for any
// other text.
std::optional<Moment> ParseMoment(const std::string& text);

}  // namespace vellum
