/*
 * Builds, reads and marks the installation information file. InstallInfoText produces its CR LF
 * text, and ReadInstallInfo splits it back into the two version lines and the rest. HasCompleted
 * looks for the completion line among the rest, and AppendCompleted adds that line in place.
 */
#include "updater/InstallInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/WriteAll.h"

namespace vellum::updater {

std::string InstallInfoFileName(std::string_view urlFile)
{
    const auto dot = urlFile.rfind('.');
    const auto slash = urlFile.find_last_of("/\\");
    // A dot counts as an extension only after the last separator: "dir.v2/info" becomes
    // "dir.v2/info.vli", and "a/info.txt" becomes "a/info.vli".
    const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    return std::string(hasExtension ? urlFile.substr(0, dot) : urlFile) + ".vli";
}

std::optional<std::string> InstallInfoText(const std::string& versionNumber, const std::string& versionDate,
                                           const std::vector<std::string>& paths)
{
    std::vector<std::string> lines{versionNumber, versionDate};
    lines.insert(lines.end(), paths.begin(), paths.end());
    std::string text;
    for (const auto& line : lines) {
        // A CR or LF inside any field would add lines of its own when read back, so the whole text
        // is refused.
        if (line.find_first_of("\r\n") != std::string::npos)
            return std::nullopt;
        text += line + "\r\n";
    }
    return text;
}

bool ReadInstallInfo(const std::string& path, InstallInfo& info, std::string& error)
{
    std::string text;
    if (!platform::ReadWholeFile(path, text, &error))
        return false;
    // Cleared only after a successful read, so a failed read leaves `info` untouched.
    info = {};
    std::size_t pos = 0, index = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (index == 0)
            info.versionNumber = std::move(line);
        else if (index == 1)
            info.versionDate = std::move(line);
        else
            info.lines.push_back(std::move(line));
        ++index;
        // A final line feed ends the loop without an extra empty line: "a\r\nb\r\n" yields two
        // lines.
        pos = end + 1;
    }
    return true;
}

bool ReadInstallLines(const std::string& path, std::vector<std::string>& lines, std::string& error)
{
    InstallInfo info;
    if (!ReadInstallInfo(path, info, error))
        return false;
    lines = std::move(info.lines);
    return true;
}

bool HasCompleted(const std::vector<std::string>& lines)
{
    return std::find(lines.begin(), lines.end(), kCompletedLine) != lines.end();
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
    std::string marker = std::string(kCompletedLine) + "\r\n";
    char last = '\n';
    // The last byte decides whether the marker needs a line break first; an empty file or a failed
    // read counts as ending in one.
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1)
        last = '\n';
    if (last != '\n')
        marker = "\r\n" + marker;
    // fsync makes the marker durable before success is reported.
    const bool ok = platform::WriteAll(fd, marker) && ::fsync(fd) == 0;
    if (!ok)
        error = "Cannot write \"" + path + "\": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

}  // namespace vellum::updater
