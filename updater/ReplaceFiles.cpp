#include "updater/ReplaceFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/SafePath.h"
#include "platform/WriteAll.h"
#include "updater/Journal.h"

namespace vellum::updater {
namespace {

std::string Reason(const char* what, const std::string& path, int err)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

std::string FolderOf(const std::string& path) { return platform::SplitPath(path).folder; }
std::string NameOf(const std::string& path) { return platform::SplitPath(path).name; }

// The folders of the destinations (and of the downloads), each opened once by walking it from
// "/" without following a link that another user could have put there (platform::OpenFolder),
// and held open: every staged, undo and destination name is then reached relative to its folder,
// so that a folder renamed or swapped for a link half-way cannot carry a write somewhere else.
class HeldFolders {
public:
    // The folder of `path`, or -1 with the reason in `error`. With `create`, missing folders are
    // made and appended to `created`.
    int Of(const std::string& path, bool create, std::string& error, std::vector<std::string>* created = nullptr)
    {
        const std::string folder = FolderOf(path);
        auto found = open_.find(folder);
        if (found != open_.end())
            return found->second.get();
        platform::FileHandle handle = platform::OpenFolder(folder, create, created, error);
        if (!handle.valid())
            return -1;
        return open_.emplace(folder, std::move(handle)).first->second.get();
    }

    // Flushes every folder held.
    bool Sync() const
    {
        bool ok = true;
        for (const auto& [folder, handle] : open_)
            ok = ::fsync(handle.get()) == 0 && ok;
        return ok;
    }

private:
    std::map<std::string, platform::FileHandle> open_;
};

bool ExistsIn(int folder, const std::string& name)
{
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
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

// A source and destination that are one file already (`destination` is what lstat gave for it):
// nothing to do for that pair. Neither is a link (CheckCopyPlan).
bool InPlace(const FilePair& pair, const struct stat& destination)
{
    struct stat src {};
    return ::lstat(pair.source.c_str(), &src) == 0 && src.st_dev == destination.st_dev &&
           src.st_ino == destination.st_ino;
}

// Hidden names beside the destination for its new and its old content. The random part keeps
// them apart from any file already there and from a replacement that ran before.
JournalEntry EntryFor(const FilePair& pair, bool hadOld, std::mt19937_64& random)
{
    const std::string folder = FolderOf(pair.destination);
    std::string name = pair.destination.substr(folder.size());
    name = "." + name.substr(0, 200) + ".vellum-" + std::to_string(random() % 1000000000000ULL);
    return {pair.destination, folder + name + ".new", folder + name + ".old", pair.source, hadOld};
}

// The download of `entry`, opened without following a link; refused unless it is a plain file
// of the running user that no one else may write.
platform::FileHandle OpenSource(const JournalEntry& entry, struct stat& st, int& folder, HeldFolders& sources,
                                std::string& error)
{
    folder = sources.Of(entry.source, false, error);
    if (folder < 0)
        return {};
    platform::FileHandle in(::openat(folder, NameOf(entry.source).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid() || ::fstat(in.get(), &st) != 0) {
        error = Reason("Cannot open", entry.source, errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        error = Reason("Cannot copy", entry.source, EISDIR);
        return {};
    }
    const std::string why = platform::WhyOthersCanWrite(st);
    if (st.st_uid != ::geteuid() || !why.empty()) {
        error = "\"" + entry.source + "\" " + (why.empty() ? "belongs to user " + std::to_string(st.st_uid) : why) +
                ": it is not installed";
        return {};
    }
    return in;
}

// Copies the open download into its new staged file and flushes it; the staged file, open.
platform::FileHandle CopyToStaged(const JournalEntry& entry, int in, int folder, std::string& error)
{
    platform::FileHandle out(
        ::openat(folder, NameOf(entry.staged).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) {
        error = Reason("Cannot create a file in", FolderOf(entry.staged), errno);
        return {};
    }
    if (!CopyBytes(in, out.get()) || ::fsync(out.get()) != 0) {
        error = Reason("Cannot copy", entry.source + "\" to \"" + entry.destination, errno);
        return {};
    }
    return out;
}

// The staged file takes the owner, group and permission bits of the file it replaces (the
// owner only where this process may give files away, as root may; else the group where it can),
// or keeps the download's for a new file. The owner comes first: a change of owner clears the
// set-user-ID bit.
bool TakeOwnerAndMode(const JournalEntry& entry, int staged, bool linked, const struct stat& src,
                      const struct stat* old, std::string& error)
{
    const bool chown = old && (old->st_uid != src.st_uid || old->st_gid != src.st_gid);
    if (chown && ::fchown(staged, old->st_uid, old->st_gid) != 0)
        (void)::fchown(staged, static_cast<uid_t>(-1), old->st_gid);  // not allowed: the new file stays ours
    const mode_t mode = (old ? old->st_mode : src.st_mode) & 07777;
    // A linked download untouched by fchown still has the bits it was opened with.
    struct stat now = src;
    if (((linked && !chown) || ::fstat(staged, &now) == 0) && (now.st_mode & 07777) == mode)
        return true;
    if (::fchmod(staged, mode) == 0)
        return true;
    error = Reason("Cannot set the permissions of", entry.staged, errno);
    return false;
}

// Puts the new content beside the destination. A hard link costs nothing and needs no flush
// (the download was flushed when it was written); a copy is the fallback across file systems.
bool Stage(const JournalEntry& entry, HeldFolders& folders, HeldFolders& sources, std::string& error)
{
    struct stat src {}, dst {};
    int srcFolder = -1;
    platform::FileHandle in = OpenSource(entry, src, srcFolder, sources, error);
    if (!in.valid())
        return false;
    const int folder = folders.Of(entry.destination, true, error);
    if (folder < 0)
        return false;
    const std::string name = NameOf(entry.destination);
    const bool replacing = ::fstatat(folder, name.c_str(), &dst, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && !S_ISREG(dst.st_mode)) {
        error = Reason("Cannot copy", entry.destination, S_ISDIR(dst.st_mode) ? EISDIR : ELOOP);
        return false;
    }
    // A hard link is the download's own file: what is set on the open download holds for it.
    platform::FileHandle copy;
    int staged = in.get();
    if (::linkat(srcFolder, NameOf(entry.source).c_str(), folder, NameOf(entry.staged).c_str(), 0) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == EEXIST) {
            error = Reason("Cannot create a file in", FolderOf(entry.staged), errno);
            return false;
        }
        copy = CopyToStaged(entry, in.get(), folder, error);
        if (!copy.valid())
            return false;
        staged = copy.get();
    }
    return TakeOwnerAndMode(entry, staged, !copy.valid(), src, replacing ? &dst : nullptr, error);
}

// Gives the old file its undo name while the destination keeps it. Where the file system has no
// hard links, the old file is renamed aside instead: the destination is missing for a moment,
// which the journal covers.
bool MoveAside(const JournalEntry& entry, int folder)
{
    const std::string name = NameOf(entry.destination), undo = NameOf(entry.undo);
    if (::linkat(folder, name.c_str(), folder, undo.c_str(), 0) == 0)
        return true;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    return ::renameat(folder, name.c_str(), folder, undo.c_str()) == 0;
}

bool PutInPlace(const JournalEntry& entry, int folder)
{
    return ::renameat(folder, NameOf(entry.staged).c_str(), folder, NameOf(entry.destination).c_str()) == 0;
}

// Removes the folders a replacement made for new destinations, innermost first; a folder that
// holds something else by now stays.
void RemoveCreatedFolders(const std::vector<std::string>& created)
{
    for (auto f = created.rbegin(); f != created.rend(); ++f) {
        const std::string bare = f->substr(0, f->size() - 1);
        std::string ignored;
        platform::FileHandle parent = platform::OpenFolder(FolderOf(bare), false, nullptr, ignored);
        if (parent.valid())
            ::unlinkat(parent.get(), NameOf(bare).c_str(), AT_REMOVEDIR);
    }
}

// Puts every old file back, removes every new one and the folders made for them; returns the
// destinations it could not put back.
std::vector<std::string> RollBack(const std::vector<JournalEntry>& entries, const std::vector<std::string>& created,
                                  HeldFolders& folders)
{
    std::vector<std::string> notRestored;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        std::string error;
        const int folder = folders.Of(e->destination, false, error);
        if (folder < 0) {
            // A folder that is not there holds nothing of this replacement; one that cannot be
            // walked (a link put in its way) is not written through.
            std::vector<std::string> missing;
            if (!platform::MissingFolders(FolderOf(e->destination), missing, error) || missing.empty())
                notRestored.push_back(e->destination);
            continue;
        }
        const std::string name = NameOf(e->destination), undo = NameOf(e->undo), staged = NameOf(e->staged);
        bool ok = true;
        if (ExistsIn(folder, undo)) {
            // When the undo name and the destination are still one file, rename does nothing and
            // the undo name is simply dropped.
            ok = ::renameat(folder, undo.c_str(), folder, name.c_str()) == 0;
            ::unlinkat(folder, undo.c_str(), 0);
        } else if (!e->hadOld && !ExistsIn(folder, staged) && ExistsIn(folder, name)) {
            ok = ::unlinkat(folder, name.c_str(), 0) == 0;  // the new file had already been put in place
        }
        if (!ok)
            notRestored.push_back(e->destination);
        ::unlinkat(folder, staged.c_str(), 0);
    }
    if (notRestored.empty())
        RemoveCreatedFolders(created);
    return notRestored;
}

// The folders that staging will make for new destinations, outermost first, each once. False
// when a destination's folder cannot be walked.
bool FoldersToMake(const std::vector<JournalEntry>& entries, std::vector<std::string>& created, std::string& error)
{
    std::set<std::string> walked, listed;  // each folder walked once, each missing one listed once
    for (const JournalEntry& e : entries) {
        std::vector<std::string> missing;
        if (!walked.insert(FolderOf(e.destination)).second)
            continue;
        if (!platform::MissingFolders(FolderOf(e.destination), missing, error))
            return false;
        for (const std::string& folder : missing)
            if (listed.insert(folder).second)
                created.push_back(folder);
    }
    return true;
}

bool RollForward(const std::vector<JournalEntry>& entries, HeldFolders& folders, std::string& error)
{
    for (const JournalEntry& e : entries) {
        const int folder = folders.Of(e.destination, false, error);
        if (folder < 0)
            return false;
        if (ExistsIn(folder, NameOf(e.staged)) && !PutInPlace(e, folder)) {
            error = Reason("Cannot replace", e.destination, errno);
            return false;
        }
    }
    folders.Sync();
    return true;
}

void DeleteLeftovers(const std::vector<JournalEntry>& entries, const std::string& journal, Steps& steps)
{
    HeldFolders folders;
    for (const JournalEntry& e : entries) {
        std::string ignored;
        const int folder = folders.Of(e.destination, false, ignored);
        if (steps.Next() && folder >= 0)
            ::unlinkat(folder, NameOf(e.undo).c_str(), 0);
    }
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
    entries.reserve(pairs.size());
    for (const FilePair& pair : pairs) {
        struct stat destination {};
        const bool hadOld = ::lstat(pair.destination.c_str(), &destination) == 0;
        if (!hadOld || !InPlace(pair, destination))
            entries.push_back(EntryFor(pair, hadOld, random));
    }
    if (entries.empty())
        return true;
    std::vector<std::string> created;
    if (!FoldersToMake(entries, created, error)) {
        error += "\r\nNo file was replaced.";
        return false;
    }

    const std::string journal = JournalPath(infoPath);
    HeldFolders folders, sources;
    if (!steps.Next() || !WriteJournal(journal, entries, error, created)) {
        if (error.empty())
            error = Reason("Cannot write", journal, errno);
        error += "\r\nNo file was replaced.";
        return false;
    }
    bool ok = true;
    for (const JournalEntry& e : entries) {
        if (!steps.Next() || !Stage(e, folders, sources, error)) {
            if (error.empty())
                error = Reason("Cannot copy", e.source + "\" to \"" + e.destination, errno);
            ok = false;
            break;
        }
    }
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
        const JournalEntry& e = entries[i];
        const int folder = folders.Of(e.destination, false, error);  // held since it was staged
        if (e.hadOld && (!steps.Next() || !MoveAside(e, folder))) {
            error = Reason("Cannot keep the old file", e.destination, errno);
            ok = false;
        } else if (!steps.Next() || !PutInPlace(e, folder)) {
            error = Reason("Cannot replace", e.destination, errno);
            ok = false;
        }
    }
    if (ok && (!steps.Next() || !folders.Sync())) {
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

    const std::vector<std::string> notRestored = RollBack(entries, created, folders);
    if (notRestored.empty()) {
        RemoveJournal(journal);
        error += "\r\nNo file was replaced.";
    } else {
        error += "\r\nThese files could not be put back and hold the new version:" + JoinPaths(notRestored);
    }
    return false;
}

bool LockCommittedJournal(const std::string& infoPath, InstallLock& journalLock)
{
    Journal journal;
    std::string error;
    return ReadJournal(JournalPath(infoPath), journal, error) && journal.committed &&
           journalLock.Acquire(JournalPath(infoPath), {}, error) && journalLock.StillAt(JournalPath(infoPath));
}

void FinishReplacement(const std::string& infoPath, Steps& steps)
{
    Journal journal;
    std::string error;
    if (ReadJournal(JournalPath(infoPath), journal, error) && journal.committed)
        DeleteLeftovers(journal.entries, JournalPath(infoPath), steps);
}

Recovered RecoverReplacement(const std::string& infoPath, Steps& steps, std::string& error,
                             std::chrono::milliseconds cleanUpPatience)
{
    const std::string path = JournalPath(infoPath);
    // The journal's lock first: an updater that committed holds it while it deletes what it kept.
    // A journal deleted while this waited is done with; one that cannot be opened is judged below.
    InstallLock journalLock;
    std::string lockError;
    if (!journalLock.Acquire(path, cleanUpPatience, lockError) && journalLock.Busy())
        return Recovered::CleaningUp;
    if (journalLock.Held() && !journalLock.StillAt(path) && ::access(path.c_str(), F_OK) != 0)
        return Recovered::Nothing;
    Journal journal;
    if (!ReadJournal(path, journal, error)) {
        if (!error.empty())
            RemoveJournal(path);  // not a journal of ours: nothing to act on
        return Recovered::Nothing;
    }
    HeldFolders folders;
    if (journal.committed) {
        if (!RollForward(journal.entries, folders, error))
            return Recovered::Failed;
        DeleteLeftovers(journal.entries, path, steps);
        return Recovered::RolledForward;
    }
    const std::vector<std::string> notRestored = RollBack(journal.entries, journal.createdFolders, folders);
    if (!notRestored.empty()) {
        error = "These files could not be put back and hold the new version:" + JoinPaths(notRestored);
        return Recovered::Failed;
    }
    RemoveJournal(path);
    return Recovered::RolledBack;
}

}  // namespace vellum::updater
