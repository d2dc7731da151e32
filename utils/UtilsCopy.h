#pragma once
// A local file copy in blocks, with progress and a Cancel button.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vellum::platform {
class Prompter;
}  // namespace vellum::platform

namespace vellum {

// An input/output failure (the message names the file and the cause).
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A cancel request: set by a Cancel button (on any thread), read by the copy between blocks.
class CancelToken {
public:
    void Request() { requested_ = true; }
    void Clear() { requested_ = false; }
    bool Requested() const { return requested_; }

private:
    std::atomic<bool> requested_{false};
};

// What a copy tells and asks while it runs.
class CopyObserver {
public:
    // Asks no one: the cancel question is answered No.
    CopyObserver() = default;
    // `caption` and `question`: the cancel question's box (the product title, message 32), asked
    // through `prompter` (not owned).
    CopyObserver(platform::Prompter& prompter, std::string caption, std::string question)
        : prompter_(&prompter), caption_(std::move(caption)), question_(std::move(question))
    {
    }
    virtual ~CopyObserver() = default;
    // Once per block: bytes so far, the source's size, the tick (platform::TickCount) at which
    // the copy started.
    virtual void Progress(std::uint64_t /*done*/, std::uint64_t /*total*/, std::uint64_t /*startTick*/) {}
    // The cancel question (Yes/No through the observer's prompter); true: Yes, the copy is to end.
    virtual bool ConfirmCancel();

private:
    platform::Prompter* prompter_ = nullptr;
    std::string caption_, question_;
};

inline constexpr std::size_t kCopyBlockSize = 49152;

// Copies `source` to `destination` (created afresh, never through a link at its path; its folder
// is created when missing; not synced: a caller that needs the copy durable says so with
// platform::SyncFile), calling observer.Progress after every block of
// kCopyBlockSize bytes. When `cancel` is requested: with `warnOnCancel`, the observer asks the
// cancel question; Yes ends the copy after this block and leaves the request set, No clears it
// and the copy goes on; without `warnOnCancel` the copy ends at once, request set. A cancelled
// copy leaves a shortened destination. The destination gets the source's modification time.
// With a `sizeLimit` (0: none) no more than sizeLimit + 1 bytes are read and written, whatever
// the source's size says: a destination longer than the limit shows a source too long, and the
// caller removes it. Returns the bytes the destination holds. Identical paths: nothing (0).
// Throws IoError when a file cannot be opened, read or written.
std::uint64_t CopyFileWithProgress(const std::string& source, const std::string& destination,
                                   CopyObserver& observer, CancelToken& cancel, bool warnOnCancel,
                                   std::uint64_t sizeLimit = 0);

}  // namespace vellum
