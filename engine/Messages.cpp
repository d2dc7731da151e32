#include "engine/Messages.h"

#include <array>

namespace vellum {
namespace {

constexpr std::array<const char*, kMessageCount> kDefaults = {
    "Vellum",
    "Checking for updates...",
    "Downloading files...",
    "Update completed!",
    "Current file:",
    "Destination: %s",
    "Source: %s",
    "File: %s",
    "Retreiving file information... please wait.",
    "Elapsed: %d.%.2d min, remaining: %d.%.2d min  (%.2n of %.2n Kb)",
    "Downloading file %d of %d",
    "Installing file %d of %d",
    "The update downloaded successfully. Press OK to restart application.",
    "The application, %s, is open. Close the application and press OK to continue.",
    "Application is still open. Do you want Vellum to close the application.",
    "&Yes",
    "&No",
    "&OK",
    "&Cancel",
    "&Next >",
    "&Later",
    "&Finish",
    "Warning",
    "Error",
    "Information",
    "A newer version of this software was released.",
    "Do you want to update your version with the latest one?",
    "A newer version of this software was not found.",
    "Update cancelled. File not found: %s",
    "Update cancelled. File lost: %s",
    "Are you sure you want to exit?",
    "Host is unreachable. Please check your Internet connection.",
    "The update is not complete. Are you sure you want to cancel?",
    "Error: 404 - File not found or inaccessible: ",
    "Connection with remote server lost. Restore connection and try again.",
};

}  // namespace

void SetDefaultMessages(MessageTable& table)
{
    table.insert(table.end(), kDefaults.begin(), kDefaults.end());
}

const std::string& MessageAt(const MessageTable& table, int index)
{
    static const std::string empty;
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return empty;
    return table[static_cast<std::size_t>(index)];
}

}  // namespace vellum
