#include "utils/UtilsCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "platform/WriteAll.h"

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

// Bytes the kernel is asked to move at once: large enough that the calls cost nothing next to
// the data, small enough that progress reaches the user several times a second on a slow disk.
constexpr std::size_t kChunkSize = 16 * kCopyBlockSize;

// Moves up to `size` bytes from the current offset of `in` to that of `out` inside the kernel
// (copy_file_range: no copy through user space, and a clone where the file system offers one);
// where the kernel refuses, through a buffer. The bytes moved; 0 at the end of `in`.
class ChunkMover {
public:
    ChunkMover(int in, int out, const std::string& source, const std::string& destination)
        : in_(in), out_(out), source_(source), destination_(destination)
    {
    }

    std::size_t Move(std::size_t size)
    {
        if (inKernel_) {
            for (;;) {
                ssize_t n = ::copy_file_range(in_, nullptr, out_, nullptr, size, 0);
                if (n > 0)
                    return static_cast<std::size_t>(n);
                if (n == 0) {
                    // The end, or a file system whose files read as empty to the kernel (those
                    // under /proc): a read tells which.
                    inKernel_ = false;
                    break;
                }
                if (errno == EINTR)
                    continue;
                if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                    Throw("Cannot write", destination_, errno);
                inKernel_ = false;  // not between these two files: the offsets are where it stopped
                break;
            }
        }
        return ThroughBuffer(size);
    }

private:
    std::size_t ThroughBuffer(std::size_t size)
    {
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(kChunkSize);
        size = std::min(size, kChunkSize);
        ssize_t n = 0;
        do
            n = ::read(in_, buffer_.get(), size);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            Throw("Cannot read", source_, errno);
        if (!platform::WriteAll(out_, buffer_.get(), static_cast<std::size_t>(n)))
            Throw("Cannot write", destination_, errno);
        return static_cast<std::size_t>(n);
    }

    int in_, out_;
    const std::string& source_;
    const std::string& destination_;
    bool inKernel_ = true;
    std::unique_ptr<char[]> buffer_;
};

// Asked between two blocks: true when the copy is to end here.
bool CopyCancelled(CancelToken& cancel, CopyObserver& observer, bool warnOnCancel)
{
    if (!cancel.Requested())
        return false;
    if (!warnOnCancel || observer.ConfirmCancel())
        return true;
    cancel.Clear();
    return false;
}

}  // namespace

bool CopyObserver::ConfirmCancel()
{
    return prompter_ && prompter_->Message(platform::MsgKind::Confirmation, caption_, question_,
                                           platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
}

std::uint64_t CopyFileWithProgress(const std::string& source, const std::string& destination,
                                   CopyObserver& observer, CancelToken& cancel, bool warnOnCancel,
                                   std::uint64_t sizeLimit)
{
    if (source == destination)
        return 0;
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
    Fd out{platform::CreateFreshFile(destination, 0666)};
    if (out.fd < 0)
        Throw("Cannot create", destination, errno);
    ::fchmod(out.fd, (replaces ? old.st_mode : st.st_mode) & 0777);

    // The data moves in chunks of several blocks; progress and the cancel check still come once
    // per block of kCopyBlockSize bytes, with the counts of a block-by-block copy: every whole
    // block, then the short (or empty) last one. A cancel cuts the destination back to the
    // blocks reported.
    const auto total = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t start = platform::TickCount();
    auto pass = [&](std::uint64_t done) {
        const bool cancelled = CopyCancelled(cancel, observer, warnOnCancel);
        observer.Progress(done, total, start);
        return cancelled;
    };
    ChunkMover mover(in.fd, out.fd, source, destination);
    std::uint64_t copied = 0, reported = 0;
    bool stopped = false;
    while (!stopped) {
        std::size_t want = kChunkSize;
        if (sizeLimit != 0)
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, sizeLimit + 1 - copied));
        const std::size_t n = mover.Move(want);
        copied += n;
        while (!stopped && copied - reported >= kCopyBlockSize) {
            reported += kCopyBlockSize;
            stopped = pass(reported);
        }
        if (!stopped && (n == 0 || (sizeLimit != 0 && copied > sizeLimit))) {
            reported = copied;
            pass(reported);
            break;
        }
    }
    if (reported < copied && ::ftruncate(out.fd, static_cast<off_t>(reported)) != 0)
        Throw("Cannot write", destination, errno);

    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (::futimens(out.fd, times) != 0)
        Throw("Cannot set the time of", destination, errno);
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        Throw("Cannot write", destination, errno);
    return reported;
}

}  // namespace vellum
