#include "updater/Recovery.h"

#include <vector>

#include "updater/InstallInfo.h"
#include "updater/InstallLock.h"
#include "updater/OwnFiles.h"
#include "updater/ReplaceFiles.h"
#include "updater/Steps.h"

namespace vellum::updater {

bool RecoverLocked(const std::string& infoPath, Steps& steps, std::string& report)
{
    std::string error;
    switch (RecoverReplacement(infoPath, steps, error)) {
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

std::string RecoverInterruptedInstall(const std::string& infoPath)
{
    std::string error, report;
    if (!CheckInstallationFiles(infoPath, error))
        return {};  // not ours to act on: another user may have written it
    InstallLock lock;
    if (!lock.Acquire(infoPath, std::chrono::seconds(5), error))
        return {};  // nothing handed over, or an updater at work that finishes on its own
    Steps steps;
    RecoverLocked(infoPath, steps, report);
    return report;
}

}  // namespace vellum::updater
