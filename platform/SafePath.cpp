/*
 * Checks and opens absolute folders so that no other user can redirect them. OpenFolder and
 * MissingFolders share Walk, which opens "/" and descends one component at a time with fstatat and
 * openat. It keeps a queue of parts, and the target of a trusted link is put at the front of that
 * queue. WhyOthersCanRename instead checks each textual prefix with lstat and checks the realpath
 * of any link again. Trusted and WhyOthersCanWrite give the ownership and mode rule both use, and
 * FileHandle closes each folder descriptor the walk replaces or abandons.
 */
#include "platform/SafePath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace vellum::platform {
namespace {

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int kMostLinks = 40;

// Root, or the effective user id the process acts as.
bool Trusted(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// One component still to be walked. Only original parts extend the path shown in errors and may be
// created or listed as missing.
struct Part {
    std::string name;
    bool original;  // a part of the path asked for, not of a link's target
};

// Empty and "." components are dropped, and the rest go in front of the queue in order: with parts
// [c], the path "a//./b" gives [a, b, c]. This is how a link's target takes the link's place in
// the walk.
void PushComponents(const std::string& path, std::deque<Part>& parts, bool original)
{
    std::deque<Part> found;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        std::string name = path.substr(pos, slash - pos);
        if (!name.empty() && name != ".")
            found.push_back({std::move(name), original});
        pos = slash + 1;
    }
    // Collected first and inserted at once, because pushing each to the front would reverse them.
    parts.insert(parts.begin(), found.begin(), found.end());
}

FileHandle OpenRoot() { return FileHandle(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

FileHandle OpenBelow(int folder, const std::string& name)
{
    // O_NOFOLLOW makes the open fail rather than follow a link that replaced the name after
    // fstatat looked at it.
    return FileHandle(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Whether the link `name` in `folder` was put there by the running user or root, and only they
// could have done so.
std::string WhyNotFollowed(int folder, const struct stat& link, const std::string& shown)
{
    struct stat parent {};
    if (::fstat(folder, &parent) != 0)
        return "Cannot open " + Quoted(shown) + ": " + std::strerror(errno);
    // The parent is checked without the sticky exception, so a link of ours inside a sticky folder
    // such as /tmp is still refused.
    if (!Trusted(link.st_uid) || !WhyOthersCanWrite(parent).empty())
        return Quoted(shown) + " is a symbolic link that another user could have put there: it is not followed";
    return {};
}

enum class WalkMode { Open, Create, ListMissing };

// One walk of `folder` as OpenFolder describes it; for ListMissing, `found` lists the missing
// folders and `out` stays invalid.
bool Walk(const std::string& folder, WalkMode mode, std::vector<std::string>* found, FileHandle& out,
          std::string& error)
{
    // The walk starts from the handle of "/", so a relative path has nothing to start from.
    if (folder.empty() || folder.front() != '/') {
        error = Quoted(folder) + " is not an absolute path";
        return false;
    }
    FileHandle current = OpenRoot();
    if (!current.valid()) {
        error = std::string("Cannot open \"/\": ") + std::strerror(errno);
        return false;
    }
    std::deque<Part> parts;
    PushComponents(folder, parts, true);
    std::string shown = "/";  // the part of `folder` walked so far
    int links = 0;
    while (!parts.empty()) {
        // Copied, because pop_front destroys the front element.
        const Part part = parts.front();
        parts.pop_front();
        // A ".." coming from a link's target opens the parent of the folder actually reached, not
        // the parent written in the text.
        if (part.name == "..") {
            if (part.original) {
                error = Quoted(folder) + " holds \"..\"";
                return false;
            }
            current = OpenBelow(current.get(), "..");  // within a link's target: the real parent
            if (!current.valid()) {
                error = "Cannot open " + Quoted(shown) + ": " + std::strerror(errno);
                return false;
            }
            continue;
        }
        if (part.original)
            shown += part.name + "/";
        struct stat st {};
        if (::fstatat(current.get(), part.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            // Walking "/a/b/c" with only /a present gives "/a/b/" and "/a/b/c/". Any part still
            // queued after an original part is also original, because a link's target is always
            // queued in front of them.
            if (err == ENOENT && part.original && mode == WalkMode::ListMissing) {
                found->push_back(shown);
                for (const Part& rest : parts)
                    found->push_back(shown += rest.name + "/");
                return true;
            }
            // Only a missing original part is made, and only in Create mode; missing parts of a
            // link's target fail like any other error.
            if (err != ENOENT || !part.original || mode != WalkMode::Create) {
                error = "Cannot open " + Quoted(shown) + ": " + std::strerror(err);
                return false;
            }
            // EEXIST means another process made the folder in between. It is then walked into but
            // not reported as created.
            if (::mkdirat(current.get(), part.name.c_str(), 0777) == 0) {
                if (found)
                    found->push_back(shown);
            } else if (errno != EEXIST) {
                error = "Cannot create the folder " + Quoted(shown) + ": " + std::strerror(errno);
                return false;
            }
            st.st_mode = S_IFDIR;  // opened below without following whatever is there now
        }
        if (S_ISLNK(st.st_mode)) {
            error = WhyNotFollowed(current.get(), st, shown);
            if (!error.empty())
                return false;
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(current.get(), part.name.c_str(), target, sizeof target - 1);
            // The count spans the whole walk, so the 41st link fails with ELOOP.
            if (n <= 0 || ++links > kMostLinks) {
                error = "Cannot open " + Quoted(shown) + ": " + std::strerror(n <= 0 ? errno : ELOOP);
                return false;
            }
            // readlinkat does not terminate the text, so its length n is used.
            const std::string to(target, static_cast<std::size_t>(n));
            // An absolute target restarts at "/", and a relative one continues in the folder that
            // holds the link.
            if (to.front() == '/')
                current = OpenRoot();
            PushComponents(to, parts, false);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            error = "Cannot open " + Quoted(shown) + ": " + std::strerror(ENOTDIR);
            return false;
        }
        FileHandle next = OpenBelow(current.get(), part.name);
        if (!next.valid()) {
            error = "Cannot open " + Quoted(shown) + ": " + std::strerror(errno);
            return false;
        }
        // The previous folder's descriptor is closed here.
        current = std::move(next);
    }
    // Reaching the end in ListMissing means nothing is missing: `found` is left as it was.
    if (mode != WalkMode::ListMissing)
        out = std::move(current);
    return true;
}

}  // namespace

FileHandle::~FileHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::string WhyOthersCanWrite(const struct stat& st, bool stickyWillDo)
{
    // Ownership is checked first, so another user's folder fails even when it is sticky. A link's
    // own mode bits are not checked.
    if (!Trusted(st.st_uid))
        return "belongs to user " + std::to_string(st.st_uid);
    if (S_ISLNK(st.st_mode) || (stickyWillDo && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)))
        return {};
    if (st.st_mode & S_IWOTH)
        return "can be written by every user";
    if (st.st_mode & S_IWGRP)
        return "can be written by its group";
    return {};
}

std::string WhyOthersCanRename(const std::string& folder)
{
    // Prefixes are checked from the top: "/a/b" checks "/", then "/a", then "/a/b", and a trailing
    // "/" ends the loop after "/a".
    if (folder.empty() || folder.front() != '/')
        return Quoted(folder) + " is not an absolute path";
    std::size_t pos = 0;
    for (;;) {
        std::size_t slash = folder.find('/', pos);
        if (slash == pos && pos > 0) {
            ++pos;  // "//"
            continue;
        }
        // Without a trailing "/": lstat would follow a link to its folder.
        std::string prefix = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
        if (prefix.empty())
            prefix = "/";
        struct stat st {};
        if (::lstat(prefix.c_str(), &st) != 0)
            return "Cannot open " + Quoted(prefix) + ": " + std::strerror(errno);
        std::string why = WhyOthersCanWrite(st, true);
        if (!why.empty())
            return Quoted(prefix) + " " + why;
        if (S_ISLNK(st.st_mode)) {
            // The link itself is safe where it lies; where it leads is checked the same way.
            char* real = ::realpath(prefix.c_str(), nullptr);
            if (!real)
                return "Cannot open " + Quoted(prefix) + ": " + std::strerror(errno);
            why = WhyOthersCanRename(real);
            std::free(real);
            if (!why.empty())
                return why;
        }
        if (slash == std::string::npos || slash + 1 >= folder.size())
            return {};
        pos = slash + 1;
    }
}

FileHandle OpenFolder(const std::string& folder, bool create, std::vector<std::string>* created, std::string& error)
{
    FileHandle out;
    // Failure shows as `out` staying invalid, so Walk's result is not needed.
    Walk(folder, create ? WalkMode::Create : WalkMode::Open, created, out, error);
    return out;
}

bool MissingFolders(const std::string& folder, std::vector<std::string>& missing, std::string& error)
{
    FileHandle unused;
    return Walk(folder, WalkMode::ListMissing, &missing, unused, error);
}

// "a/b.txt" gives {"a/", "b.txt"}, "/x" gives {"/", "x"}, and "name" gives {"./", "name"}.
PathParts SplitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace vellum::platform
