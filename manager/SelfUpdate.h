#pragma once
// The manager's own update component: its settings, where it looks for the manager's server
// information file, and a check from a copy that cannot replace its own files.
#include <optional>
#include <string>

#include "model/Enums.h"
#include "payloads/network/Network.h"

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
std::string ManagerUpdateUrl();
UpdateSource ManagerUpdateSource();

// What the manager's component is made with (network/SelfUpdater.cpp gives it the rest of its
// settings): the update source, the manager's version and date stamp and the maker's key
// (`makerKey`; empty installs nothing, see below).
network::SelfUpdateSetup SelfUpdateSetupOf(const std::string& makerKey);

// Whether an update of the manager was handed over to the updater in an earlier run and waits for
// the component's start-up housekeeping (the installation information file, its journal or the
// updater's report is there). The component is then made at start, not on first need.
bool HandedOverUpdate();

// What the manager does with a newer version of itself. It installs one only when its build
// carries the maker's public key (so that only signed updates are taken) and its program folder
// is the user's own (IsOwnProgramFolder). Otherwise it checks and says that a newer version exists
// and where to get it, and downloads nothing.
enum class SelfUpdateMode { Install, NoMakerKey, NotOwnFolder };
SelfUpdateMode SelfUpdateModeOf(bool hasMakerKey, bool ownProgramFolder);

// The note that ends the update question of a copy that installs nothing (not for Install).
std::string CheckOnlyNote(SelfUpdateMode mode);
// What the options page says about the manager's own updates.
std::string OptionsPageNote(SelfUpdateMode mode);
// The paragraph of `vellum-manager --help` about the manager's own updates, for a build with or
// without the maker's key.
std::string HelpNote(bool hasMakerKey);

}  // namespace vellum::manager
