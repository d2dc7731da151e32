// The product starts at once: before the server is asked, whatever it answers; vl.exe becomes the
// product when nothing is due; two starts in a moment check once. The update found while the
// product runs waits until it has closed, and a product that was not running is not started again.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AgentFixture.h"

extern char** environ;

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool Contains(const Lines& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// A port on 127.0.0.1 that takes connections (the system's backlog does) and never answers.
class SilentListener {
public:
    SilentListener() { fd_ = ListenOnLoopback(16, port_); }
    ~SilentListener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The download of `name` that waits in the agent's temporary folder, below the test's TMPDIR.
std::string WaitingDownload(const std::string& name)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(std::getenv("TMPDIR"), ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string path = it->path().string();
        if (it->path().filename() == name && path.find("/agent-") != std::string::npos && it->is_regular_file(ec))
            return path;
    }
    return {};
}

TEST_F(AgentE2eTest, TheProductRunsBeforeTheServerIsAsked)
{
    client.AutoCheckDelay = 2000;
    client.RunMode = TvlRunMode::rmHide;
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    WriteClient();

    const auto start = Clock::now();
    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitForProductRuns(1, 10s));
    const auto started = Clock::now() - start;
    EXPECT_TRUE(Requests("").empty()) << "the server was asked before the product ran";
    EXPECT_LT(started, 2000ms) << "the product waited for the check's delay";

    const AgentRun run = WaitAgent(agent);
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    EXPECT_EQ(Requests("update_01.inf", 1).size(), 1u);
    ExpectUpdated();
    EXPECT_EQ(ProductRuns().size(), 1u) << "a product that had already ended is not started again";
}

// Typed in a terminal, vl.exe gives the terminal back once the product runs; the check goes on
// in the background and still installs the update.
TEST_F(AgentE2eTest, ATerminalIsGivenBackBeforeTheCheck)
{
    client.AutoCheckDelay = 2000;
    client.RunMode = TvlRunMode::rmHide;
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    WriteClient();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    const std::string agent = Dir() + "vl.exe";
    char* argv[] = {const_cast<char*>(agent.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, agent.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    ::waitpid(pid, &status, 0);
    const auto ended = Clock::now() - start;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(ended, 2000ms) << "vl.exe held the terminal through the check's delay";
    EXPECT_TRUE(WaitForProductRuns(1, 10s));

    WaitQuiet();  // the run in the background
    ::close(master);
    EXPECT_EQ(Requests("update_01.inf", 1).size(), 1u);
    ExpectUpdated();
    EXPECT_EQ(ProductRuns().size(), 1u);
}

TEST_F(AgentE2eTest, AServerThatNeverAnswersDoesNotHoldTheProduct)
{
    const SilentListener silent;
    client.RunMode = TvlRunMode::rmHide;
    client.AutoCheckDelay = 0;
    TInfoFile& entry = client.InfoFiles.Item(0);
    entry.URLPrefix = "http:";
    entry.URL = "127.0.0.1/never";
    entry.Port = silent.Port();
    WriteClient();

    const pid_t agent = StartAgent();
    EXPECT_TRUE(WaitForProductRuns(1, 5s)) << "the product waits for the server";
    EXPECT_EQ(::waitpid(agent, nullptr, WNOHANG), 0) << "the agent still waits for its answer";
    // How long the check may wait is the transfer's business; the product does not wait for it.
    ::kill(agent, SIGTERM);
    WaitAgent(agent);
    EXPECT_EQ(ProductRuns().size(), 1u);
}

// Whether the agent process `pid` has its engine library mapped.
bool EngineMapped(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("vl-engine") != std::string::npos)
            return true;
    return false;
}

// The nice value of each thread of process `pid`.
std::vector<int> ThreadNices(pid_t pid)
{
    std::vector<int> nices;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 0; i < 17 && fields >> field; ++i) {
        }
        if (fields)
            nices.push_back(std::stoi(field));  // field 19 of the stat line
    }
    return nices;
}

// The engine is loaded beside the product's start on a thread of its own, lowered to the checks'
// priority: the run itself keeps the priority vl.exe was started with until its check lowers it.
TEST_F(AgentE2eTest, LoadingTheEngineBesideTheProductLeavesTheRunsPriority)
{
    client.RunMode = TvlRunMode::rmHide;
    client.ThreadPriority = TThreadPriority::tpLow;
    client.AutoCheckDelay = 60000;  // no check, which lowers its thread, while the test looks
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    WriteClient();

    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitForProductRuns(1, 10s));
    const int own = OwnNice();
    std::vector<int> nices;
    const auto deadline = Clock::now() + 30s;
    const auto allOwn = [&] { return !nices.empty() && std::all_of(nices.begin(), nices.end(), [own](int n) { return n == own; }); };
    while (Clock::now() < deadline) {
        nices = EngineMapped(agent) ? ThreadNices(agent) : std::vector<int>();
        if (allOwn())
            break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(allOwn()) << "the engine is not loaded, or a thread of the run stays lowered: "
                          << ::testing::PrintToString(nices) << ", vl.exe's priority " << own;
    ::kill(agent, SIGTERM);
    WaitAgent(agent);
}

// Nothing due: the process that was started becomes the product (the process id stays), and the
// server hears nothing.
TEST_F(AgentE2eTest, NothingDueMakesVlExeTheProduct)
{
    struct Case {
        const char* name;
        TvlSchedule schedule;
        const char* url;  // the entry's place: nginx's, or the odd server's busy answer
        bool odd;
    };
    const Case cases[] = {
        {"daily, checked since the check time", TvlSchedule::schDay, nullptr, false},
        {"a server asked to wait", TvlSchedule::schStart, "127.0.0.1/busy/503", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        client.RunMode = TvlRunMode::rmHide;
        client.Schedule = c.schedule;
        client.CheckTime = TimeOfDayFromNow(-std::chrono::minutes(60 * 23));
        TvlServer server;
        MakeServer(server, "http:");
        server.VersionNumber = "1.00";
        Publish(server);
        if (c.odd) {
            client.InfoFiles.Item(0).URL = c.url;
            client.InfoFiles.Item(0).FileName = "600";
            client.InfoFiles.Item(0).Port = servers.OddPort();
        }
        WriteClient();
        const std::size_t asked = c.odd ? servers.OddLog("GET /busy/503/600 ").size() : Requests("").size();

        RunAgent();  // the first run checks
        const std::size_t afterFirst = c.odd ? servers.OddLog("GET /busy/503/600 ", asked + 1).size()
                                             : Requests("", asked + 1).size();
        EXPECT_EQ(afterFirst, asked + 1);

        const pid_t agent = StartAgent();
        const AgentRun second = WaitAgent(agent);
        EXPECT_EQ(second.exitCode, 0) << second.err;
        const std::vector<pid_t> pids = ProductPids();
        ASSERT_EQ(pids.size(), 2u);
        EXPECT_EQ(pids[1], agent) << "vl.exe became the product";
        EXPECT_EQ(ProductRuns()[1], Launched());
        EXPECT_EQ(c.odd ? servers.OddLog("GET /busy/503/600 ").size() : Requests("").size(), afterFirst);
    }
}

TEST_F(AgentE2eTest, TwoStartsAtOnceCheckAndDownloadOnce)
{
    client.RunMode = TvlRunMode::rmHide;
    client.AutoCheckDelay = 500;
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    WriteClient();

    const pid_t first = StartAgent();
    const pid_t second = StartAgent();
    const AgentRun a = WaitAgent(first);
    const AgentRun b = WaitAgent(second);
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(ProductRuns().size(), 2u) << "each start starts the product";
    EXPECT_EQ(Requests("update_01.inf", 1).size(), 1u);
    EXPECT_EQ(Requests("files/data.txt", 1).size(), 1u);
    EXPECT_EQ(Requests("files/lib/extra.dat", 1).size(), 1u);
    ExpectUpdated();
}

// An update ready while the product stays open: no file changes while it runs, and once it has
// closed the update is installed and the product is not started again. The next start asks the
// server for no update file.
TEST_F(AgentE2eTest, AnUpdateFoundWhileTheProductRunsIsInstalledOnceItHasClosed)
{
    struct Case {
        const char* name;
        TvlRunMode mode;
        const char* productArg;
        const char* answers;  // the update, the restart, closing the product
        const char* logged;
    };
    const Case cases[] = {
        {"closing declined", TvlRunMode::rmNormal, "--stay", "Yes,Ok,No", "Closing of the application declined by user."},
        {"the request ignored", TvlRunMode::rmNormal, "--ignore-term", "Yes,Ok,Yes", "The application did not close."},
        {"silent", TvlRunMode::rmSilent, "--stay", "", "a run that asks nothing does not close it"},
        {"hidden", TvlRunMode::rmHide, "--stay", "", "a run that asks nothing does not close it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        client.RunMode = c.mode;
        const pid_t running = StartProduct({c.productArg});
        TvlServer server;
        MakeServer(server, "http:");
        Publish(server);
        WriteClient();

        const pid_t agent = StartAgent({}, c.answers);
        ASSERT_TRUE(WaitForLogLine(Dir(), "installed once the application has closed"))
            << LogText();
        EXPECT_TRUE(Contains(Log(), c.logged)) << LogText();
        EXPECT_TRUE(Running(running));
        ExpectNotUpdated();

        ::kill(running, SIGKILL);  // the user closes it
        ::waitpid(running, nullptr, 0);
        const AgentRun run = WaitAgent(agent);
        EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
        ExpectUpdated();
        EXPECT_EQ(ProductRuns().size(), 2u) << "the user's copy and the one vl.exe started; none after the update";

        const std::size_t fetched = Requests("files/").size();
        RunAgent({}, "");
        EXPECT_EQ(Requests("files/").size(), fetched) << "nothing is fetched at the next start";
        EXPECT_EQ(ProductRuns().size(), 3u);
    }
}

TEST_F(AgentE2eTest, AWaitingUpdateThatChangedIsThrownAway)
{
    client.RunMode = TvlRunMode::rmHide;
    const pid_t running = StartProduct({"--stay"});
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    WriteClient();

    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitForLogLine(Dir(), "installed once the application has closed"))
        << LogText();
    const std::string download = WaitingDownload("data.txt");
    ASSERT_FALSE(download.empty());
    WriteFile(download, "not what was downloaded\n");
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    const AgentRun run = WaitAgent(agent);
    EXPECT_TRUE(Contains(Log(), "thrown away")) << LogText();
    ExpectNotUpdated();
    EXPECT_TRUE(WaitingDownload("data.txt").empty()) << "the changed download is deleted";
    (void)run;

    RunAgent();  // fetched again, and installed: nothing runs now
    EXPECT_EQ(Requests("files/data.txt", 2).size(), 2u);
    ExpectUpdated();
}

TEST_F(AgentE2eTest, AProductThatEndsDuringTheDownloadGetsItsUpdateWithoutAStart)
{
    client.RunMode = TvlRunMode::rmHide;
    const pid_t running = StartProduct({"--stay"});
    TvlServer server;
    MakeServer(server, "http:");
    // One file from the odd server, a byte every 300 ms.
    server.ServerFiles.Clear();
    TServerFile& file = server.ServerFiles.Add();
    file.FileName = "300";
    file.FileSize = 6;
    Publish(server);
    server.FilePath = "127.0.0.1/slow/6/1/";
    server.Port = servers.OddPort();
    Publish(server);
    WriteClient();

    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitForLogLine(Dir(), "Downloading: ")) << LogText();
    EXPECT_TRUE(WaitForProductRuns(2, 10s)) << "the user's copy and the one vl.exe started first";
    ::kill(running, SIGTERM);
    ::waitpid(running, nullptr, 0);
    const AgentRun run = WaitAgent(agent);
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    EXPECT_EQ(ContentOf(Dir() + "300").size(), 6u) << LogText();
    EXPECT_EQ(ProductRuns().size(), 2u) << "not started again after the update";
    EXPECT_FALSE(Contains(Log(), "installed once the application has closed"));
}

}  // namespace
}  // namespace vellum::test
