// What vl.exe loads: the start of the product alone maps neither Qt nor libcurl (looked at in
// vl.exe the moment it becomes the product); a check loads the engine with libcurl and no Qt; Qt
// (Core, Gui and Widgets) only a run that may show a window (a hidden run, or one without a
// display, maps none of it). Looked at in the running agent while it checks, and over the whole of
// a hidden run through the dynamic loader's own record.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "AgentFixture.h"

namespace vellum::test {
namespace {

// The libraries process `pid` has mapped, by name without the version: "libQt6Core",
// "libcurl", "libc", ...
std::set<std::string> LibrariesOf(pid_t pid)
{
    std::set<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.rfind("/lib");
        if (at != std::string::npos && line.find(".so", at) != std::string::npos)
            found.insert(line.substr(at + 1, line.find(".so", at) - at - 1));
    }
    return found;
}

std::set<std::string> QtLibrariesOf(pid_t pid)
{
    std::set<std::string> found;
    for (const std::string& name : LibrariesOf(pid)) {
        if (name.starts_with("libQt6"))
            found.insert(name);
    }
    return found;
}

// Runs `program` (no arguments, the test's environment, output thrown away) under the test's
// watch and returns the libraries it has mapped when it is about to execute another program;
// empty when it never does. The program runs on to its end.
std::set<std::string> LibrariesBeforeExec(const std::string& program)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::set<std::string> mapped;
    int status = 0;
    // Stopped once its own program is loaded; then each system call is watched as it is entered
    // (and left: the stops alternate).
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return mapped;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool entering = true;
    bool watching = true;
    while (watching && ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) == 0 && ::waitpid(pid, &status, 0) == pid &&
           WIFSTOPPED(status)) {
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        if (entering) {
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
            if (regs.orig_rax == SYS_execve || regs.orig_rax == SYS_execveat) {
                mapped = LibrariesOf(pid);
                watching = false;
            }
        }
        entering = !entering;
    }
    ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    ::waitpid(pid, &status, 0);
    return mapped;
}

// A port on 127.0.0.1 whose first connection the test takes: the agent is then in its check, with
// its application object and (when it may show one) its wizard made.
class CheckCatcher {
public:
    CheckCatcher() { listener_ = ListenOnLoopback(4, port_); }
    ~CheckCatcher()
    {
        Hangup();
        if (listener_ >= 0)
            ::close(listener_);
    }
    int Port() const { return port_; }
    // Waits up to ten seconds for the check's connection; false when none came.
    bool Caught()
    {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1)
            return false;
        connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return connection_ >= 0;
    }
    // Closes the connection unanswered: the check fails and the run ends.
    void Hangup()
    {
        if (connection_ >= 0)
            ::close(connection_);
        connection_ = -1;
    }

private:
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
};

TEST_F(AgentE2eTest, WindowsAreLoadedOnlyWhenOneMayBeShown)
{
    struct Case {
        const char* name;
        TvlRunMode mode;
        bool display;  // the tests' offscreen platform stands for a desktop
        bool windows;
    };
    const Case cases[] = {
        {"hidden, no display", TvlRunMode::rmHide, false, false},
        {"hidden, a display", TvlRunMode::rmHide, true, false},
        {"normal, no display", TvlRunMode::rmNormal, false, false},
        {"silent, no display", TvlRunMode::rmSilent, false, false},
        {"normal, a display", TvlRunMode::rmNormal, true, true},
        {"silent, a display", TvlRunMode::rmSilent, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const ScopedEnv noDisplay("DISPLAY", nullptr);
        const ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
        const ScopedEnv platform("QT_QPA_PLATFORM", c.display ? "offscreen" : nullptr);
        CheckCatcher server;
        client.RunMode = c.mode;
        client.AutoCheckDelay = 0;
        TInfoFile& entry = client.InfoFiles.Item(0);
        entry.URLPrefix = "http:";
        entry.URL = "127.0.0.1/caught";
        entry.Port = server.Port();
        WriteClient();

        const pid_t agent = StartAgent();
        ASSERT_GT(agent, 0);
        ASSERT_TRUE(server.Caught()) << "the agent did not check";
        const std::set<std::string> all = LibrariesOf(agent);
        const std::set<std::string> mapped = QtLibrariesOf(agent);
        server.Hangup();
        WaitAgent(agent);

        EXPECT_TRUE(all.count("libcurl")) << "not the agent's map";
        for (const char* name : {"libQt6Core", "libQt6Gui", "libQt6Widgets"})
            EXPECT_EQ(mapped.count(name), c.windows ? 1u : 0u) << name;
        EXPECT_EQ(ProductRuns().size(), 1u);
    }
}

// A hidden run that checks and finds no update, from its start to its end: the dynamic loader
// records every library it loads into vl.exe (those it carries and loads from memory too), and
// none is Qt.
TEST_F(AgentE2eTest, AHiddenCheckLoadsNoQt)
{
    client.RunMode = TvlRunMode::rmHide;
    client.AutoCheckDelay = 0;
    TvlServer server;
    MakeServer(server, "http:");
    server.VersionNumber = "1.00";  // the product's own: no update
    Publish(server);
    WriteClient();
    const TempFolder trace;
    const std::string prefix = trace.file("loads");
    pid_t agent = -1;
    {
        const ScopedEnv debug("LD_DEBUG", "files");
        const ScopedEnv output("LD_DEBUG_OUTPUT", prefix.c_str());
        agent = StartAgent();
    }
    ASSERT_GT(agent, 0);
    const AgentRun run = WaitAgent(agent);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Requests("update_01.inf", 1).size(), 1u) << "the agent did not check";

    const std::string loads = ContentOf(prefix + "." + std::to_string(agent));
    EXPECT_NE(loads.find("libcurl"), std::string::npos) << "not vl.exe's record of a check:\n" << loads;
    EXPECT_EQ(loads.find("libQt"), std::string::npos) << loads;
}

// The product's start when nothing is due: vl.exe becomes the product, and until it does it maps
// neither Qt nor libcurl.
TEST_F(AgentE2eTest, TheProductStartsWithoutQtOrLibcurl)
{
    client.RunMode = TvlRunMode::rmHide;
    client.Schedule = TvlSchedule::schDay;
    client.CheckTime = TimeOfDayFromNow(-std::chrono::minutes(60));
    TvlServer server;
    MakeServer(server, "http:");
    server.VersionNumber = "1.00";
    Publish(server);
    WriteClient();
    RunAgent();  // the first run checks; the next finds nothing due
    ASSERT_EQ(ProductRuns().size(), 1u);

    const std::set<std::string> mapped = LibrariesBeforeExec(Dir() + "vl.exe");
    EXPECT_TRUE(mapped.count("libc")) << "not vl.exe's map";
    for (const char* name : {"libQt6Core", "libcurl", "libssl", "libcrypto"})
        EXPECT_FALSE(mapped.count(name)) << name;
    EXPECT_TRUE(WaitForProductRuns(2, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace vellum::test
