#pragma once
// Files replaced whole: the new content goes to a temporary file beside the target, which is
// then renamed over it, so that a reader or a crash sees either the old or the new file.
#include <string>
#include <string_view>

namespace vellum::platform {

// Writes `bytes` as the new content of `path`. An existing file keeps its permission bits
// (a new one gets 0644, or `newMode` when given); a symbolic link is followed.
// Returns false and describes the failure in `error` (when given); the old file is then untouched.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         int newMode = -1);

// The same replacement without flushing the file or its folder to the disk: readers see the old
// or the new file whole, but after a power loss the path may hold either, or an empty file. Only
// for a file that is used at once and written again before every use (a program run once).
bool WriteFileAtomicallyUnsynced(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                                 int newMode = -1);

// Creates `path` with `bytes` as its content and mode `mode`, all or nothing: the content goes to a
// temporary file beside it, which is then linked in under `path`. Anything already at `path` (a
// file, a link, even a dangling one) is refused and left as it is. Returns false and describes
// the failure in `error` (when given).
bool CreateFileAtomically(const std::string& path, std::string_view bytes, int mode, std::string* error = nullptr);

// Flushes a file's data to the disk. False (errno set) when it cannot be opened or flushed.
bool SyncFile(const std::string& path);

// Flushes a folder's entries (names created, renamed or removed in it) to the disk; "" is the
// current folder. False when it cannot be opened or flushed.
bool SyncFolder(const std::string& folder);

// Flushes everything written to the file system that holds `folder` (data and names) to the
// disk, in one call: for many files just written, far cheaper than a sync of each. False (errno
// set) when it cannot be opened or flushed.
bool SyncFileSystemOf(const std::string& folder);

// Removes a regular file or a link at `path`; anything else there (a device, a FIFO, a folder)
// stays. True when nothing but such a thing is left at the path (errno EEXIST then).
bool RemoveFileOrLink(const std::string& path);

// Creates `path` afresh for writing (O_EXCL, never through a link): a regular file or a link left
// at the path is removed first; anything else there (a device, a FIFO, a folder) is refused and
// stays untouched. Returns the open descriptor, or -1 with errno set.
int CreateFreshFile(const std::string& path, int mode);

// Reads a whole regular file. Returns false (and `error`) when it cannot be read or is something
// else (a FIFO, a device, a folder), which is refused without blocking on it.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr);
// The same, throwing a VlError with that error.
std::string ReadWholeFileOrThrow(const std::string& path);

}  // namespace vellum::platform
