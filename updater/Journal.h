#pragma once
// The journal of a replacement: a small file beside the installation information file that
// says, before the first destination is touched, which files are being replaced and under which
// names the new and the old content wait; and, once every new file is in place, that the
// replacement is committed. With it an interrupted replacement is finished (committed) or
// undone (not committed) at the next start.
#include <string>
#include <vector>

namespace vellum::updater {

struct JournalEntry {
    std::string destination;
    std::string staged;  // the new content beside the destination, renamed into place
    std::string undo;    // the old content beside the destination, kept until the end
    std::string source;  // the download, deleted at the end
    bool hadOld = false;  // whether the destination existed when the journal was written
};

struct Journal {
    std::vector<JournalEntry> entries;
    std::vector<std::string> createdFolders;  // made for new destinations, outermost first
    bool committed = false;
};

// "<info>.journal".
std::string JournalPath(const std::string& infoPath);

// Writes the journal whole, replacing any old one; flushed to disk with its folder entry.
// `createdFolders` are the folders the replacement is about to make: a roll-back removes them.
bool WriteJournal(const std::string& path, const std::vector<JournalEntry>& entries, std::string& error,
                  const std::vector<std::string>& createdFolders = {});

// Appends the committed record and flushes it to disk.
bool MarkCommitted(const std::string& path, std::string& error);

// False when there is no journal. A journal that does not read as one is reported in `error`.
bool ReadJournal(const std::string& path, Journal& journal, std::string& error);

// Deletes the journal, durably: a journal that came back after a crash would repeat its
// clean-up on the downloads of a later update.
void RemoveJournal(const std::string& path);

}  // namespace vellum::updater
