#include "AgentLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vellum::agent {

AgentLock::~AgentLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool AgentLock::TryAcquire(const std::string& folder) { return Take(folder, false); }

void AgentLock::Acquire(const std::string& folder) { Take(folder, true); }

bool AgentLock::Take(const std::string& folder, bool wait)
{
    if (fd_ >= 0 || folder.empty())
        return true;
    // O_NOFOLLOW: the folder is private, but a link there is still nothing of ours to open.
    // Descriptors are not inherited (O_CLOEXEC): the product and the updater never hold the lock.
    const std::string path = folder + "agent.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    int rc;
    while ((rc = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace vellum::agent
