#include "updater/InstallLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace vellum::updater {

InstallLock::~InstallLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool InstallLock::Acquire(const std::string& infoPath, std::chrono::milliseconds patience, std::string& error)
{
    int fd = ::open(infoPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open \"" + infoPath + "\": " + std::strerror(errno);
        return false;
    }
    // Polled rather than blocking, so that the wait has an end.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && (errno == EINTR || errno == EWOULDBLOCK) &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (rc != 0) {
        error = errno == EWOULDBLOCK ? "Another updater is installing \"" + infoPath + "\""
                                     : "Cannot lock \"" + infoPath + "\": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return true;
}

}  // namespace vellum::updater
