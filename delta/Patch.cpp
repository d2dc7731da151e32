#include "delta/Patch.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include "model/Errors.h"
#include "platform/AtomicFile.h"

namespace vellum::delta {
namespace {

constexpr int kLevel = 19;

std::string SystemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A regular file mapped for reading: the source of a patch is read where it lies, so applying one
// to a large file costs no heap for it (its pages are the page cache's, dropped under pressure).
class MappedInput {
public:
    explicit MappedInput(const std::string& path)
    {
        const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
            throw VlError(SystemError("Cannot read", path));
        if (!S_ISREG(st.st_mode))
            throw VlError("Cannot read " + path + ": not a regular file");
        size_ = static_cast<std::size_t>(st.st_size);
        if (size_ == 0)
            return;
        void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (data == MAP_FAILED)
            throw VlError(SystemError("Cannot map", path));
        data_ = static_cast<const char*>(data);
        ::madvise(data, size_, MADV_SEQUENTIAL);
    }
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;
    ~MappedInput()
    {
        if (data_)
            ::munmap(const_cast<char*>(data_), size_);
    }
    const char* data() const { return data_ ? data_ : ""; }
    std::size_t size() const { return size_; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// A new file of exactly `size` bytes, mapped for writing: the decoder writes the result straight
// into it, so the window it reads back from is the file itself, not a buffer on the heap. The
// space is reserved first, so that a full disk is an error here rather than a fault on a page.
// Unless Keep() is called, the file is removed again.
class MappedOutput {
public:
    MappedOutput(const std::string& path, std::uint64_t size) : path_(path), size_(static_cast<std::size_t>(size))
    {
        if (size > SIZE_MAX)
            throw VlError("Cannot write " + path + ": too large");
        if (!platform::RemoveFileOrLink(path))
            throw VlError(SystemError("Cannot create", path));
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw VlError(SystemError("Cannot create", path));
        created_ = true;
        if (size_ == 0)
            return;
        if (const int err = ::posix_fallocate(fd_, 0, static_cast<off_t>(size_)); err != 0) {
            errno = err;
            Fail("Cannot write");
        }
        void* data = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (data == MAP_FAILED)
            Fail("Cannot map");
        data_ = static_cast<char*>(data);
    }
    MappedOutput(const MappedOutput&) = delete;
    MappedOutput& operator=(const MappedOutput&) = delete;
    ~MappedOutput()
    {
        Unmap();
        if (fd_ >= 0)
            ::close(fd_);
        if (created_)
            ::unlink(path_.c_str());
    }
    char* data() { return data_ ? data_ : &empty_; }
    std::size_t size() const { return size_; }
    // Keeps the file; its pages are written back as any file's (whoever installs it syncs it).
    void Keep()
    {
        Unmap();
        if (::close(std::exchange(fd_, -1)) != 0)
            Fail("Cannot write");
        created_ = false;
    }

private:
    [[noreturn]] void Fail(const std::string& what) { throw VlError(SystemError(what, path_)); }
    void Unmap()
    {
        if (data_)
            ::munmap(data_, size_);
        data_ = nullptr;
    }

    std::string path_;
    std::size_t size_;
    int fd_ = -1;
    bool created_ = false;
    char* data_ = nullptr;
    char empty_ = 0;
};

struct CCtxDeleter {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxDeleter {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

void Check(std::size_t code, const std::string& what)
{
    if (ZSTD_isError(code))
        throw VlError(what + ": " + ZSTD_getErrorName(code));
}

// The smallest window (a power of two, within zstd's bounds) that reaches back over `bytes`: a
// patch's window covers the whole source and the target, so every part of the source stays in
// reach to the last byte of the target.
int WindowLogFor(std::uint64_t bytes)
{
    const ZSTD_bounds bounds = ZSTD_cParam_getBounds(ZSTD_c_windowLog);
    int log = bounds.lowerBound;
    while (log < bounds.upperBound && (std::uint64_t{1} << log) < bytes)
        ++log;
    return log;
}

// Compresses `input` (with `prefix` as the data before it, when not empty) into one zstd frame at
// `outPath`. The whole input is handed over at once, so the library reads it where it is mapped.
void CompressTo(const MappedInput& input, const MappedInput* prefix, const std::string& outPath)
{
    std::unique_ptr<ZSTD_CCtx, CCtxDeleter> cctx(ZSTD_createCCtx());
    if (!cctx)
        throw VlError("Cannot start zstd");
    const std::uint64_t reach = input.size() + (prefix ? prefix->size() : 0);
    const std::string what = "Cannot compress into " + outPath;
    Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, kLevel), what);
    Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, WindowLogFor(reach)), what);
    Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_enableLongDistanceMatching, 1), what);
    Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1), what);
    if (prefix && prefix->size() > 0)
        Check(ZSTD_CCtx_refPrefix(cctx.get(), prefix->data(), prefix->size()), what);
    std::vector<char> out(ZSTD_compressBound(input.size()));
    const std::size_t size = ZSTD_compress2(cctx.get(), out.data(), out.size(), input.data(), input.size());
    Check(size, what);
    std::string error;
    if (!platform::WriteFileAtomically(outPath, std::string_view(out.data(), size), &error))
        throw VlError(error);
}

// Decodes the single zstd frame of `inputPath` (with `prefix` as the data before it) into a new
// file of exactly `targetSize` bytes. The decoder writes into the mapped output file and reads
// the prefix where it is mapped: its own memory is its fixed context, whatever window or content
// size the frame declares. A frame that would write more than targetSize fails as soon as it
// would (the output has no room), one that writes less is refused, and so is anything after it.
void DecompressTo(const std::string& inputPath, const MappedInput* prefix, const std::string& outPath,
                  std::uint64_t targetSize, std::string_view what)
{
    const MappedInput input(inputPath);
    const std::string damaged = "The " + std::string(what) + " " + inputPath + " is damaged";
    if (ZSTD_findFrameCompressedSize(input.data(), input.size()) != input.size())
        throw VlError(damaged + ": not a single zstd frame");
    std::unique_ptr<ZSTD_DCtx, DCtxDeleter> dctx(ZSTD_createDCtx());
    if (!dctx)
        throw VlError("Cannot start zstd");
    if (prefix && prefix->size() > 0)
        Check(ZSTD_DCtx_refPrefix(dctx.get(), prefix->data(), prefix->size()), damaged);
    MappedOutput output(outPath, targetSize);
    const std::size_t written =
        ZSTD_decompressDCtx(dctx.get(), output.data(), output.size(), input.data(), input.size());
    if (ZSTD_getErrorCode(written) == ZSTD_error_dstSize_tooSmall)
        throw VlError(damaged + ": it makes more than " + std::to_string(targetSize) + " bytes");
    Check(written, damaged);
    if (written != targetSize)
        throw VlError(damaged + ": it makes " + std::to_string(written) + " bytes, not " + std::to_string(targetSize));
    output.Keep();
}

// Runs `apply`, which writes outPath; after any failure nothing is left there, not even a file
// that was there before: the caller never mistakes an old file for the result.
void Writing(const std::string& outPath, const std::function<void()>& apply)
{
    try {
        apply();
    } catch (...) {
        platform::RemoveFileOrLink(outPath);
        throw;
    }
}

}  // namespace

std::string MakePatch(const std::string& sourcePath, const std::string& targetPath, const std::string& patchPath)
{
    const MappedInput source(sourcePath);
    const MappedInput target(targetPath);
    CompressTo(target, &source, patchPath);
    return std::string(kZstdPrefix);
}

void CompressFile(const std::string& path, const std::string& compressedPath)
{
    const MappedInput input(path);
    CompressTo(input, nullptr, compressedPath);
}

void ApplyPatch(std::string_view method, const std::string& sourcePath, const std::string& patchPath,
                const std::string& outPath, std::uint64_t targetSize)
{
    Writing(outPath, [&] {
        if (method != kZstdPrefix)
            throw VlError("Unknown patch method \"" + std::string(method) + "\"");
        const MappedInput source(sourcePath);
        DecompressTo(patchPath, &source, outPath, targetSize, "patch");
    });
}

void DecompressFile(const std::string& compressedPath, const std::string& outPath, std::uint64_t targetSize)
{
    Writing(outPath, [&] { DecompressTo(compressedPath, nullptr, outPath, targetSize, "compressed file"); });
}

}  // namespace vellum::delta
