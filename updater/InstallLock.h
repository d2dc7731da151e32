#pragma once
// One installation at a time: whoever installs, finishes or rolls back the replacement for an
// installation information file holds a lock on that file (flock), so that a second updater or
// the relaunched host never works on the same files at the same moment. The lock goes with the
// process: a killed updater holds nothing.
#include <chrono>
#include <string>

namespace vellum::updater {

class InstallLock {
public:
    InstallLock() = default;
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // Takes the lock on `infoPath`, waiting up to `patience` while someone else holds it.
    // False, with the reason in `error`, when it is not had.
    bool Acquire(const std::string& infoPath, std::chrono::milliseconds patience, std::string& error);

private:
    int fd_ = -1;
};

}  // namespace vellum::updater
