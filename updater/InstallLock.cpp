/*
 * Wraps an exclusive flock on an open descriptor. Acquire polls for it until a deadline, and
 * Release closes the descriptor and with it the lock. StillAt compares device and inode to tell
 * whether the path still names the locked file.
 */
#include "updater/InstallLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vellum::updater {

InstallLock::~InstallLock() { Release(); }

void InstallLock::Release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool InstallLock::Acquire(const std::string& path, std::chrono::milliseconds patience, std::string& error)
{
    busy_ = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // Polled rather than blocking, so that the wait has an end.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    int rc;
    // EINTR and EWOULDBLOCK retry every 5 ms until the deadline; any other error stops at once.
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && (errno == EINTR || errno == EWOULDBLOCK) &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (rc != 0) {
        busy_ = errno == EWOULDBLOCK;
        error = busy_ ? "Another updater is installing \"" + path + "\""
                      : "Cannot lock \"" + path + "\": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // A lock already held is released only once the new one is taken.
    Release();
    fd_ = fd;
    return true;
}

bool InstallLock::StillAt(const std::string& path) const
{
    struct stat held {}, named {};
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace vellum::updater
