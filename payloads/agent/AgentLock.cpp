#include "AgentLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vellum::agent {

AgentLock::~AgentLock() { Release(); }

void AgentLock::Release()
{
    if (fd_ < 0)
        return;
    // Removed while still held: an agent that opened the file before may then lock a file that is
    // no longer there, which is why Take checks that the file it locked is the one at the path.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

int AgentLock::Detach(std::string* path)
{
    *path = path_;
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void AgentLock::Adopt(int fd, const std::string& path)
{
    Release();
    fd_ = fd;
    path_ = path;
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
    for (;;) {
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
        // The agent that held the lock before may have removed the file meanwhile: then this lock
        // is on a file no other agent will find, and the one now at the path is taken instead.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = path;
            return true;
        }
        ::close(fd);
    }
}

}  // namespace vellum::agent
