#pragma once
// For the updated program at its next start, before it reads the installation information file
// back: an updater that was killed (or a machine that went down) half-way through a replacement
// left a journal beside that file; this finishes or undoes that replacement so that every file
// is new, and "Completed" is in the file, or every file is old.
#include <string>

#include "updater/Steps.h"

namespace vellum::updater {

// When an updater still works on `infoPath`, waits up to five seconds for it (it is cleaning up
// after the relaunch, as a rule) and then leaves the file to it. Returns a line that says what
// was done, or empty text when there was nothing to do. Nothing is done when the information
// file, its journal or their folder could have been written by another user
// (CheckInstallationFiles).
std::string RecoverInterruptedInstall(const std::string& infoPath);

// The same for the updater, which holds the lock already. Appends "Completed" when the
// replacement was finished and the file does not say so yet. False, with `report`, on failure.
bool RecoverLocked(const std::string& infoPath, Steps& steps, std::string& report);

}  // namespace vellum::updater
