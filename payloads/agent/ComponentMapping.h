#pragma once
// How the agent sets the engine's component up for one update-information entry of its
// configuration: where the server information file lies and how to reach it come from the entry,
// everything else from the configuration.
#include <optional>
#include <string>

#include "model/Enums.h"
#include "model/Protocol.h"

namespace vellum {
class TtqVellum;
class TvlClient;
class TInfoFile;
}  // namespace vellum

namespace vellum::agent {

// The parameters the updater gives vl.exe when it starts it again after an installation: the
// product is started again (it was closed for the update) or not (it was not running).
inline constexpr const char* kRelaunchParams = "--updated";
inline constexpr const char* kInstalledParams = "--installed";

// The bytes per read pass a configuration's TransferBufferSize stands for: 0 (and anything below
// the smallest size) keeps the engine's own, and no pass holds more than 1 MiB.
int TransferBlockSize(int configured);

// Sets `component` up for `entry` of `client`. False, with `error` set, when the entry names a
// protocol the engine does not know; the component is then left as it was.
// The component's own schedule stays off (the agent keeps the schedule), and a hand-over always
// closes vl.exe and has the updater start it again with kRelaunchParams (the agent gives
// kInstalledParams instead when it closed no product): the product itself is closed and started
// by the agent.
bool ConfigureComponent(TtqVellum& component, const TvlClient& client, const TInfoFile& entry, std::string* error);

}  // namespace vellum::agent
