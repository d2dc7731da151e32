#pragma once
// Copy mode: every downloaded file replaces its destination, all or nothing, also across a crash.
//
// The order of a replacement, each line one step (see Steps.h):
//   1. the journal is written and flushed, before any file beside a destination exists;
//   2. each download is staged beside its destination: hard-linked when both are on one file
//      system, else copied and flushed (missing folders are created, and listed in the journal
//      in step 1; the staged file takes the owner where allowed, the group where allowed and
//      the permission bits of the file it replaces, or the download's for a new file);
//   3. for each destination, the old file gets a second name beside it (the undo copy), then the
//      staged file is renamed over the destination: a destination is always old or new;
//   4. the destination folders are flushed, and the journal records "committed".
// Every destination folder is reached by walking it from "/" without following a link that
// another user could have put there, and held open for the whole replacement: no write goes
// through a folder renamed or swapped for a link half-way.
// A failure before the commit puts every old file back, deletes every new destination, staged
// file and folder made for them, and keeps the downloads. After the commit the installation
// counts as done; the undo copies, the downloads and the journal are deleted later
// (FinishReplacement), after the relaunch, by whoever holds the journal's lock.
// A replacement that was interrupted is rolled forward at the next start when the journal says
// committed, and rolled back otherwise (RecoverReplacement).
#include <chrono>
#include <string>
#include <vector>

#include "updater/InstallLock.h"
#include "updater/Plan.h"
#include "updater/Steps.h"

namespace vellum::updater {

// Checks the plan (CheckCopyPlan), then replaces as above, with the journal beside `infoPath`.
// False, with the reason and what became of the files in `error`, when it did not commit.
bool ReplaceFiles(const std::vector<FilePair>& pairs, const std::string& infoPath, Steps& steps, std::string& error);

// Takes the lock of the journal beside `infoPath` when it says committed. With it held, the caller
// may let go of the installation's lock and still delete the leftovers (FinishReplacement): no
// one else acts on that journal meanwhile. False when there is no committed journal to lock.
bool LockCommittedJournal(const std::string& infoPath, InstallLock& journalLock);

// Deletes what a committed replacement kept: the undo copies, the downloads, the journal.
void FinishReplacement(const std::string& infoPath, Steps& steps);

enum class Recovered { Nothing, RolledBack, RolledForward, Failed, CleaningUp };

// Finishes (committed: the new files are put in place and the leftovers deleted) or undoes a
// replacement that the journal beside `infoPath` shows unfinished. Failed, with the reason in
// `error`, when some file could not be put back; the journal then stays for another try.
// CleaningUp when another process still holds the journal's lock after `cleanUpPatience`: an
// updater that committed and is deleting what it kept; every file is new then, and nothing is done.
// The caller holds the InstallLock; the completion marker is the caller's.
Recovered RecoverReplacement(const std::string& infoPath, Steps& steps, std::string& error,
                             std::chrono::milliseconds cleanUpPatience = {});

}  // namespace vellum::updater
