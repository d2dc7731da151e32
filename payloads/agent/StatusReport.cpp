/*
 * Writes the --status report. PrintStatus prints the product's settings, schedule, mode, channel
 * and number of entries, then calls PrintEntry for each entry. PrintEntry configures a component
 * for the entry and reads its registry state and the remembered entry state, so it can show the
 * last check, the installed version and any wait the server asked for. An entry whose component
 * cannot be configured shows the error and nothing it remembers.
 */
#include "StatusReport.h"

#include <cstdio>

#include "AgentChannel.h"
#include "AgentSchedule.h"
#include "AgentState.h"
#include "ComponentMapping.h"
#include "engine/EngineRegistry.h"
#include "engine/TtqVellum.h"
#include "model/TvlClient.h"
#include "platform/Folders.h"

namespace vellum::agent {
namespace {

// An empty moment prints as "never".
std::string MomentText(const std::optional<Moment>& when) { return when ? LocalText(*when) : std::string("never"); }

// "hh:mm".
std::string ClockText(std::chrono::minutes time)
{
    char text[8];
    // The value counts minutes since midnight: 570 gives 9 and 30, so "09:30".
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(time.count() / 60), static_cast<int>(time.count() % 60));
    return text;
}

void PrintEntry(const TvlClient& client, const TInfoFile& entry, std::ostream& out)
{
    out << "  " << entry.DisplayText() << ": " << entry.URLPrefix << "//" << entry.URL;
    // Port 0 means no port was given, so it is left out.
    if (entry.Port != 0)
        out << " port " << entry.Port;
    out << ", " << ToIdent(entry.VersionControl) << ", version " << entry.VersionNumber << ", date "
        << entry.VersionDate << "\n";
    TtqVellum component;
    std::string error;
    // Without a configured component there is no registry name to read state under, so the entry
    // stops after its error.
    if (!ConfigureComponent(component, client, entry, &error)) {
        out << "    " << error << "\n";
        return;
    }
    // Read before the version is printed, so the version shown is the one an installed update
    // left, not only the configuration's.
    ReadRegistryState(component);
    const EntryState state = ReadEntryState(EntryStateKey(component.RegistryName(), entry.FileName));
    out << "    Last check: " << MomentText(state.lastCheck) << "\n"
        << "    Installed version: " << component.VersionNumber() << ", date " << component.VersionDate() << "\n";
    // The wait is shown only while it still holds at this moment; a wait that has passed is left
    // out.
    if (RetryWaitHolds(state, Now()))
        out << "    Server asked to wait until: " << MomentText(state.retryAfter) << "\n";
}

}  // namespace

void PrintStatus(const TvlClient& client, std::ostream& out)
{
    out << "Product: " << client.AppName << "\n"
        << "Executable: " << client.AppFile << "\n"
        << "Security code: " << client.SecurityCode << "\n";
    out << "Schedule: " << ToIdent(client.Schedule);
    // A start-up schedule has no time of day, and only a weekly one has a day.
    if (client.Schedule != TvlSchedule::schStart)
        out << " at " << ClockText(TimeOfDayOf(client.CheckTime));
    if (client.Schedule == TvlSchedule::schWeek)
        out << " on " << ToIdent(client.CheckDay);
    std::string channel, error;
    out << "\n"
        << "Mode: " << ToIdent(client.RunMode) << "\n"
        << "Channel: " << (ReadChannel(platform::AppDir(), channel, error) ? channel : error) << "\n"
        << "Entries: " << client.InfoFiles.Count() << "\n";
    for (int i = 0; i < client.InfoFiles.Count(); ++i)
        PrintEntry(client, client.InfoFiles.Item(i), out);
}

}  // namespace vellum::agent
