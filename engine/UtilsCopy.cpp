#include "engine/UtilsCopy.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Environment.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

namespace vellum {
namespace {

[[noreturn]] void Throw(const char* what, const std::string& path, int err)
{
    throw IoError(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

// Closes the descriptor when the copy leaves, also by an exception.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads until the buffer is full or the file ends.
std::size_t ReadBlock(int fd, char* buffer, std::size_t size, const std::string& path)
{
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw("Cannot read", path, errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void WriteBlock(int fd, const char* buffer, std::size_t size, const std::string& path)
{
    while (size > 0) {
        ssize_t n = ::write(fd, buffer, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw("Cannot write", path, errno);
        }
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Asked between two blocks: true when the copy is to end here.
bool CopyCancelled(bool warnOnCancel)
{
    if (!g_cancelRequested)
        return false;
    if (!warnOnCancel)
        return true;
    platform::MsgResult answer = platform::CurrentPrompter().Message(
        platform::MsgKind::Confirmation, g_cancelCaption, g_cancelQuestion, platform::MsgButtons::YesNo);
    if (answer == platform::MsgResult::Yes)
        return true;
    g_cancelRequested = false;
    return false;
}

}  // namespace

void CopyFileWithProgress(const std::string& source, const std::string& destination,
                          const CopyProgress& progress, bool warnOnCancel)
{
    if (source == destination)
        return;
    std::size_t slash = destination.rfind('/');
    if (slash != std::string::npos && slash > 0)
        platform::CreateDirectoryPath(destination.substr(0, slash + 1));

    Fd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        Throw("Cannot open", source, errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        Throw("Cannot read", source, errno);
    if (S_ISDIR(st.st_mode))
        Throw("Cannot read", source, EISDIR);
    // The destination is created fresh, so that a link planted at its path is replaced, never
    // followed; a file it replaces hands on its mode, else the source's (a copied program stays
    // executable).
    struct stat old {};
    const bool replaces = ::lstat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (::unlink(destination.c_str()) != 0 && errno != ENOENT)
        Throw("Cannot create", destination, errno);
    Fd out{::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (out.fd < 0)
        Throw("Cannot create", destination, errno);
    ::fchmod(out.fd, (replaces ? old.st_mode : st.st_mode) & 0777);

    const auto total = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t start = platform::TickCount();
    auto buffer = std::make_unique<char[]>(kCopyBlockSize);
    std::uint64_t done = 0;
    for (;;) {
        std::size_t n = ReadBlock(in.fd, buffer.get(), kCopyBlockSize, source);
        WriteBlock(out.fd, buffer.get(), n, destination);
        done += n;
        bool cancelled = CopyCancelled(warnOnCancel);
        if (progress)
            progress(done, total, start);
        if (cancelled || n < kCopyBlockSize)
            break;
    }

    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (::futimens(out.fd, times) != 0)
        Throw("Cannot set the time of", destination, errno);
    // Durable before it counts as copied: the updater may take the copy over by a hard link.
    if (::fsync(out.fd) != 0)
        Throw("Cannot write", destination, errno);
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        Throw("Cannot write", destination, errno);
}

}  // namespace vellum
