/*
 * Keeps the manager's default texts for the agent's messages in one fixed array of kMessageCount
 * strings, built once and handed out by reference. Several texts are printf-style patterns whose
 * %s and %d slots a caller fills in, and the ampersand in button captions marks their keyboard
 * accelerator.
 */
#include "manager/pages/DefaultMessages.h"

namespace vellum::manager {

const std::array<std::string, kMessageCount>& DefaultMessages()
{
    // A function-local static is built at the first call, with thread-safe initialisation, and
    // lives until the program ends, so the returned reference stays valid. More initialisers than
    // kMessageCount would not compile; fewer would leave the trailing strings empty.
    static const std::array<std::string, kMessageCount> texts{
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
        "The update downloaded successfully. Press OK to complete installation.",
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
        "A newer version of %s was released.",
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
    return texts;
}

}  // namespace vellum::manager
