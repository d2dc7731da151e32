/*
 * Checks that the files steering an installation belong to the running user. WhyNotOurs examines a
 * file through lstat. CheckInstallationFiles first checks the download folder itself and the
 * folders above it, then applies WhyNotOurs to the information file and to any journal.
 */
#include "updater/OwnFiles.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SafePath.h"
#include "updater/Journal.h"
#include "updater/Plan.h"

namespace vellum::updater {
namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string WhyNotOurs(const std::string& path)
{
    struct stat st {};
    // lstat, not stat, so that a symbolic link is reported as one instead of its target being
    // checked.
    if (::lstat(path.c_str(), &st) != 0)
        return "Cannot open " + Quoted(path) + ": " + std::strerror(errno);
    return WhyNotOurs(path, st);
}

std::string WhyNotOurs(const std::string& path, const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return Quoted(path) + " is a symbolic link";
    if (!S_ISREG(st.st_mode))
        return Quoted(path) + " is not a file";
    if (st.st_uid != ::geteuid())
        return Quoted(path) + " belongs to user " + std::to_string(st.st_uid);
    const std::string why = platform::WhyOthersCanWrite(st);
    return why.empty() ? why : Quoted(path) + " " + why;
}

bool CheckInstallationFiles(const std::string& infoPath, std::string& error)
{
    const std::string folder = DownloadFolder(infoPath);
    // The trailing separator is cut so that lstat reports on the folder entry itself: "/tmp/x/"
    // becomes "/tmp/x".
    const std::string bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    std::string why;
    struct stat st {};
    if (folder.front() != '/')
        why = Quoted(folder) + " is not an absolute path";
    else if (::lstat(bare.c_str(), &st) != 0)
        why = "Cannot open " + Quoted(folder) + ": " + std::strerror(errno);
    else if (S_ISLNK(st.st_mode))
        why = Quoted(folder) + " is a symbolic link";
    else if (st.st_uid != ::geteuid())
        why = Quoted(folder) + " belongs to user " + std::to_string(st.st_uid);
    else if (!(why = platform::WhyOthersCanWrite(st)).empty())
        why = Quoted(folder) + " " + why;
    else
        why = platform::WhyOthersCanRename(platform::SplitPath(bare).folder);
    if (why.empty())
        why = WhyNotOurs(infoPath);
    // A missing journal is no fault; one that exists must pass the same checks.
    if (why.empty() && ::lstat(JournalPath(infoPath).c_str(), &st) == 0)
        why = WhyNotOurs(JournalPath(infoPath));
    if (why.empty())
        return true;
    error = why + ": another user could have chosen what this installation writes.";
    return false;
}

}  // namespace vellum::updater
