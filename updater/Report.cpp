/*
 * Keeps what went wrong in an updater run in a file named after the installation information file,
 * where the next start can pick it up once. WriteReport replaces that file atomically with
 * owner-only permission; TakeReport reads it back and deletes it.
 */
#include "updater/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace vellum::updater {
namespace {

constexpr std::size_t kLongestReport = 64 * 1024;

}  // namespace

std::string ReportPath(const std::string& infoPath) { return infoPath + ".report"; }

void WriteReport(const std::string& infoPath, const std::string& text)
{
    platform::WriteFileAtomically(ReportPath(infoPath), text, nullptr, 0600);
}

std::optional<std::string> TakeReport(const std::string& infoPath)
{
    const std::string path = ReportPath(infoPath);
    // O_NOFOLLOW refuses a link planted at the path, and O_NONBLOCK keeps a FIFO there from
    // hanging the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text(kLongestReport, '\0');
    struct stat st {};
    // One read only: a non-regular file gives -1, and a longer report keeps what this read
    // returned.
    ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, text.data(), text.size()) : -1;
    ::close(fd);
    ::unlink(path.c_str());
    // The file is unlinked even when nothing usable was read.
    if (n < 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    return text;
}

}  // namespace vellum::updater
