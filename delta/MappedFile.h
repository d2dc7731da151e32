#pragma once
// The files a patch is made from and applied to, mapped rather than read: a large file costs no
// heap, its pages are the page cache's. Internal to the library.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/Errors.h"
#include "platform/AtomicFile.h"

namespace vellum::delta {

inline std::string SystemError(const std::string& what, const std::string& path)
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

}  // namespace vellum::delta
