// The updater as a program: real processes, a real host that is replaced and started again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"

extern char** environ;

namespace vellum::updater {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::WriteFile;

namespace {

// Starts a program with its standard error going to `errFile`; returns its process id.
pid_t Spawn(const std::vector<std::string>& args, const std::string& errFile)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitExit(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Running(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Polls up to five seconds until `file` has at least `count` lines; returns its lines.
std::vector<std::string> AwaitLines(const std::string& file, std::size_t count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
        lines.clear();
        if (fs::exists(file)) {
            std::string text = ReadFile(file);
            for (std::size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
                lines.push_back(text.substr(pos, nl - pos));
        }
        if (lines.size() >= count)
            break;
        std::this_thread::sleep_for(10ms);
    }
    return lines;
}

// An installed program (the test host) with its data file, a download folder, and the
// installation information file in the private temporary folder.
class Installation : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = app.file("host");
        fs::copy_file(VELLUM_TEST_HOST, host);
        WriteFile(app.file("data.txt"), "old");
        info = dl.file("update.vli");
        errFile = dl.file("stderr.txt");
    }

    void WriteInfo(const std::vector<std::string>& lines)
    {
        std::string text = "2.0\r\n2026-12-15\r\n";
        for (const std::string& l : lines)
            text += l + "\r\n";
        WriteFile(info, text);
    }

    // Runs the updater to its end; returns its exit code.
    int RunUpdater(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{VELLUM_UPDATER_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        return WaitExit(Spawn(argv, errFile));
    }

    bool Completed() { return ReadFile(info).ends_with("\r\nCompleted\r\n"); }
    std::string Proof() { return app.file("proof.txt"); }
    // Gives a relaunch that should not happen the time to show itself.
    bool NotRelaunched()
    {
        std::this_thread::sleep_for(300ms);
        return !fs::exists(Proof());
    }

    test::TempFolder app, dl;
    std::string host, info, errFile;
};

}  // namespace

TEST_F(Installation, WithoutArgumentsItOnlyIntroducesItself)
{
    EXPECT_EQ(RunUpdater({}), 0);
    std::string err = ReadFile(errFile);
    EXPECT_TRUE(err.starts_with("Updater v1.01: Self-updating application for Vellum.\r\n")) << err;
}

TEST_F(Installation, WaitsForTheHostThenReplacesAndRelaunches)
{
    WriteFile(dl.file("data.txt"), "new");
    WriteFile(dl.file("extra.bin"), "extra");
    WriteInfo({dl.file("data.txt"), app.file("data.txt"), dl.file("extra.bin"), app.file("sub/extra.bin")});

    pid_t running = Spawn({host, "--stay", "700"}, dl.file("host-err.txt"));
    ASSERT_EQ(AwaitLines(Proof(), 1).size(), 1u);
    pid_t updater = Spawn({VELLUM_UPDATER_EXE, host, info, "0", "1", "1", "+--after \"two words\"", "+"}, errFile);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Running(updater)) << "the updater waits while the host runs";
    EXPECT_EQ(ReadFile(app.file("data.txt")), "old");

    EXPECT_EQ(WaitExit(running), 0);
    EXPECT_EQ(WaitExit(updater), 0) << ReadFile(errFile);
    std::vector<std::string> proof = AwaitLines(Proof(), 3);
    ASSERT_EQ(proof.size(), 3u);
    EXPECT_EQ(proof[1], "exit saw: old") << "nothing was replaced before the host had exited";
    EXPECT_EQ(proof[2], "--after|two words") << "relaunched with the parameters, split by the rules";
    EXPECT_EQ(ReadFile(app.file("data.txt")), "new");
    EXPECT_EQ(ReadFile(app.file("sub/extra.bin")), "extra");
    EXPECT_FALSE(fs::exists(dl.file("data.txt")) || fs::exists(dl.file("extra.bin")));
    EXPECT_TRUE(Completed());
}

TEST_F(Installation, CopyModeEdges)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // after the two version lines
        const char* relaunchParams;
        const char* relaunchedWith;
    } cases[] = {
        {"version lines only", {}, "+", ""},
        {"one pair", {dl.file("data.txt"), app.file("data.txt")}, "+/silent", "/silent"},
        {"trailing blank line", {dl.file("data.txt"), app.file("data.txt"), ""}, "+", ""},
    };
    for (const Case& c : cases) {
        WriteFile(dl.file("data.txt"), "new");
        WriteFile(app.file("data.txt"), "old");
        fs::remove(Proof());
        WriteInfo(c.lines);
        EXPECT_EQ(RunUpdater({host, info, "0", "1", "0", c.relaunchParams, "+"}), 0) << c.what;
        EXPECT_TRUE(Completed()) << c.what;
        EXPECT_EQ(ReadFile(app.file("data.txt")), c.lines.empty() ? "old" : "new") << c.what;
        std::vector<std::string> proof = AwaitLines(Proof(), 1);
        ASSERT_EQ(proof.size(), 1u) << c.what;
        EXPECT_EQ(proof[0], c.relaunchedWith) << c.what;
    }
}

TEST_F(Installation, AFailedCopyChangesNothingButStillRelaunches)
{
    WriteFile(app.file("plain"), "a file");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"missing source", {dl.file("data.txt"), app.file("data.txt"), dl.file("missing"), app.file("m")}},
        {"odd line count", {dl.file("data.txt"), app.file("data.txt"), dl.file("data.txt")}},
        {"folder not creatable", {dl.file("data.txt"), app.file("data.txt"), dl.file("data.txt"), app.file("plain/x")}},
    };
    for (const Case& c : cases) {
        WriteFile(dl.file("data.txt"), "new");
        fs::remove(Proof());
        WriteInfo(c.lines);
        EXPECT_EQ(RunUpdater({host, info, "0", "1", "0", "+", "+"}), 1) << c.what;
        EXPECT_FALSE(Completed()) << c.what;
        EXPECT_EQ(ReadFile(app.file("data.txt")), "old") << c.what;
        EXPECT_TRUE(fs::exists(dl.file("data.txt"))) << c.what << ": the source is kept";
        EXPECT_NE(ReadFile(errFile).find("Error: "), std::string::npos) << c.what;
        EXPECT_EQ(AwaitLines(Proof(), 1).size(), 1u) << c.what << ": relaunched all the same";
    }
}

TEST_F(Installation, SetupModeJudgesTheExitCode)
{
    struct Case {
        const char* what;
        const char* script;  // nullptr: no setup program at all
        bool completed;
    } cases[] = {
        {"exit 0", "exit 0", true},
        {"exit 2", "exit 2", false},
        {"cannot start", nullptr, false},
    };
    for (const Case& c : cases) {
        std::string setup = dl.file("setup.sh");
        fs::remove(setup);
        fs::remove(dl.file("setup-args"));
        fs::remove(Proof());
        if (c.script) {
            // Downloaded without its execute bits; the updater adds them.
            WriteFile(setup, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + dl.file("setup-args") + "\"\n" + c.script + "\n");
            ::chmod(setup.c_str(), 0644);
        }
        WriteInfo({setup});
        int code = RunUpdater({host, info, "1", "1", "0", "+", "+/S \"/D=/opt/my app\""});
        EXPECT_EQ(code, c.completed ? 0 : 1) << c.what;
        EXPECT_EQ(Completed(), c.completed) << c.what;
        if (c.script) {
            EXPECT_EQ(ReadFile(dl.file("setup-args")), "/S|/D=/opt/my app|") << c.what;
        }
        EXPECT_EQ(AwaitLines(Proof(), 1).size(), 1u) << c.what << ": relaunched whatever the outcome";
    }
}

TEST_F(Installation, AnUnreadableInformationFileStopsEverything)
{
    EXPECT_EQ(RunUpdater({host, dl.file("missing.vli"), "0", "1", "0", "+", "+"}), 1);
    EXPECT_TRUE(ReadFile(errFile).starts_with("Error: ")) << ReadFile(errFile);
    EXPECT_TRUE(NotRelaunched());
}

TEST_F(Installation, GivingUpTheWaitTouchesNothing)
{
    WriteFile(dl.file("data.txt"), "new");
    WriteInfo({dl.file("data.txt"), app.file("data.txt")});
    // The program file does not exist, so it never becomes writable.
    EXPECT_EQ(RunUpdater({app.file("gone"), info, "0", "1", "1", "+", "+"}), 1);
    EXPECT_NE(ReadFile(errFile).find("Gave up waiting"), std::string::npos) << ReadFile(errFile);
    EXPECT_FALSE(Completed());
    EXPECT_EQ(ReadFile(app.file("data.txt")), "old");
    EXPECT_TRUE(fs::exists(dl.file("data.txt")));
}

TEST_F(Installation, KilledMidwayEveryDestinationIsOldOrNew)
{
    const std::size_t size = 24u << 20;
    const int files = 3;
    // Whether `path` holds `size` bytes all equal to `fill`.
    auto holds = [&](const std::string& path, char fill) {
        std::string bytes = ReadFile(path);
        return bytes.size() == size && bytes.find_first_not_of(fill) == std::string::npos;
    };
    int killedEarly = 0;
    for (int delayMs : {2, 10, 25, 50, 100, 200}) {
        std::vector<std::string> lines;
        for (int i = 0; i < files; ++i) {
            std::string name = "big" + std::to_string(i);
            WriteFile(dl.file(name), std::string(size, 'n'));
            WriteFile(app.file(name), std::string(size, 'o'));
            lines.push_back(dl.file(name));
            lines.push_back(app.file(name));
        }
        WriteInfo(lines);
        pid_t updater = Spawn({VELLUM_UPDATER_EXE, host, info, "0", "0", "0", "+", "+"}, errFile);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(updater, SIGKILL);
        killedEarly += WaitExit(updater) == 128 + SIGKILL;
        for (int i = 0; i < files; ++i) {
            std::string dest = app.file("big" + std::to_string(i));
            EXPECT_TRUE(holds(dest, 'o') || holds(dest, 'n')) << dest << " torn after " << delayMs << " ms";
        }
    }
    EXPECT_GT(killedEarly, 0) << "every run had finished before the kill";
}

}  // namespace vellum::updater
