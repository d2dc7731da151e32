#pragma once
// One installation at a time: whoever installs, finishes or rolls back the replacement for an
// installation information file holds a lock on that file (flock), so that a second updater or
// the relaunched host never works on the same files at the same moment. The lock goes with the
// process: a killed updater holds nothing.
#include <string>

namespace vellum::updater {

class InstallLock {
public:
    InstallLock() = default;
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // Takes the lock on `infoPath`. With `wait` it blocks until the holder lets go; without, it
    // fails at once when someone holds it. False, with the reason in `error`, when it is not had.
    bool Acquire(const std::string& infoPath, bool wait, std::string& error);

private:
    int fd_ = -1;
};

}  // namespace vellum::updater
