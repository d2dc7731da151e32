#pragma once
// One installation at a time: whoever installs, finishes or rolls back the replacement for an
// installation information file holds a lock on that file (flock), so that a second updater or
// the relaunched host never works on the same files at the same moment. The lock goes with the
// process: a killed updater holds nothing.
//
// After its commit the updater hands its lock over to a lock on the journal: it deletes what it
// kept (the old files, the downloads) after the relaunch, holding only the journal, so that the
// program it started reads the installation back without waiting for that clean-up. Whoever acts
// on a journal holds its lock (see RecoverReplacement).
#include <chrono>
#include <string>

namespace vellum::updater {

class InstallLock {
public:
    InstallLock() = default;
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // Takes the lock on `path`, waiting up to `patience` while someone else holds it.
    // False, with the reason in `error`, when it is not had; Busy() then says whether someone
    // else held it all that time.
    bool Acquire(const std::string& path, std::chrono::milliseconds patience, std::string& error);
    bool Busy() const { return busy_; }
    // Whether `path` still names the file locked: a file deleted (or replaced) while this waited
    // for its lock is no longer the one at that path.
    bool StillAt(const std::string& path) const;
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
    bool busy_ = false;
};

}  // namespace vellum::updater
