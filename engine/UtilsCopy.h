#pragma once
// A local file copy in blocks, with progress and the update wizard's Cancel button.
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace vellum {

// An input/output failure (the message names the file and the cause).
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Progress of a copy: bytes so far, the source's size, the tick (platform::TickCount) at which
// the copy started. Called once per block.
using CopyProgress = std::function<void(std::uint64_t done, std::uint64_t total, std::uint64_t startTick)>;

// The process-wide cancel request: the wizard's Cancel button sets it while a local copy runs,
// and fills the question asked before giving up (caption: the product title; text: message 32).
inline std::atomic<bool> g_cancelRequested{false};
inline std::string g_cancelCaption;
inline std::string g_cancelQuestion;

inline constexpr std::size_t kCopyBlockSize = 49152;

// Copies `source` to `destination` (created afresh, never through a link at its path, and synced
// to disk; its folder is created when missing)
// in blocks of kCopyBlockSize bytes, calling `progress` after each block. When a cancel is
// requested: with `warnOnCancel`, the user is asked (Yes/No) through the prompter; Yes ends the
// copy after this block and leaves the request set, No clears it and the copy goes on; without
// `warnOnCancel` the copy ends at once, request set. A cancelled copy leaves a shortened
// destination. The destination gets the source's modification time. Identical paths: nothing.
// Throws IoError when a file cannot be opened, read or written.
void CopyFileWithProgress(const std::string& source, const std::string& destination,
                          const CopyProgress& progress, bool warnOnCancel);

}  // namespace vellum
