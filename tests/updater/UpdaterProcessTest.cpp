// The updater as a program: real processes, a real host that is replaced and started again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "updater/Recovery.h"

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

// A private folder on another file system than the sandbox (/dev/shm on most machines), or an
// empty path when there is none.
struct OtherDiskFolder {
    OtherDiskFolder()
    {
        struct stat sandbox {}, shm {};
        if (::stat(test::SandboxFolder().c_str(), &sandbox) != 0 || ::stat("/dev/shm", &shm) != 0 ||
            shm.st_dev == sandbox.st_dev)
            return;
        std::string templ = "/dev/shm/vellum-updater-test-XXXXXX";
        if (::mkdtemp(templ.data()))
            path = templ;
    }
    ~OtherDiskFolder()
    {
        if (!path.empty())
            fs::remove_all(path);
    }
    std::string path;
};

// Marks a file immutable (not even root may rename or link it) for the life of the object.
struct Immutable {
    explicit Immutable(const std::string& file) : path(file) { on = Set(true); }
    ~Immutable()
    {
        if (on)
            Set(false);
    }
    bool Set(bool immutable)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    std::string path;
    bool on = false;
};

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
    int CompletedLines()
    {
        const std::string text = ReadFile(info);
        int count = 0;
        for (std::size_t at = 0; (at = text.find("\r\nCompleted\r\n", at)) != std::string::npos; at += 2)
            ++count;
        return count;
    }
    // The staged and undo files of a replacement that are still beside the destinations.
    std::string StrayFiles()
    {
        std::string stray;
        for (const auto& e : fs::recursive_directory_iterator(app.path()))
            if (e.path().filename().string().find(".vellum-") != std::string::npos)
                stray += e.path().string() + " ";
        return stray;
    }
    std::string Proof() { return app.file("proof.txt"); }
    // Gives a relaunch that should not happen the time to show itself.
    bool NotRelaunched()
    {
        std::this_thread::sleep_for(300ms);
        return !fs::exists(Proof());
    }
    bool NotRelaunchedAgain()
    {
        std::this_thread::sleep_for(300ms);
        return AwaitLines(Proof(), 0).size() == 1;
    }

    test::TempFolder app, dl;
    std::string host, info, errFile;
};

}  // namespace

TEST_F(Installation, WithoutArgumentsItOnlyIntroducesItself)
{
    EXPECT_EQ(RunUpdater({}), 0);
    std::string err = ReadFile(errFile);
    EXPECT_TRUE(err.starts_with("Updater v1.01: Self-updating application for Vellum.\n")) << err;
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
        {"source outside the download folder",
         {dl.file("data.txt"), app.file("data.txt"), app.file("plain"), app.file("victim")}},
        {"a chain that loses a file", {dl.file("data.txt"), dl.file("b"), dl.file("b"), app.file("data.txt")}},
    };
    for (const Case& c : cases) {
        WriteFile(dl.file("data.txt"), "new");
        WriteFile(dl.file("b"), "new b");
        fs::remove(Proof());
        WriteInfo(c.lines);
        EXPECT_EQ(RunUpdater({host, info, "0", "1", "0", "+", "+"}), 1) << c.what;
        EXPECT_FALSE(Completed()) << c.what;
        EXPECT_EQ(ReadFile(app.file("data.txt")), "old") << c.what;
        EXPECT_TRUE(fs::exists(dl.file("data.txt"))) << c.what << ": the source is kept";
        EXPECT_FALSE(fs::exists(app.file("victim"))) << c.what;
        EXPECT_NE(ReadFile(errFile).find("Error: "), std::string::npos) << c.what;
        EXPECT_NE(ReadFile(errFile).find("No file was replaced."), std::string::npos) << c.what;
        EXPECT_EQ(AwaitLines(Proof(), 1).size(), 1u) << c.what << ": relaunched all the same";
    }
}

TEST_F(Installation, SetupModeJudgesTheExitCode)
{
    struct Case {
        const char* what;
        const char* script;  // nullptr: no setup program at all
        bool completed;
        bool outside = false;  // placed beside the program instead of among the downloads
    } cases[] = {
        {"exit 0", "exit 0", true},
        {"exit 2", "exit 2", false},
        {"cannot start", nullptr, false},
        {"outside the download folder", "exit 0", false, true},
    };
    for (const Case& c : cases) {
        std::string setup = (c.outside ? app : dl).file("setup.sh");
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
        if (c.outside) {
            EXPECT_FALSE(fs::exists(dl.file("setup-args"))) << c.what << ": not run";
            EXPECT_NE(ReadFile(errFile).find("is not a download"), std::string::npos) << ReadFile(errFile);
        } else if (c.script) {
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

// What another user could have written decides nothing: neither an information file nor a
// download that others may write, nor one in a folder others may write into.
TEST_F(Installation, InstallsNothingAnotherUserCouldHaveWritten)
{
    struct Case {
        const char* what;
        std::string path;  // made writable by everyone
        const char* reason;
    } cases[] = {
        {"the information file", info, "update.vli\" can be written by every user"},
        {"a download", dl.file("data.txt"), "data.txt\" can be written by every user"},
        {"the download folder", dl.path().string(), "can be written by every user"},
    };
    for (const Case& c : cases) {
        WriteFile(dl.file("data.txt"), "new");
        WriteInfo({dl.file("data.txt"), app.file("data.txt")});
        ::chmod(c.path.c_str(), fs::is_directory(c.path) ? 0777 : 0666);
        EXPECT_EQ(RunUpdater({host, info, "0", "0", "0", "+", "+"}), 1) << c.what;
        const std::string err = ReadFile(errFile);
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(ReadFile(app.file("data.txt")), "old") << c.what;
        EXPECT_FALSE(Completed()) << c.what;
        ::chmod(c.path.c_str(), fs::is_directory(c.path) ? 0700 : 0600);
    }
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

// The updater lets go of the installation once its replacement is committed and marked, before it
// starts the program again; it deletes the old files and the downloads after that. The program
// started again finds the information file free to read back (no wait for the clean-up, however
// many files there are) and marked; the leftovers are gone once the updater has ended.
TEST_F(Installation, TheProgramStartedAgainDoesNotWaitForTheCleanUp)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "f" + std::to_string(i % 4) + "/file" + std::to_string(i);
        if (i < 4) {
            fs::create_directories(app.file("f" + std::to_string(i)));
            fs::create_directories(dl.file("f" + std::to_string(i)));
        }
        WriteFile(app.file(name), "old");
        WriteFile(dl.file(name), "new");
        lines.insert(lines.end(), {dl.file(name), app.file(name)});
    }
    WriteInfo(lines);
    EXPECT_EQ(RunUpdater({host, info, "0", "1", "0", "+--look " + info, "+"}), 0) << ReadFile(errFile);
    const std::vector<std::string> proof = AwaitLines(Proof(), 2);
    ASSERT_EQ(proof.size(), 2u);
    EXPECT_EQ(proof[1], "free, completed");
    EXPECT_EQ(ReadFile(app.file("f3/file999")), "new");
    EXPECT_EQ(StrayFiles(), "");
    EXPECT_FALSE(fs::exists(dl.file("f3/file999")));
    EXPECT_FALSE(fs::exists(info + ".journal"));
}

// Killed at random moments while it copies large files: the downloads lie on another file system
// (when the machine has one), so that they are staged by copying, which takes a while.
TEST_F(Installation, KilledMidwayEveryDestinationIsOldOrNew)
{
    const std::size_t size = 24u << 20;
    const int files = 3;
    OtherDiskFolder other;
    const fs::path downloads = other.path.empty() ? dl.path() : fs::path(other.path);
    const std::string otherInfo = (downloads / "update.vli").string();
    // Whether `path` holds `size` bytes all equal to `fill`.
    auto holds = [&](const std::string& path, char fill) {
        std::string bytes = ReadFile(path);
        return bytes.size() == size && bytes.find_first_not_of(fill) == std::string::npos;
    };
    int killedEarly = 0;
    for (int delayMs : {2, 10, 25, 50, 100, 200}) {
        std::string text = "2.0\r\n2026-12-15\r\n";
        for (int i = 0; i < files; ++i) {
            std::string name = "big" + std::to_string(i);
            WriteFile(downloads / name, std::string(size, 'n'));
            fs::remove(app.file(name));
            WriteFile(app.file(name), std::string(size, 'o'));
            text += (downloads / name).string() + "\r\n" + app.file(name) + "\r\n";
        }
        WriteFile(otherInfo, text);
        pid_t updater = Spawn({VELLUM_UPDATER_EXE, host, otherInfo, "0", "0", "0", "+", "+"}, errFile);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(updater, SIGKILL);
        killedEarly += WaitExit(updater) == 128 + SIGKILL;
        int fresh = 0;
        for (int i = 0; i < files; ++i) {
            std::string dest = app.file("big" + std::to_string(i));
            EXPECT_TRUE(holds(dest, 'o') || holds(dest, 'n')) << dest << " torn after " << delayMs << " ms";
        }
        RecoverInterruptedInstall(otherInfo);
        for (int i = 0; i < files; ++i)
            fresh += holds(app.file("big" + std::to_string(i)), 'n');
        EXPECT_TRUE(fresh == 0 || fresh == files) << fresh << " new after the recovery, " << delayMs << " ms";
        EXPECT_EQ(fresh == files, ReadFile(otherInfo).ends_with("\r\nCompleted\r\n")) << delayMs << " ms";
    }
    if (!other.path.empty()) {
        EXPECT_GT(killedEarly, 0) << "every run had finished before the kill";
    }
}

// The updater kills itself at its n-th step, for n = 1, 2, ... until a run gets through. After
// each kill every destination is old or new; after the next start of the host (the recovery)
// they are all new, the installation marked completed, or all old; nothing is left beside them.
// An updater started again then installs what was undone, and never marks twice. The old files
// and the downloads are deleted after the relaunch: some kills fall after the program was started
// again (every file new by then) and before they were all gone.
TEST_F(Installation, KilledAtEveryStepTheNextStartFinishesOrUndoesIt)
{
    const std::vector<std::string> names = {"one", "two", "new/three"};
    int rolledBack = 0, rolledForward = 0, relaunchedBeforeCleanUp = 0, step = 1;
    for (; step < 60; ++step) {
        fs::remove(Proof());
        fs::remove_all(app.file("new"));
        for (const std::string& name : names) {
            fs::remove(app.file(name));
            if (name != "new/three")
                WriteFile(app.file(name), "old " + name);
            fs::create_directories(fs::path(dl.file(name)).parent_path());
            WriteFile(dl.file(name), "new " + name);
        }
        WriteInfo({dl.file("one"), app.file("one"), dl.file("two"), app.file("two"), dl.file("new/three"),
                   app.file("new/three")});
        pid_t updater;
        {
            test::ScopedEnv stop("VELLUM_UPDATER_STOP_AT", std::to_string(step).c_str());
            updater = Spawn({VELLUM_UPDATER_EXE, host, info, "0", "1", "0", "+", "+"}, errFile);
        }
        int code = WaitExit(updater);
        if (code == 0)
            break;
        ASSERT_EQ(code, 128 + SIGKILL) << step << ": " << ReadFile(errFile);
        for (const std::string& name : names) {
            std::string now = fs::exists(app.file(name)) ? ReadFile(app.file(name)) : "(none)";
            std::string old = name == "new/three" ? "(none)" : "old " + name;
            EXPECT_TRUE(now == old || now == "new " + name) << step << ": " << name << " holds " << now;
        }
        const bool leftovers = !StrayFiles().empty() || fs::exists(dl.file("one"));
        if (Completed() && leftovers && AwaitLines(Proof(), 1).size() == 1) {
            ++relaunchedBeforeCleanUp;
            for (const std::string& name : names)
                EXPECT_EQ(ReadFile(app.file(name)), "new " + name) << step << ": started again before the commit";
        }

        const std::string report = RecoverInterruptedInstall(info);
        int fresh = 0, old = 0;
        for (const std::string& name : names) {
            std::string now = fs::exists(app.file(name)) ? ReadFile(app.file(name)) : "(none)";
            fresh += now == "new " + name;
            old += now == (name == "new/three" ? "(none)" : "old " + name);
        }
        ASSERT_TRUE(fresh == 3 || old == 3) << step << ": " << fresh << " new, " << old << " old; " << report;
        rolledForward += fresh == 3;
        rolledBack += old == 3;
        EXPECT_EQ(Completed(), fresh == 3) << step;
        EXPECT_EQ(fs::exists(dl.file("one")), old == 3) << step << ": downloads kept for a retry, else deleted";
        EXPECT_EQ(fs::exists(app.file("new")), fresh == 3) << step << ": the folder made for a new file is undone too";
        EXPECT_FALSE(fs::exists(info + ".journal")) << step;
        EXPECT_EQ(StrayFiles(), "") << step;

        EXPECT_EQ(RunUpdater({host, info, "0", "0", "0", "+", "+"}), 0) << step << ": " << ReadFile(errFile);
        for (const std::string& name : names)
            EXPECT_EQ(ReadFile(app.file(name)), "new " + name) << step << ": started again";
        EXPECT_EQ(CompletedLines(), 1) << step;
        EXPECT_EQ(StrayFiles(), "") << step;
    }
    EXPECT_GE(step, 15) << "fewer steps than a replacement of three files has";
    EXPECT_LT(step, 60) << "no run got through";
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(rolledForward, 0);
    EXPECT_GT(relaunchedBeforeCleanUp, 0) << "the old files were all deleted before the relaunch";
}

// When the old file of the second of three destinations cannot be moved (it is immutable), the
// first one, already replaced, is put back and the message says that nothing was replaced.
TEST_F(Installation, AFailedReplacementPutsEveryFileBackAndSaysSo)
{
    for (const char* name : {"one", "two", "three"}) {
        WriteFile(app.file(name), std::string("old ") + name);
        WriteFile(dl.file(name), std::string("new ") + name);
    }
    Immutable locked(app.file("two"));
    if (!locked.on)
        GTEST_SKIP() << "cannot make a file immutable here (needs root on ext4 or alike)";
    WriteInfo({dl.file("one"), app.file("one"), dl.file("two"), app.file("two"), dl.file("three"), app.file("three")});
    EXPECT_EQ(RunUpdater({host, info, "0", "1", "0", "+", "+"}), 1);
    const std::string err = ReadFile(errFile);
    EXPECT_NE(err.find("Operation not permitted"), std::string::npos) << err;
    EXPECT_NE(err.find("No file was replaced."), std::string::npos) << err;
    for (const char* name : {"one", "two", "three"}) {
        EXPECT_EQ(ReadFile(app.file(name)), std::string("old ") + name);
        EXPECT_TRUE(fs::exists(dl.file(name))) << name << ": the download is kept";
    }
    EXPECT_EQ(StrayFiles(), "");
    EXPECT_FALSE(Completed());
    EXPECT_EQ(AwaitLines(Proof(), 1).size(), 1u) << "relaunched all the same";
}

// Two updaters started at the same moment on one installation: the files are replaced once,
// "Completed" is written once and one host is started again.
TEST_F(Installation, TwoUpdatersInstallOnceAndRelaunchOnce)
{
    for (int round = 0; round < 5; ++round) {
        WriteFile(dl.file("data.txt"), "new " + std::to_string(round));
        WriteFile(dl.file("extra.bin"), "extra");
        WriteInfo({dl.file("data.txt"), app.file("data.txt"), dl.file("extra.bin"), app.file("extra.bin")});
        fs::remove(Proof());
        const std::vector<std::string> argv{VELLUM_UPDATER_EXE, host, info, "0", "1", "0", "+", "+"};
        pid_t first = Spawn(argv, errFile);
        pid_t second = Spawn(argv, dl.file("second-stderr.txt"));
        int codes[] = {WaitExit(first), WaitExit(second)};
        EXPECT_TRUE(codes[0] == 0 || codes[1] == 0) << round;
        for (int code : codes)
            EXPECT_TRUE(code == 0 || code == 1) << round << ": " << code;
        EXPECT_EQ(ReadFile(app.file("data.txt")), "new " + std::to_string(round));
        EXPECT_EQ(CompletedLines(), 1) << round;
        ASSERT_EQ(AwaitLines(Proof(), 1).size(), 1u) << round;
        EXPECT_TRUE(NotRelaunchedAgain()) << round << ": a second host was started";
    }
}

}  // namespace vellum::updater
