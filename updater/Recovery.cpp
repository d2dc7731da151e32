#include "updater/Recovery.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "updater/Journal.h"

#include "updater/InstallInfo.h"
#include "updater/InstallLock.h"
#include "updater/OwnFiles.h"
#include "updater/ReplaceFiles.h"
#include "updater/Steps.h"

namespace vellum::updater {

bool RecoverLocked(const std::string& infoPath, Steps& steps, std::string& report,
                   std::chrono::milliseconds cleanUpPatience, bool* cleaningUp)
{
    std::string error;
    if (cleaningUp)
        *cleaningUp = false;
    switch (RecoverReplacement(infoPath, steps, error, cleanUpPatience)) {
    case Recovered::CleaningUp:
        if (cleaningUp)
            *cleaningUp = true;
        report.clear();
        return true;
    case Recovered::Nothing:
        report.clear();
        return true;
    case Recovered::RolledBack:
        report = "An interrupted installation was undone: every file is as it was before.";
        return true;
    case Recovered::Failed:
        report = "An interrupted installation could not be finished or undone: " + error;
        return false;
    case Recovered::RolledForward:
        break;
    }
    report = "An interrupted installation was finished: every file was replaced.";
    std::vector<std::string> lines;
    if (ReadInstallLines(infoPath, lines, error) && !HasCompleted(lines) && !AppendCompleted(infoPath, error)) {
        report += " " + error;
        return false;
    }
    return true;
}

namespace {

// A journal whose installation information file has gone (deleted by hand, by a program that did
// not wait for the updater, or by the relaunched program while the updater deletes what it kept)
// still names files beside their destinations that are half replaced, or leftovers. An updater
// still at work on it holds the journal's lock (RecoverReplacement). The replacement is finished
// or undone as any other, under the lock of an empty stand-in for the information file, which
// goes again afterwards.
std::string RecoverOrphanedJournal(const std::string& infoPath, std::chrono::milliseconds cleanUpPatience)
{
    if (::access(JournalPath(infoPath).c_str(), F_OK) != 0)
        return {};
    const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    ::close(fd);
    std::string report, error;
    if (CheckInstallationFiles(infoPath, error)) {
        InstallLock lock;
        Steps steps;
        if (lock.Acquire(infoPath, {}, error)) {
            switch (RecoverReplacement(infoPath, steps, error, cleanUpPatience)) {
            case Recovered::Nothing:
            case Recovered::CleaningUp:
                break;
            case Recovered::RolledBack:
                report = "An interrupted installation was undone: every file is as it was before.";
                break;
            case Recovered::RolledForward:
                report = "An interrupted installation was finished: every file was replaced.";
                break;
            case Recovered::Failed:
                report = "An interrupted installation could not be finished or undone: " + error;
                break;
            }
        }
    }
    ::unlink(infoPath.c_str());
    return report;
}

}  // namespace

std::string RecoverInterruptedInstall(const std::string& infoPath, std::chrono::milliseconds cleanUpPatience)
{
    std::string error, report;
    if (::access(infoPath.c_str(), F_OK) != 0 && errno == ENOENT)
        return RecoverOrphanedJournal(infoPath, cleanUpPatience);
    if (!CheckInstallationFiles(infoPath, error))
        return {};  // not ours to act on: another user may have written it
    InstallLock lock;
    if (!lock.Acquire(infoPath, std::chrono::seconds(5), error))
        return {};  // nothing handed over, or an updater at work that finishes on its own
    Steps steps;
    RecoverLocked(infoPath, steps, report, cleanUpPatience);
    return report;
}

bool AwaitCleanUp(const std::string& infoPath, std::chrono::milliseconds patience)
{
    if (::access(JournalPath(infoPath).c_str(), F_OK) != 0)
        return true;
    RecoverInterruptedInstall(infoPath, patience);
    InstallLock journalLock;
    std::string error;
    return journalLock.Acquire(JournalPath(infoPath), {}, error) || !journalLock.Busy();
}

}  // namespace vellum::updater
