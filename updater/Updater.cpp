#include "updater/Updater.h"

#include <sys/stat.h>

#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Prompter.h"
#include "updater/InstallInfo.h"
#include "updater/ReplaceFiles.h"

namespace vellum::updater {
namespace {

void ReportError(const std::string& text)
{
    platform::CurrentPrompter().Message(platform::MsgKind::Error, "Error", text, platform::MsgButtons::Ok);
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
    return code == 0;  // a program that cannot start counts as exit code 1
}

}  // namespace

std::string AboutText()
{
    return "Self-updating application for Vellum.\r\n"
           "Copyright (c) Tamsquill. All rights reserved.\r\n"
           "www.tamsquill.example";
}

int Run(const Arguments& args, const WaitLimits& limits)
{
    std::string error;
    if (args.wait && !WaitUntilWritable(args.appPath, limits, error)) {
        ReportError(error + "\r\nThe update was not installed.");
        return 1;
    }

    std::vector<std::string> lines;
    if (!ReadInstallLines(args.infoPath, lines, error)) {
        ReportError(error);
        return 1;
    }

    // Problems are shown after the relaunch, so that a message box never holds the program back.
    bool done;
    std::string problem;
    if (args.setupMode) {
        done = RunSetup(lines, args.setupParams, problem);
    } else {
        done = ReplaceFiles(PairsFromLines(lines), error);
        if (!done)
            problem = error + "\r\nNo file was replaced.";
    }
    if (done && !AppendCompleted(args.infoPath, error)) {
        problem = error;
        done = false;
    }

    if (args.relaunch && !platform::StartDetached(CommandOf(args.appPath, args.relaunchParams), &error))
        problem += (problem.empty() ? "" : "\r\n") + error;
    if (!problem.empty())
        ReportError(problem);
    return done ? 0 : 1;
}

}  // namespace vellum::updater
