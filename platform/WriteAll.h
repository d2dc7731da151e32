#pragma once
// Writing a whole buffer to a file descriptor: write(2) may write fewer bytes than asked, or be
// interrupted by a signal before writing any; both are carried on until every byte is written.
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <unistd.h>

namespace vellum::platform {

// True when all `size` bytes at `data` were written; false with errno set by the failing write(2)
// (EIO when it wrote nothing without an error, which would otherwise loop for ever).
inline bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, next, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        next += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline bool WriteAll(int fd, std::string_view bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

}  // namespace vellum::platform
