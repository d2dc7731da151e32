#pragma once
// One agent at a time per agent folder: two starts of the product in one second must not check,
// download or install twice. Held for the whole run by a lock on a file in the agent's own
// temporary folder; the system drops it when the process ends, however it ends. A run that ends
// normally also removes the file, so that an empty temporary folder can go.
#include <string>

namespace vellum::agent {

class AgentLock {
public:
    AgentLock() = default;
    ~AgentLock();
    AgentLock(const AgentLock&) = delete;
    AgentLock& operator=(const AgentLock&) = delete;

    // Takes the lock of the agent's temporary folder `folder` (a file in it) without waiting. False
    // when another process holds it. True without a lock when there is no folder or the file cannot
    // be opened: then no other agent can hold it either, and the run goes on unlocked.
    bool TryAcquire(const std::string& folder);
    // The same, waiting as long as another process holds it.
    void Acquire(const std::string& folder);
    bool Held() const { return fd_ >= 0; }
    // Removes the lock file and drops the lock (nothing when it is not held).
    void Release();
    // Hands the held lock (its descriptor, -1 when none, and the path of its file) to another
    // holder in this process, which takes it with Adopt; this one then holds nothing.
    int Detach(std::string* path);
    void Adopt(int fd, const std::string& path);

private:
    bool Take(const std::string& folder, bool wait);

    int fd_ = -1;
    std::string path_;
};

}  // namespace vellum::agent
