#pragma once
// The server information file of an update-information entry, as the Server Files and Finish
// pages read it: where it lies, whether it could be read, and how its values are shown.
#include <filesystem>
#include <string>

#include "model/Enums.h"

namespace vellum {
class TvlServer;
}

namespace vellum::manager {

struct ServerInfoRead {
    enum class Outcome {
        Missing,  // no server update has been set up for the entry yet
        Read,     // the file is read into the server object
        Failed,   // the file is there but could not be read; `error` says why
    };
    Outcome outcome = Outcome::Missing;
    std::string error;
};

// The file of entry `entryName` in `outputFolder`; empty when the name is not that of a file
// inside the folder ("", ".", ".." or a name with a "/"), as the server file dialog reads it.
std::filesystem::path ServerInfoPath(const std::string& outputFolder, const std::string& entryName);

// Reads the file at `path` into `server` when there is one (never for an empty path). A read error is returned, not
// thrown; `server` then holds whatever the reading left and must not be shown.
ServerInfoRead ReadServerInfo(const std::filesystem::path& path, vellum::TvlServer& server);

// "Self Upgrade", "External Setup", or "Redirection to URL" for any other value.
std::string UpdateMethodText(vellum::TvlUpgradeMethod method);

// Where the update's files lie on the server: protocol, "//" and path, with the server's port when
// it is not the protocol's default; the path alone for "file:".
std::string ServerLocation(const vellum::TvlServer& server);

}  // namespace vellum::manager
