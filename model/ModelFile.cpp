#include "model/ModelFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/ObjectStream.h"

namespace vellum {
namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the close succeeded.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool ReadAll(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const Bytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file a save replaces: a symbolic link at `path` is followed to its target.
bool ResolveTarget(const std::filesystem::path& path, std::filesystem::path& target)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        target = path;
        return true;
    }
    std::error_code ec;
    target = std::filesystem::canonical(path, ec);
    return !ec;
}

void SyncFolder(const std::filesystem::path& folder)
{
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

}  // namespace

std::string ReadModelFile(const std::filesystem::path& path)
{
    // Opened without waiting, so that a FIFO at the path cannot block the reader.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        throw VlError("Cannot open file " + path.string());
    if (!S_ISREG(st.st_mode))
        throw VlError("Cannot open file " + path.string() + ": it is not a regular file");
    std::string bytes;
    if (!ReadAll(fd.get(), bytes))
        throw VlError("Cannot open file " + path.string());
    return bytes;
}

void LoadModelFile(const std::filesystem::path& path, TNamedComponent& root,
                   const std::function<void()>& reset)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))  // a dangling link is a missing file too
        return;
    const std::string bytes = ReadModelFile(path);
    reset();
    ReadObjectStream(std::string_view(bytes), root);
}

// The model links no platform code, so this follows the platform layer's file replace
// (WriteFileAtomically) to the letter: the same policy for links, permission bits and syncing,
// and no process-wide state (such as the umask) changed on the way.
void SaveModelFile(const std::filesystem::path& path, const TNamedComponent& root)
{
    const Bytes bytes = WriteObjectStream(root);
    std::filesystem::path target;
    if (!ResolveTarget(path, target))
        throw VlError(errors::CannotCreateFile(path.string()));
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        throw VlError(errors::CannotCreateFile(path.string()));
    const bool written = WriteAll(fd.get(), bytes) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    const bool closed = fd.Close();
    if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw VlError(errors::CannotCreateFile(path.string()));
    }
    SyncFolder(folder);
}

}  // namespace vellum
