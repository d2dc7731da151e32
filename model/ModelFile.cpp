#include "model/ModelFile.h"

#include <cerrno>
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

private:
    int fd_;
};

// Reads to the end of the file; false when reading fails or the file has grown beyond `limit`.
bool ReadAll(int fd, std::string& bytes, std::uint64_t limit)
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
        if (bytes.size() > limit)
            return false;
    }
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
    const std::string tooLarge =
        "Cannot open file " + path.string() + ": it is larger than " + std::to_string(kModelFileSizeLimit) + " bytes";
    if (static_cast<std::uint64_t>(st.st_size) > kModelFileSizeLimit)
        throw VlError(tooLarge);
    std::string bytes;
    if (!ReadAll(fd.get(), bytes, kModelFileSizeLimit))
        throw VlError(bytes.size() > kModelFileSizeLimit ? tooLarge : "Cannot open file " + path.string());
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

}  // namespace vellum
