#include "updater/ReplaceFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/WriteAll.h"
#include "updater/Journal.h"

namespace vellum::updater {
namespace {

std::string Reason(const char* what, const std::string& path, int err)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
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
        if (!platform::WriteAll(out, buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

// A source and destination that are one file already: nothing to do for that pair.
bool InPlace(const FilePair& pair)
{
    struct stat src {}, dst {};
    return ::stat(pair.source.c_str(), &src) == 0 && ::stat(pair.destination.c_str(), &dst) == 0 &&
           src.st_dev == dst.st_dev && src.st_ino == dst.st_ino;
}

// Hidden names beside the destination for its new and its old content. The random part keeps
// them apart from any file already there and from a replacement that ran before.
JournalEntry EntryFor(const FilePair& pair, std::mt19937_64& random)
{
    const std::string folder = FolderOf(pair.destination);
    std::string name = pair.destination.substr(folder.size());
    name = "." + name.substr(0, 200) + ".vellum-" + std::to_string(random() % 1000000000000ULL);
    return {pair.destination, folder + name + ".new", folder + name + ".old", pair.source, Exists(pair.destination)};
}

// Copies `entry.source` into its new staged file and flushes it.
bool CopyToStaged(const JournalEntry& entry, mode_t mode, std::string& error)
{
    int in = ::open(entry.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = Reason("Cannot open", entry.source, errno);
        return false;
    }
    int out = ::open(entry.staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        error = Reason("Cannot create a file in", FolderOf(entry.staged), errno);
        ::close(in);
        return false;
    }
    bool ok = CopyBytes(in, out) && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    int err = errno;
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        error = Reason("Cannot copy", entry.source + "\" to \"" + entry.destination, err);
    return ok;
}

// Puts the new content beside the destination. A hard link costs nothing and needs no flush
// (the download was flushed when it was written); a copy is the fallback across file systems.
bool Stage(const JournalEntry& entry, std::string& error)
{
    struct stat src {}, dst {};
    if (::stat(entry.source.c_str(), &src) != 0) {
        error = Reason("Cannot open", entry.source, errno);
        return false;
    }
    bool replacing = ::stat(entry.destination.c_str(), &dst) == 0;
    if (!S_ISREG(src.st_mode) || (replacing && !S_ISREG(dst.st_mode))) {
        error = Reason("Cannot copy", S_ISREG(src.st_mode) ? entry.destination : entry.source, EISDIR);
        return false;
    }
    const mode_t mode = (replacing ? dst.st_mode : src.st_mode) & 07777;
    platform::CreateDirectoryPath(FolderOf(entry.destination));
    if (::linkat(AT_FDCWD, entry.source.c_str(), AT_FDCWD, entry.staged.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if ((src.st_mode & 07777) == mode || ::chmod(entry.staged.c_str(), mode) == 0)
            return true;
        error = Reason("Cannot set the permissions of", entry.staged, errno);
        return false;
    }
    if (errno == ENOENT || errno == ENOTDIR || errno == EEXIST) {
        error = Reason("Cannot create a file in", FolderOf(entry.staged), errno);
        return false;
    }
    return CopyToStaged(entry, mode, error);
}

// Gives the old file its undo name while the destination keeps it. Where the file system has no
// hard links, the old file is renamed aside instead: the destination is missing for a moment,
// which the journal covers.
bool MoveAside(const JournalEntry& entry)
{
    if (::link(entry.destination.c_str(), entry.undo.c_str()) == 0)
        return true;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    return ::rename(entry.destination.c_str(), entry.undo.c_str()) == 0;
}

bool SyncFolders(const std::vector<JournalEntry>& entries)
{
    std::set<std::string> folders;
    for (const JournalEntry& e : entries)
        folders.insert(FolderOf(e.destination));
    bool ok = true;
    for (const std::string& folder : folders)
        ok = platform::SyncFolder(folder) && ok;
    return ok;
}

// Puts every old file back and removes every new one; returns the destinations it could not
// put back.
std::vector<std::string> RollBack(const std::vector<JournalEntry>& entries)
{
    std::vector<std::string> notRestored;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        bool ok = true;
        if (Exists(e->undo)) {
            // When the undo name and the destination are still one file, rename does nothing and
            // the undo name is simply dropped.
            ok = ::rename(e->undo.c_str(), e->destination.c_str()) == 0;
            ::unlink(e->undo.c_str());
        } else if (!e->hadOld && !Exists(e->staged) && Exists(e->destination)) {
            ok = ::unlink(e->destination.c_str()) == 0;  // the new file had already been put in place
        }
        if (!ok)
            notRestored.push_back(e->destination);
        ::unlink(e->staged.c_str());
    }
    return notRestored;
}

bool RollForward(const std::vector<JournalEntry>& entries, std::string& error)
{
    for (const JournalEntry& e : entries) {
        if (Exists(e.staged) && ::rename(e.staged.c_str(), e.destination.c_str()) != 0) {
            error = Reason("Cannot replace", e.destination, errno);
            return false;
        }
    }
    SyncFolders(entries);
    return true;
}

void DeleteLeftovers(const std::vector<JournalEntry>& entries, const std::string& journal, Steps& steps)
{
    for (const JournalEntry& e : entries)
        if (steps.Next())
            ::unlink(e.undo.c_str());
    for (const JournalEntry& e : entries)
        if (steps.Next())
            ::unlink(e.source.c_str());
    if (steps.Next())
        RemoveJournal(journal);
}

std::string JoinPaths(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::string& p : paths)
        text += "\r\n" + p;
    return text;
}

}  // namespace

bool ReplaceFiles(const std::vector<FilePair>& pairs, const std::string& infoPath, Steps& steps, std::string& error)
{
    error.clear();
    if (!CheckCopyPlan(pairs, infoPath, error)) {
        error += "\r\nNo file was replaced.";
        return false;
    }
    std::mt19937_64 random(std::random_device{}());
    std::vector<JournalEntry> entries;
    for (const FilePair& pair : pairs)
        if (!InPlace(pair))
            entries.push_back(EntryFor(pair, random));
    if (entries.empty())
        return true;

    const std::string journal = JournalPath(infoPath);
    if (!steps.Next() || !WriteJournal(journal, entries, error)) {
        if (error.empty())
            error = Reason("Cannot write", journal, errno);
        error += "\r\nNo file was replaced.";
        return false;
    }
    bool ok = true;
    for (const JournalEntry& e : entries) {
        if (!steps.Next() || !Stage(e, error)) {
            if (error.empty())
                error = Reason("Cannot copy", e.source + "\" to \"" + e.destination, errno);
            ok = false;
            break;
        }
    }
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
        const JournalEntry& e = entries[i];
        if (e.hadOld && (!steps.Next() || !MoveAside(e))) {
            error = Reason("Cannot keep the old file", e.destination, errno);
            ok = false;
        } else if (!steps.Next() || ::rename(e.staged.c_str(), e.destination.c_str()) != 0) {
            error = Reason("Cannot replace", e.destination, errno);
            ok = false;
        }
    }
    if (ok && (!steps.Next() || !SyncFolders(entries))) {
        error = Reason("Cannot flush the folders of", entries.front().destination, errno);
        ok = false;
    }
    if (ok && (!steps.Next() || !MarkCommitted(journal, error))) {
        if (error.empty())
            error = Reason("Cannot write", journal, errno);
        ok = false;
    }
    if (ok)
        return true;

    const std::vector<std::string> notRestored = RollBack(entries);
    if (notRestored.empty()) {
        RemoveJournal(journal);
        error += "\r\nNo file was replaced.";
    } else {
        error += "\r\nThese files could not be put back and hold the new version:" + JoinPaths(notRestored);
    }
    return false;
}

void FinishReplacement(const std::string& infoPath, Steps& steps)
{
    Journal journal;
    std::string error;
    if (ReadJournal(JournalPath(infoPath), journal, error) && journal.committed)
        DeleteLeftovers(journal.entries, JournalPath(infoPath), steps);
}

Recovered RecoverReplacement(const std::string& infoPath, Steps& steps, std::string& error)
{
    const std::string path = JournalPath(infoPath);
    Journal journal;
    if (!ReadJournal(path, journal, error)) {
        if (!error.empty())
            RemoveJournal(path);  // not a journal of ours: nothing to act on
        return Recovered::Nothing;
    }
    if (journal.committed) {
        if (!RollForward(journal.entries, error))
            return Recovered::Failed;
        DeleteLeftovers(journal.entries, path, steps);
        return Recovered::RolledForward;
    }
    const std::vector<std::string> notRestored = RollBack(journal.entries);
    if (!notRestored.empty()) {
        error = "These files could not be put back and hold the new version:" + JoinPaths(notRestored);
        return Recovered::Failed;
    }
    RemoveJournal(path);
    return Recovered::RolledBack;
}

}  // namespace vellum::updater
