#include "updater/ReplaceFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Folders.h"

namespace vellum::updater {
namespace {

std::string Reason(const char* what, const std::string& path, int err)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

bool CopyBytes(int in, int out)
{
    // In the kernel when it can; plain reads and writes otherwise.
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            break;
        }
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            done += w;
        }
    }
}

struct Staged {
    std::string temp;      // the copy waiting to be renamed into place
    bool inPlace = false;  // source and destination are one file: nothing to copy or delete
    const FilePair* pair = nullptr;
};

// Copies the source of `pair` to a new hidden file beside its destination, flushed to disk.
bool Stage(const FilePair& pair, Staged& staged, std::string& error)
{
    staged.pair = &pair;
    if (pair.source.empty() || pair.destination.empty()) {
        error = "No " + std::string(pair.source.empty() ? "source" : "destination") + " for \"" +
                (pair.source.empty() ? pair.destination : pair.source) + "\"";
        return false;
    }
    int in = ::open(pair.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = Reason("Cannot open", pair.source, errno);
        return false;
    }
    struct stat src {}, dst {};
    ::fstat(in, &src);
    bool replacing = ::stat(pair.destination.c_str(), &dst) == 0;
    if (!S_ISREG(src.st_mode) || (replacing && !S_ISREG(dst.st_mode))) {
        ::close(in);
        error = Reason("Cannot copy", S_ISREG(src.st_mode) ? pair.destination : pair.source, EISDIR);
        return false;
    }
    if (replacing && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) {
        ::close(in);
        staged.inPlace = true;
        return true;
    }

    std::size_t slash = pair.destination.rfind('/');
    std::string folder = slash == std::string::npos ? "./" : pair.destination.substr(0, slash + 1);
    std::string name = pair.destination.substr(slash == std::string::npos ? 0 : slash + 1);
    platform::CreateDirectoryPath(folder);
    std::string temp = folder + "." + name + ".update-XXXXXX";
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        error = Reason("Cannot create a file in", folder, errno);
        ::close(in);
        return false;
    }
    staged.temp = temp;
    mode_t mode = (replacing ? dst.st_mode : src.st_mode) & 07777;
    bool ok = CopyBytes(in, out);
    int err = errno;
    if (ok && (::fchmod(out, mode) != 0 || ::fsync(out) != 0)) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        error = Reason("Cannot copy", pair.source + "\" to \"" + pair.destination, err);
    return ok;
}

void RemoveStaged(const std::vector<Staged>& staged, std::size_t from)
{
    for (std::size_t i = from; i < staged.size(); ++i)
        if (!staged[i].temp.empty())
            ::unlink(staged[i].temp.c_str());
}

}  // namespace

std::vector<FilePair> PairsFromLines(const std::vector<std::string>& lines)
{
    std::vector<FilePair> pairs;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        FilePair p{platform::ToNativeSeparators(lines[i]),
                   i + 1 < lines.size() ? platform::ToNativeSeparators(lines[i + 1]) : std::string()};
        if (!p.source.empty() || !p.destination.empty())
            pairs.push_back(std::move(p));
    }
    return pairs;
}

bool ReplaceFiles(const std::vector<FilePair>& pairs, std::string& error)
{
    std::vector<Staged> staged(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!Stage(pairs[i], staged[i], error)) {
            RemoveStaged(staged, 0);
            return false;
        }
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (staged[i].temp.empty())
            continue;
        if (::rename(staged[i].temp.c_str(), staged[i].pair->destination.c_str()) != 0) {
            error = Reason("Cannot replace", staged[i].pair->destination, errno);
            RemoveStaged(staged, i);
            return false;
        }
        staged[i].temp.clear();
    }
    for (const Staged& s : staged)
        if (!s.inPlace)
            ::unlink(s.pair->source.c_str());
    return true;
}

}  // namespace vellum::updater
