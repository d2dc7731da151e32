#include "model/ModelFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "model/ObjectStream.h"

namespace vellum {

void LoadModelFile(const std::filesystem::path& path, TNamedComponent& root,
                   const std::function<void()>& reset)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw VlError("Cannot open file " + path.string());
    reset();
    ReadObjectStream(in, root);
}

namespace {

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

}  // namespace

void SaveModelFile(const std::filesystem::path& path, const TNamedComponent& root)
{
    const Bytes bytes = WriteObjectStream(root);
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw VlError(errors::CannotCreateFile(path.string()));
    // mkstemp creates the file for the owner only; a replaced file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw VlError(errors::CannotCreateFile(path.string()));
    }
}

}  // namespace vellum
