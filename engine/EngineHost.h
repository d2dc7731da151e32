#pragma once
// What the host program lends the update component. The engine runs no event loop of its own: a
// program that has one drives the job's ticks, runs its pending events while a transfer waits and
// ends its loop when the host is to close (for Qt programs: qthost/QtEngineHost.h). Every hook is
// optional; a program without any (the client agent's hidden run) calls the job itself.
#include <chrono>
#include <functional>
#include <string>

namespace vellum {

// The job's ticks: the wait until the next one and whether they come at all.
struct TickSchedule {
    std::chrono::milliseconds interval{250};
    bool running = true;
    friend bool operator==(const TickSchedule&, const TickSchedule&) = default;
};

struct EngineHost {
    // Runs the host's pending events (a click on the Cancel button) while a transfer or copy runs.
    std::function<void()> processEvents;
    // Ends the host's event loop: an update handed over with CloseEXE closes the host.
    std::function<void()> quit;
    // The application's name, the host title when nothing else gives one.
    std::function<std::string()> applicationName;
    // Told each time the job's ticks change (and once when the host is set); the host's timer
    // follows them and calls UpdateJob::OnCheckTimer at each tick.
    std::function<void(const TickSchedule&)> ticksChanged;
};

}  // namespace vellum
