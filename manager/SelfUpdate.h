#pragma once
// The manager's own update component: its settings, where it looks for the manager's server
// information file, and a check from a copy that cannot replace its own files.
#include <optional>
#include <string>

#include "model/Enums.h"

namespace vellum {
class TtqVellum;
}

namespace vellum::manager {

// An address such as "http://updates.example.com:8080/vellum/" taken apart as the component
// holds it: protocol, host and path without the protocol, and the port (0: the protocol's own).
struct UpdateSource {
    TvlProtocol protocol = TvlProtocol::pHTTP;
    std::string path;
    int port = 0;
};
// nullopt when the address is not an http, https, ftp or file address.
std::optional<UpdateSource> ParseUpdateUrl(const std::string& url);

// Where the manager looks: $VELLUM_UPDATE_URL, else the value UpdateURL of the manager's key in
// the settings store, else the build's address. An address that cannot be read passes to the next.
UpdateSource ManagerUpdateSource();

// Gives the manager's component its settings: schedule none, the manager's version and date
// stamp, the update source, and the rest as the manager has always used them.
void ConfigureSelfUpdate(TtqVellum& component);

// Whether the manager can replace the files in `folder` (its application folder) itself. A copy
// installed by the package manager cannot: its folder belongs to the system.
bool OwnFilesWritable(const std::string& folder);

// The note that ends the update question of a copy that cannot replace its own files.
std::string PackageManagerNote();

// A check of a copy that cannot replace its own files: a newer version is reported with the
// note above, in a message with OK only, and nothing is downloaded.
void CheckWithoutInstalling(TtqVellum& component, bool announceNoUpdate);

}  // namespace vellum::manager
