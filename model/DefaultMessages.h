#pragma once
// The default texts of the message table (a client configuration's MsgStrs): 35 texts in fixed
// positions. The engine starts from them; the manager too, with two texts of its own. A host or a
// publisher may replace any of them, each in its place.
#include <array>
#include <string_view>

namespace vellum {

inline constexpr int kMessageCount = 35;

inline constexpr std::array<std::string_view, kMessageCount> kDefaultMessages = {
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

}  // namespace vellum
