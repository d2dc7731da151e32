#include "updater/InstallInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/WriteAll.h"

namespace vellum::updater {

bool ReadInstallLines(const std::string& path, std::vector<std::string>& lines, std::string& error)
{
    std::string text;
    if (!platform::ReadWholeFile(path, text, &error))
        return false;
    lines.clear();
    std::size_t pos = 0, index = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (index++ >= 2)
            lines.push_back(std::move(line));
        pos = end + 1;
    }
    return true;
}

bool HasCompleted(const std::vector<std::string>& lines)
{
    return std::find(lines.begin(), lines.end(), "Completed") != lines.end();
}

// Appended in place rather than replaced whole: the installation lock is held on this very file
// (see InstallLock), and a renamed-over file would be a new one that nobody holds.
bool AppendCompleted(const std::string& path, std::string& error)
{
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    std::string marker = "Completed\r\n";
    char last = '\n';
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1)
        last = '\n';
    if (last != '\n')
        marker = "\r\n" + marker;
    const bool ok = platform::WriteAll(fd, marker) && ::fsync(fd) == 0;
    if (!ok)
        error = "Cannot write \"" + path + "\": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

}  // namespace vellum::updater
