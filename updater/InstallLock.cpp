#include "updater/InstallLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vellum::updater {

InstallLock::~InstallLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool InstallLock::Acquire(const std::string& infoPath, bool wait, std::string& error)
{
    int fd = ::open(infoPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open \"" + infoPath + "\": " + std::strerror(errno);
        return false;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (rc != 0 && errno == EINTR);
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
