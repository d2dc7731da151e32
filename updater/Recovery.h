#pragma once
// For the updated program at its next start, before it reads the installation information file
// back: an updater that was killed (or a machine that went down) half-way through a replacement
// left a journal beside that file; this finishes or undoes that replacement so that every file
// is new, and "Completed" is in the file, or every file is old.
#include <chrono>
#include <string>

#include "updater/Steps.h"

namespace vellum::updater {

// When an updater still installs `infoPath`, waits up to five seconds for it and then leaves the
// file to it. An updater that has committed and relaunched the program lets go of that file; it
// may still be deleting what it kept (the old files, the downloads), and that is waited for only
// up to `cleanUpPatience` (the program it started reads its installation back at once: every file
// is new by then). Returns a line that says what was done, or empty text when there was nothing
// to do. Nothing is done when the information file, its journal or their folder could have been
// written by another user (CheckInstallationFiles).
std::string RecoverInterruptedInstall(const std::string& infoPath,
                                      std::chrono::milliseconds cleanUpPatience = {});

// Before another update's downloads are written where an earlier installation's were: waits up to
// `patience` for an updater still deleting that installation's downloads, and finishes a clean-up
// that was interrupted. False when one is still at work (its deletions could take the new files).
// A journal that cannot be finished or undone now stays for the next start, as ever: it keeps its
// downloads and deletes none.
bool AwaitCleanUp(const std::string& infoPath, std::chrono::milliseconds patience);

// The same for the updater, which holds the lock already. Appends "Completed" when the
// replacement was finished and the file does not say so yet. False, with `report`, on failure.
// An updater still cleaning up after `cleanUpPatience` sets `cleaningUp` (when given); nothing is
// done then, and the result is true.
bool RecoverLocked(const std::string& infoPath, Steps& steps, std::string& report,
                   std::chrono::milliseconds cleanUpPatience = {}, bool* cleaningUp = nullptr);

}  // namespace vellum::updater
