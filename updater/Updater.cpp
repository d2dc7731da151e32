#include "updater/Updater.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Prompter.h"
#include "updater/InstallInfo.h"
#include "updater/InstallLock.h"
#include "updater/OwnFiles.h"
#include "updater/Recovery.h"
#include "updater/ReplaceFiles.h"
#include "updater/Report.h"
#include "updater/Steps.h"

namespace vellum::updater {
namespace {

// How long an updater waits for another one that is still deleting what it kept after its
// relaunch (a matter of moments, as a rule).
constexpr std::chrono::seconds kCleanUpPatience{10};

void ReportError(platform::Prompter& prompter, const std::string& text)
{
    prompter.Message(platform::MsgKind::Error, "Error", text, platform::MsgButtons::Ok);
}

// A program and its parameter text, split by the command-line rules.
std::vector<std::string> CommandOf(const std::string& program, const std::string& params)
{
    std::vector<std::string> argv{program};
    for (std::string& a : platform::SplitCommandLine(params))
        argv.push_back(std::move(a));
    return argv;
}

// A downloaded setup program may have lost its execute bits on the way.
void MakeExecutable(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) == 0)
        ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR | ((st.st_mode & 044) >> 2));
}

bool RunSetup(const std::vector<std::string>& lines, const std::string& params, std::string& error)
{
    std::string setup = lines.empty() ? std::string() : platform::ToNativeSeparators(lines[0]);
    MakeExecutable(setup);
    std::optional<int> code = platform::RunAndWait(CommandOf(setup, params), &error);
    if (code && *code != 0)
        error = "The setup program \"" + setup + "\" ended with exit code " + std::to_string(*code) + ".";
    return code == 0;  // a program that cannot start counts as exit code 1
}

// Refuses a setup program that is not one of the downloads; one that is missing fails to start.
bool RunSetupDownload(const std::string& infoPath, const std::vector<std::string>& lines, const std::string& params,
                      std::string& error)
{
    std::string setup = lines.empty() ? std::string() : platform::ToNativeSeparators(lines[0]);
    std::error_code ec;
    if (std::filesystem::exists(setup, ec) && !LiesInside(setup, DownloadFolder(infoPath))) {
        error = "\"" + setup + "\" is not a download in \"" + DownloadFolder(infoPath) + "\"";
        return false;
    }
    if (std::filesystem::exists(setup, ec) && !(error = WhyNotOurs(setup)).empty()) {
        error += ": it is not run";
        return false;
    }
    return RunSetup(lines, params, error);
}

bool MarkCompleted(const std::string& infoPath, Steps& steps, std::string& error)
{
    if (steps.Next())
        return AppendCompleted(infoPath, error);
    error = "Cannot write \"" + infoPath + "\": " + std::strerror(errno);
    return false;
}

bool Relaunch(const Arguments& args, Steps& steps, std::string& error)
{
    if (steps.Next())
        return platform::StartDetached(CommandOf(args.appPath, args.relaunchParams), &error);
    error = "Cannot start \"" + args.appPath + "\": " + std::strerror(errno);
    return false;
}

// The install step, the marker and the relaunch, holding the installation's lock. Returns the
// exit code; `problem` gets what the user must be told.
int Install(const Arguments& args, std::string& problem)
{
    std::string error;
    if (!CheckInstallationFiles(args.infoPath, error)) {
        problem = error + "\r\nThe update was not installed.";
        return 1;
    }
    InstallLock lock;
    if (!lock.Acquire(args.infoPath, {}, error)) {
        problem = error + "\r\nThe update was not installed.";
        return 1;
    }
    Steps steps = Steps::FromEnvironment();
    bool cleaningUp = false;
    if (!RecoverLocked(args.infoPath, steps, error, kCleanUpPatience, &cleaningUp)) {
        problem = error;
        return 1;
    }
    if (cleaningUp) {
        problem = "Another updater is still deleting what it kept of \"" + args.infoPath +
                  "\".\r\nThe update was not installed.";
        return 1;
    }
    std::vector<std::string> lines;
    if (!ReadInstallLines(args.infoPath, lines, error)) {
        problem = error;
        return 1;
    }
    if (HasCompleted(lines))
        return 0;  // installed already, and its program started again: nothing more to do

    bool done;
    if (args.setupMode) {
        done = RunSetupDownload(args.infoPath, lines, args.setupParams, problem);
        // The lines after the setup program's are pairs like those of copy mode (the version
        // record of the product's folder): put in place once the setup program has succeeded.
        if (done && lines.size() > 1) {
            const std::vector<std::string> rest(lines.begin() + 1, lines.end());
            done = ReplaceFiles(PairsFromLines(rest), args.infoPath, steps, problem);
            if (!done)
                problem = "The setup program succeeded, but: " + problem;
        }
    } else {
        done = ReplaceFiles(PairsFromLines(lines), args.infoPath, steps, problem);
    }
    if (done && !MarkCompleted(args.infoPath, steps, error)) {
        problem = error;
        if (!args.setupMode)
            problem += "\r\nEvery file was replaced, but the installation is not marked as completed.";
        done = false;
    }
    // Told before the relaunch: the program started again reads it at its start.
    if (!problem.empty())
        WriteReport(args.infoPath, problem);
    // What a committed replacement kept is deleted after the relaunch, under the journal's lock
    // alone: the program started again reads its installation back without waiting for that.
    InstallLock journalLock;
    if (LockCommittedJournal(args.infoPath, journalLock))
        lock.Release();
    if (args.relaunch && !Relaunch(args, steps, error))
        problem += (problem.empty() ? "" : "\r\n") + error;
    FinishReplacement(args.infoPath, steps);
    return done ? 0 : 1;
}

}  // namespace

std::string AboutText()
{
    return "Self-updating application for Vellum.\r\n"
           "Copyright (c) Tamsquill. All rights reserved.\r\n"
           "www.tamsquill.example";
}

int Run(const Arguments& args, platform::Prompter& prompter, const WaitLimits& limits)
{
    std::string error;
    if (args.wait && !WaitUntilWritable(args.appPath, limits, error)) {
        WriteReport(args.infoPath, error + "\r\nThe update was not installed.");
        ReportError(prompter, error + "\r\nThe update was not installed.");
        return 1;
    }
    // Problems are shown at the very end: a message box never holds back the relaunch, nor the
    // lock that the relaunched program waits for.
    std::string problem;
    int code = Install(args, problem);
    if (!problem.empty()) {
        if (code != 0)
            WriteReport(args.infoPath, problem);
        ReportError(prompter, problem);
    }
    return code;
}

}  // namespace vellum::updater
