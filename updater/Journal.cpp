/*
 * Writes and reads the replacement journal as line-feed-ended text: a header, the entry count,
 * five lines per entry (old/new, destination, staged, undo, source), optional folder lines, then
 * "end". WriteJournal replaces the file atomically. MarkCommitted later appends "committed" after
 * "end", and ReadJournal reports committed only when that line directly follows "end".
 * RemoveJournal syncs the folder after unlinking.
 */
#include "updater/Journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/WriteAll.h"

namespace vellum::updater {
namespace {

// Paths come from the lines of the installation information file, so none holds a line feed.
// Version 2 added the folders made for new destinations; a journal of version 1 has none.
constexpr const char* kHeader = "vellum replacement journal 2";
constexpr const char* kHeaderWithoutFolders = "vellum replacement journal 1";
constexpr const char* kFolder = "folder";
constexpr const char* kEnd = "end";
constexpr const char* kCommitted = "committed";

// Text after the last line feed is not returned, so a half-written final line is ignored.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
        lines.push_back(text.substr(pos, nl - pos));
    return lines;
}

void SyncFolderOf(const std::string& path)
{
    platform::SyncFolder(std::filesystem::path(path).parent_path().string());
}

}  // namespace

std::string JournalPath(const std::string& infoPath) { return infoPath + ".journal"; }

bool WriteJournal(const std::string& path, const std::vector<JournalEntry>& entries, std::string& error,
                  const std::vector<std::string>& createdFolders)
{
    std::string text = std::string(kHeader) + "\n" + std::to_string(entries.size()) + "\n";
    for (const JournalEntry& e : entries)
        text += std::string(e.hadOld ? "old" : "new") + "\n" + e.destination + "\n" + e.staged + "\n" + e.undo +
                "\n" + e.source + "\n";
    for (const std::string& folder : createdFolders)
        text += std::string(kFolder) + "\n" + folder + "\n";
    text += std::string(kEnd) + "\n";
    return platform::WriteFileAtomically(path, text, &error, 0600);
}

bool MarkCommitted(const std::string& path, std::string& error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const std::string record = std::string(kCommitted) + "\n";
    bool ok = fd >= 0 && platform::WriteAll(fd, record) && ::fdatasync(fd) == 0;
    if (!ok)
        error = "Cannot write \"" + path + "\": " + std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool ReadJournal(const std::string& path, Journal& journal, std::string& error)
{
    journal = {};
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return false;
    std::string text;
    if (!platform::ReadWholeFile(path, text, &error))
        return false;
    const std::vector<std::string> lines = SplitLines(text);
    std::size_t count = 0, end = 0;
    bool ok = lines.size() >= 3 && (lines[0] == kHeader || lines[0] == kHeaderWithoutFolders);
    if (ok) {
        count = std::strtoul(lines[1].c_str(), nullptr, 10);
        // The count must read back as the same digits, which rejects signs, spaces and leading
        // zeros, and it must fit the lines present: with count 2, at least 13 lines.
        ok = lines[1] == std::to_string(count) && count < lines.size() && lines.size() >= 3 + 5 * count;
    }
    if (ok) {
        end = 2 + 5 * count;
        // Folder records are accepted only under the version 2 header; in version 1 the line after
        // the entries must be "end".
        while (end + 1 < lines.size() && lines[end] == kFolder && lines[0] == kHeader) {
            journal.createdFolders.push_back(lines[end + 1]);
            end += 2;
        }
        ok = end < lines.size() && lines[end] == kEnd;
    }
    if (!ok) {
        journal = {};
        error = "\"" + path + "\" is not a journal of a replacement";
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string* f = &lines[2 + 5 * i];
        // f[0] is the old/new word; the other four follow the JournalEntry field order.
        journal.entries.push_back({f[1], f[2], f[3], f[4], f[0] == "old"});
    }
    // Anything other than "committed" right after "end" leaves the journal uncommitted.
    journal.committed = lines.size() > end + 1 && lines[end + 1] == kCommitted;
    return true;
}

void RemoveJournal(const std::string& path)
{
    // The folder is synced only when the unlink succeeded; a missing journal is left as is.
    if (::unlink(path.c_str()) == 0)
        SyncFolderOf(path);
}

}  // namespace vellum::updater
