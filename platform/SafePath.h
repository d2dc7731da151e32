#pragma once
// Paths that no other user of the machine can change under us. A folder another user can write
// into (or rename us out of) is not ours: what lies there may be swapped at any moment, and a
// symbolic link planted there would carry a write somewhere else. Only the running user and root
// are trusted.
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vellum::platform {

// An open file descriptor, closed when the object dies.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Why a user other than the running one and root could change the file or folder `st`
// describes: it belongs to another user, or its group or everyone may write to it. A folder
// with the sticky bit passes when `stickyWillDo`: others may add to it but not rename or delete
// what is ours. Empty when only the running user and root can.
std::string WhyOthersCanWrite(const struct stat& st, bool stickyWillDo = false);

// Empty when no other user can rename or replace the absolute `folder`, nor what is ours in it:
// from "/" down to `folder` itself, every folder belongs to the running user or root and only its
// owner may write into it (or it has the sticky bit), and a symbolic link on the way belongs to
// one of them too. Else the reason, naming the folder at fault. Others may still add to a sticky
// `folder`: see WhyOthersCanWrite for a folder that must be private.
std::string WhyOthersCanRename(const std::string& folder);

// Opens the absolute `folder` one component at a time from "/", never through a symbolic link
// that another user could have put there: a link is followed only when it and the folder it lies
// in belong to the running user or root and no one else may write into that folder (such as a
// system's /lib leading to usr/lib). A component ".." is refused. With `create`, missing folders
// are made (0777 less the umask) and their paths, outermost first, appended to `created`.
// Invalid, with the reason in `error`, when it cannot be opened.
FileHandle OpenFolder(const std::string& folder, bool create, std::vector<std::string>* created, std::string& error);

// The folders of `folder` that do not exist yet, outermost first, found as OpenFolder would
// walk. False, with the reason, when an existing part cannot be walked.
bool MissingFolders(const std::string& folder, std::vector<std::string>& missing, std::string& error);

// A file of `path` split into its folder (with "/") and its name. The name is empty for a path
// that ends with "/".
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

}  // namespace vellum::platform
