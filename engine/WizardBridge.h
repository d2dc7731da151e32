#pragma once
// The wizard's side of the transfer layer and the local copy: filling the transfer request
// settings from the component or the server information, the two cancel flags, and the transfers
// themselves with the job's progress display as their callback.
#include <cstdint>
#include <functional>
#include <string>

namespace vellum {

class TtqVellum;
class TvlServer;

namespace bridge {

// Appends one line to the engine log (when logging is on).
void Log(const std::string& line);

// PrepareCheck's part: temporary folder, log path (application folder + "vl.log") and switch.
void PrepareTransfer(const TtqVellum& component, const std::string& appDir);
// Every transfer setting from the component; expected size 0 and the size limit of a server
// information file, both transfer flags cleared, logins typed during an earlier update
// forgotten, and the cancel question of the local copy (messages 0 and 32).
void LoadTransferSettings(const TtqVellum& component);
// The server's login and port for the update files, no size limit beyond their FileSize; the
// transfer flags cleared again.
void LoadServerTransferSettings(const TvlServer& server);
void SetPragmaNoCache(bool on);
void SetExpectedSize(std::int32_t bytes);

bool IsConnected();
using Progress = std::function<void(std::uint64_t done, std::uint64_t total, std::uint64_t startTick)>;

// One internet transfer, reporting its progress.
bool Download(const std::string& url, const std::string& target, const Progress& progress);
// One local copy, reporting its progress; input/output errors propagate.
void Copy(const std::string& source, const std::string& target, const Progress& progress, bool warnOnCancel);

// Cancel button: the transfer's own flag while a transfer runs, the copy's request otherwise.
bool TransferRunning();
bool TransferCancelled();
void RequestTransferCancel();
bool CopyCancelled();
void RequestCopyCancel();
void ClearCopyCancel();

}  // namespace bridge
}  // namespace vellum
