/*
 * Writes, creates, removes, flushes and reads files with plain POSIX calls, so that a reader or a
 * crash sees a whole file. Both replacing entry points go through ReplaceWhole: it writes a hidden
 * temporary ("." + name + ".XXXXXX") in the target's folder, then renames it over the target.
 * CreateFileAtomically links its temporary in instead, so nothing already at the path is replaced.
 * Failures pass through Fail, which fills the optional error text and returns false.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "model/Errors.h"
#include "platform/WriteAll.h"

namespace vellum::platform {
namespace {

// `error` may be null, and then only false comes back; `err` is the errno the caller saved before
// later calls could change it.
bool Fail(std::string* error, const std::string& what, const std::string& path, int err)
{
    if (error)
        *error = what + " \"" + path + "\": " + std::strerror(err);
    return false;
}

}  // namespace

namespace {

bool ReplaceWhole(const std::string& path, std::string_view bytes, std::string* error, int newMode, bool durable)
{
    namespace fs = std::filesystem;
    std::string target = path;
    struct stat st {};
    // A link is resolved so that the rename replaces the file it points at, not the link itself; a
    // dangling link makes canonical fail, and that is reported.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        fs::path resolved = fs::canonical(target, ec);
        if (ec)
            return Fail(error, "Cannot resolve", path, ec.value());
        target = resolved.string();
    }
    mode_t mode = newMode >= 0 ? static_cast<mode_t>(newMode) : 0644;
    // An existing target keeps its bits: a 0600 file stays 0600 even when `newMode` is 0644. When
    // stat fails, `newMode` or 0644 stands.
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    fs::path folder = fs::path(target).parent_path();
    if (folder.empty())
        folder = ".";
    // The temporary sits in the target's own folder because rename is atomic only within one file
    // system.
    std::string temp = (folder / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "Cannot create a file in", folder.string(), errno);

    // The chain stops at the first failure, and errno is saved at once because close below may
    // change it.
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && (!durable || ::fsync(fd) == 0);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    // On any failure the temporary is removed and the target is left as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(error, "Cannot write", path, err);
    }
    if (durable)
        SyncFolder(folder.string());  // makes the rename itself durable
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error, int newMode)
{
    return ReplaceWhole(path, bytes, error, newMode, true);
}

bool WriteFileAtomicallyUnsynced(const std::string& path, std::string_view bytes, std::string* error, int newMode)
{
    return ReplaceWhole(path, bytes, error, newMode, false);
}

bool CreateFileAtomically(const std::string& path, std::string_view bytes, int mode, std::string* error)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    std::string temp = (folder / ("." + fs::path(path).filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "Cannot create a file in", folder.string(), errno);

    // link() rather than rename(): it never replaces what is at the path.
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // link fails with EEXIST when anything at all is at `path`, a dangling link included.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    ::unlink(temp.c_str());
    // The temporary's name is gone in every case; on success the content lives on under `path`
    // alone.
    if (!ok)
        return Fail(error, err == EEXIST ? "Will not replace" : "Cannot write", path, err);
    SyncFolder(folder.string());
    return true;
}

bool RemoveFileOrLink(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link is removed itself; nothing at the path counts as
    // success.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // EEXIST tells the caller that something other than a file or link is in the way.
        errno = EEXIST;
        return false;
    }
    // ENOENT here means the entry vanished between lstat and unlink, which still leaves the path
    // empty.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

int CreateFreshFile(const std::string& path, int mode)
{
    if (!RemoveFileOrLink(path))
        return -1;
    // O_EXCL and O_NOFOLLOW fail if anything appeared at the path after it was cleared.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // errno is restored after close so that the caller sees why fsync failed.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFileSystemOf(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error)
{
    bytes.clear();
    // Opened without waiting, so that a FIFO planted at the path cannot block the reader; anything
    // but a regular file is then refused before a byte is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "Cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(error, "Cannot read", path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = "Cannot read \"" + path + "\": not a regular file";
        return false;
    }
    char buffer[65536];
    // A read cut short by a signal is retried; the loop ends only when read returns 0.
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            return Fail(error, "Cannot read", path, err);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string ReadWholeFileOrThrow(const std::string& path)
{
    std::string bytes, error;
    if (!ReadWholeFile(path, bytes, &error))
        throw VlError(error);
    return bytes;
}

}  // namespace vellum::platform
