// What the updater leaves for the program it starts again, and the journal whose information file
// has gone: a failed run's reason is in the report beside the information file before the
// relaunch; a setup program's version record is put in place only after it succeeded; an
// orphaned journal is still finished or undone.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "updater/Journal.h"
#include "updater/Recovery.h"
#include "updater/Report.h"

extern char** environ;

namespace vellum::updater {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Runs the updater with `args` (no relaunch, no wait) to its end; returns its exit status.
int RunUpdater(const std::vector<std::string>& args)
{
    std::vector<std::string> all{VELLUM_UPDATER_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : all)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class UpdaterReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        info = dl.file("update.vli");
        WriteFile(app.file("data.txt"), "old");
        WriteFile(dl.file("data.txt"), "new");
        WriteFile(dl.file("update.ver"), "installed-version=2.0\n");
    }
    void WriteInfo(const std::vector<std::string>& lines)
    {
        std::string text = "2.0\r\n2026-12-15\r\n";
        for (const std::string& l : lines)
            text += l + "\r\n";
        WriteFile(info, text);
    }
    std::string Report() { return fs::exists(ReportPath(info)) ? ReadFile(ReportPath(info)) : "(none)"; }

    test::TempFolder app, dl;
    std::string info;
};

TEST_F(UpdaterReport, AFailedRunLeavesItsReasonBesideTheInformationFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* mode;
        const char* reason;  // in the report; nullptr: no report
    };
    fs::create_directories(app.file("blocked/inside"));
    WriteFile(dl.file("fail.sh"), "#!/bin/sh\nexit 3\n");
    const Case cases[] = {
        {"replaced", {dl.file("data.txt"), app.file("data.txt")}, "0", nullptr},
        {"a destination held by a folder", {dl.file("data.txt"), app.file("blocked")}, "0", "No file was replaced."},
        {"a setup program that fails", {dl.file("fail.sh")}, "1", "ended with exit code 3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ReportPath(info));
        WriteFile(dl.file("data.txt"), "new");
        WriteInfo(c.lines);
        EXPECT_EQ(RunUpdater({app.file("host"), info, c.mode, "0", "0", "+", "+"}), c.reason ? 1 : 0);
        if (!c.reason)
            EXPECT_EQ(Report(), "(none)");
        else
            EXPECT_NE(Report().find(c.reason), std::string::npos) << Report();
    }
    // The engine takes it once.
    EXPECT_TRUE(TakeReport(info).has_value());
    EXPECT_FALSE(fs::exists(ReportPath(info)));
    EXPECT_FALSE(TakeReport(info).has_value());
}

TEST_F(UpdaterReport, ASetupProgramsVersionRecordIsPutInPlaceOnlyWhenItSucceeded)
{
    for (int exitCode : {0, 2}) {
        SCOPED_TRACE(exitCode);
        fs::remove(app.file("update.ver"));
        WriteFile(dl.file("update.ver"), "installed-version=2.0\n");
        WriteFile(dl.file("setup.sh"), "#!/bin/sh\nexit " + std::to_string(exitCode) + "\n");
        WriteInfo({dl.file("setup.sh"), dl.file("update.ver"), app.file("update.ver")});
        EXPECT_EQ(RunUpdater({app.file("host"), info, "1", "0", "0", "+", "+"}), exitCode == 0 ? 0 : 1);
        EXPECT_EQ(fs::exists(app.file("update.ver")), exitCode == 0);
        if (exitCode == 0) {
            EXPECT_EQ(ReadFile(app.file("update.ver")), "installed-version=2.0\n");
        }
    }
}

// Killed half-way through a replacement, its information file then deleted: the next start
// still finishes or undoes what the journal describes, and nothing is left beside the files.
TEST_F(UpdaterReport, AJournalWhoseInformationFileHasGoneIsActedOn)
{
    for (int step : {2, 4, 7}) {
        SCOPED_TRACE(step);
        WriteFile(app.file("data.txt"), "old");
        WriteFile(dl.file("data.txt"), "new");
        WriteFile(dl.file("more.txt"), "more");
        fs::remove(app.file("more.txt"));
        WriteInfo({dl.file("data.txt"), app.file("data.txt"), dl.file("more.txt"), app.file("more.txt")});
        {
            test::ScopedEnv stop("VELLUM_UPDATER_STOP_AT", std::to_string(step).c_str());
            ASSERT_EQ(RunUpdater({app.file("host"), info, "0", "0", "0", "+", "+"}), 128 + SIGKILL);
        }
        ASSERT_TRUE(fs::exists(JournalPath(info)));
        fs::remove(info);

        EXPECT_NE(RecoverInterruptedInstall(info), "");
        const std::string data = ReadFile(app.file("data.txt"));
        EXPECT_TRUE((data == "old" && !fs::exists(app.file("more.txt"))) ||
                    (data == "new" && ReadFile(app.file("more.txt")) == "more"))
            << data;
        EXPECT_FALSE(fs::exists(JournalPath(info)));
        EXPECT_FALSE(fs::exists(info)) << "the stand-in for the information file goes again";
        for (const auto& entry : fs::directory_iterator(app.path()))
            EXPECT_EQ(entry.path().filename().string().find(".vellum-"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace vellum::updater
