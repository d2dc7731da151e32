/*
 * A test fixture for end-to-end runs of the vl.exe agent as a separate process. SetUp gives each
 * test fresh temporary folders, sets or clears the environment variables that the agent and the
 * test product read, and copies the product and writes the agent into the product folder. A test
 * then fills `client`, calls WriteClient and Publish (over file:, ftp: or http:), and runs the
 * agent with RunAgent, or with StartAgent followed by WaitAgent. The test product appends "run PID
 * ..." lines and event lines to a record file, which ProductRuns, ProductPids and ProductEvents
 * parse. WaitQuiet keeps a run from counting as finished while programs from the test folders
 * still run.
 */
#include "AgentFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "manager/Project.h"
#include "model/Scramble.h"
#include "platform/Folders.h"
#include "platform/SaveModelFile.h"
#include "platform/Settings.h"

// posix_spawn takes the environment explicitly; passing environ gives each child the variables
// that ScopedEnv has set in this process.
extern char** environ;

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kProduct = "product";
// These are the files listed in every published update; MakeServer sizes them, and ExpectUpdated
// checks them by these names.
constexpr const char* kUpdateFiles[] = {"data.txt", "lib/extra.dat"};
constexpr const char* kOldData = "old data\n";

// Polls `done` every 10 ms until it holds or `limit` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    // `done` is tried before the first sleep, so a condition that already holds returns at once.
    // The deadline is checked only after a failed try, so `done` always runs at least once.
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

Lines LinesOf(const std::string& path)
{
    Lines lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // A trailing '\r' is dropped, so "run 5 x\r\n" reads as "run 5 x". A missing file reads as
        // no lines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The processes whose program file lies below `folder` (a program run from there, or a copy of
// it that has forked and not yet started another program), apart from `except`.
std::vector<pid_t> ProcessesBelow(const fs::path& folder, const std::vector<pid_t>& except)
{
    // The trailing '/' keeps a sibling such as /tmp/ab from matching the folder /tmp/a.
    const std::string prefix = folder.string() + "/";
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only the numeric entries of /proc are processes.
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        std::error_code linkError;
        const std::string exe = fs::read_symlink(entry.path() / "exe", linkError).string();
        // A process whose exe link cannot be read, for example one that ended meanwhile, is passed
        // over. The test process itself is never listed.
        if (!linkError && exe.rfind(prefix, 0) == 0 && pid != ::getpid() &&
            std::find(except.begin(), except.end(), pid) == except.end())
            found.push_back(pid);
    }
    return found;
}

// Starts `argv` with standard input from /dev/null and the output into the given files.
pid_t Spawn(const Lines& argv, const std::string& out, const std::string& err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0, 1 and 2 are reopened in the child before its program starts. The output files
    // are truncated, so each run's files start empty.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] is used as the program path, with no PATH search. The actions are destroyed whether
    // or not the spawn succeeded, and a failed spawn returns -1.
    const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

std::string StreamOf(const TvlServer& server)
{
    TempFolder folder;
    // Saving through SaveModelFile and reading the file back gives the bytes that a server
    // information file holds on disk.
    platform::SaveModelFile(folder.file("s.inf"), server);
    return ReadFile(folder.file("s.inf"));
}

std::string ContentOf(const std::string& path)
{
    std::error_code ec;
    // A missing path, or one that is not a regular file, gives "", so a test can compare with ""
    // to check that a file is absent.
    return fs::is_regular_file(path, ec) ? ReadFile(path) : std::string();
}

int OwnNice() { return ::getpriority(PRIO_PROCESS, 0); }

// The nice value is read from this process at call time.
std::string Launched() { return "nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs; }

TDateTime TimeOfDayFromNow(std::chrono::minutes offset)
{
    // Uses local time and drops the seconds: a moment at 18:30 gives (18 * 60 + 30) / 1440 = 1110
    // / 1440, about 0.771 of a day.
    const std::time_t moment = std::time(nullptr) + std::chrono::duration_cast<std::chrono::seconds>(offset).count();
    std::tm local{};
    ::localtime_r(&moment, &local);
    return (local.tm_hour * 60 + local.tm_min) / (24.0 * 60);
}

void AgentE2eTest::SetUp()
{
    productDir_ = std::make_unique<TempFolder>();
    served_ = std::make_unique<TempFolder>();
    records_ = std::make_unique<TempFolder>();
    runs_ = 0;
    // vl.exe works in its own folder, as on a user's computer: no application folder is forced.
    env_.push_back(std::make_unique<ScopedEnv>("VELLUM_APP_DIR", nullptr));
    env_.push_back(std::make_unique<ScopedEnv>(kAnswersVariable, nullptr));
    record_ = records_->file("product.txt");
    env_.push_back(std::make_unique<ScopedEnv>("VLPRODUCT_RECORD", record_.c_str()));
    questions_ = records_->file("questions.txt");
    env_.push_back(std::make_unique<ScopedEnv>("VL_TEST_QUESTIONS", questions_.c_str()));
    // Removing the settings file keeps one test's stored settings from reaching the next test.
    fs::remove(platform::SettingsFilePath());

    // Each test serves its update below a path of its own, so that the requests of one test
    // never count in another run in the same program.
    static int tests = 0;
    // The static counter gives "agent1" to the first test and "agent2" to the next, distinct
    // within one program run.
    path_ = "agent" + std::to_string(++tests);

    fs::copy_file(VELLUM_TEST_PRODUCT, Dir() + kProduct);
    WriteFile(Dir() + "data.txt", kOldData);
    // ASSERT_TRUE ends SetUp here if the agent cannot be written, leaving the client fields below
    // unset.
    ASSERT_TRUE(manager::WriteAgent(Dir() + "vl.exe"));

    // The client lists one info file, update_01.inf, compared by version against 1.00; MakeServer
    // publishes 1.01.
    client.InfoFiles.Clear();
    client.AppName = "Agent Test Product";
    client.AppFile = kProduct;
    client.LaunchParams = kLaunchParams;
    client.SecurityCode = "{5D41402A-BC4B-2A76-B971-9D911017C592}";
    TInfoFile& entry = client.InfoFiles.Add();
    entry.FileName = "update_01.inf";
    entry.VersionControl = TvlVersionControl::byVersion;
    entry.VersionNumber = "1.00";
}

void AgentE2eTest::TearDown()
{
    // Every product the test started is killed with SIGKILL, which cannot be caught, and then
    // reaped, so none outlives the test.
    for (pid_t pid : products_) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    products_.clear();
    while (!env_.empty())
        env_.pop_back();
}

void AgentE2eTest::WriteClient()
{
    platform::SaveModelFile(Dir() + "vl.inf", client);
    // The written bytes are kept so that VlInfUnchanged can later compare the file byte for byte.
    vlInfBytes_ = ReadFile(Dir() + "vl.inf");
}

bool AgentE2eTest::VlInfUnchanged() const { return ContentOf(Dir() + "vl.inf") == vlInfBytes_; }

std::string AgentE2eTest::NewContent(const std::string& name) { return "new " + name + "\n"; }

void AgentE2eTest::MakeServer(TvlServer& server, const std::string& protocol) const
{
    server.Protocol = protocol;
    // A file: server points at the served folder itself; the others point at a per-test path on
    // 127.0.0.1. file: gets port 0.
    server.FilePath = protocol == "file:" ? Served() + "files/" : "127.0.0.1/" + path_ + "/files/";
    server.Port = protocol == "http:" ? servers.HttpPort() : protocol == "ftp:" ? servers.FtpPort() : 0;
    if (protocol == "ftp:") {
        server.UserID = TestServers::kFtpUser;
        server.Password = ScrambleText(TestServers::kFtpPassword);
    }
    server.VersionNumber = "1.01";
    server.VersionDate = "2026-11-01 10:00:00";
    server.UpgradeMsg = "Two files.";
    server.SecurityCode = client.SecurityCode;
    for (const char* name : kUpdateFiles) {
        TServerFile& file = server.ServerFiles.Add();
        file.FileName = name;
        // FileSize is the length of the default content: "data.txt" gives "new data.txt\n", which
        // is 13 bytes. Bytes passed through Publish's `contents` do not change this size.
        file.FileSize = static_cast<std::int32_t>(NewContent(name).size());
    }
}

void AgentE2eTest::Publish(const TvlServer& server, const std::map<std::string, std::string>& contents)
{
    TInfoFile& entry = client.InfoFiles.Item(0);
    entry.URLPrefix = server.Protocol;
    const std::string info = path_ + "/update_01.inf";
    for (int i = 0; i < server.ServerFiles.Count(); ++i) {
        const std::string& name = server.ServerFiles.Item(i).FileName;
        // A file named in `contents` gets those bytes; every other listed file gets NewContent.
        const auto given = contents.find(name);
        const std::string bytes = given != contents.end() ? given->second : NewContent(name);
        if (server.Protocol == "file:") {
            fs::create_directories(fs::path(Served() + "files/" + name).parent_path());
            WriteFile(Served() + "files/" + name, bytes);
        } else if (server.Protocol == "ftp:") {
            servers.PutFtpFile(path_ + "/files/" + name, bytes);
        } else {
            servers.PutFile(path_ + "/files/" + name, bytes);
        }
    }
    // For file:, the info file goes at the root of the served folder; otherwise it goes at
    // path_/update_01.inf on the servers. The client entry is pointed at the matching place.
    if (server.Protocol == "file:") {
        entry.URL = Served();
        entry.Port = 0;
        WriteFile(Served() + "update_01.inf", StreamOf(server));
    } else if (server.Protocol == "ftp:") {
        entry.URL = "127.0.0.1/" + path_;
        entry.Port = servers.FtpPort();
        entry.Login = true;
        entry.UserName = TestServers::kFtpUser;
        entry.Password = ScrambleText(TestServers::kFtpPassword);
        servers.PutFtpFile(info, StreamOf(server));
    } else {
        entry.URL = "127.0.0.1/" + path_;
        entry.Port = servers.HttpPort();
        servers.PutFile(info, StreamOf(server));
    }
}

void AgentE2eTest::PublishBeside(const std::string& name, const std::string& bytes)
{
    // The protocol is read from the client entry that Publish filled, so this call belongs after
    // Publish.
    const std::string protocol = client.InfoFiles.Item(0).URLPrefix;
    if (protocol == "file:")
        WriteFile(Served() + name, bytes);
    else if (protocol == "ftp:")
        servers.PutFtpFile(path_ + "/" + name, bytes);
    else
        servers.PutFile(path_ + "/" + name, bytes);
}

void AgentE2eTest::ExpectUpdated() const
{
    for (const char* name : kUpdateFiles)
        EXPECT_EQ(ContentOf(Dir() + name), NewContent(name)) << name;
}

void AgentE2eTest::ExpectNotUpdated() const
{
    // "Not updated" means the old data is intact and the second file was never created.
    EXPECT_EQ(ContentOf(Dir() + "data.txt"), kOldData);
    EXPECT_FALSE(fs::exists(Dir() + "lib/extra.dat"));
}

Lines AgentE2eTest::Requests(const std::string& under, std::size_t atLeast) const
{
    return servers.HttpLog(HttpPath() + under, atLeast);
}

AgentRun AgentE2eTest::RunAgent(const Lines& args, const std::optional<std::string>& answers)
{
    // A failed spawn is recorded as a test failure and yields a default AgentRun.
    const pid_t pid = StartAgent(args, answers);
    if (pid < 0) {
        ADD_FAILURE() << "vl.exe did not start";
        return {};
    }
    return WaitAgent(pid);
}

pid_t AgentE2eTest::StartAgent(const Lines& args, const std::optional<std::string>& answers)
{
    const int run = ++runs_;
    const std::string name = "run" + std::to_string(run);
    Lines argv{Dir() + "vl.exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Set even when empty: a question nobody scripted is then answered by default and recorded,
    // never shown in a box that waits for a user.
    const ScopedEnv scripted(kAnswersVariable, answers ? answers->c_str() : nullptr);
    const pid_t pid = Spawn(argv, records_->file(name + ".out"), records_->file(name + ".err"));
    // The run number is kept by pid so that WaitAgent can find run N's output files.
    if (pid >= 0)
        agentRuns_[pid] = run;
    return pid;
}

AgentRun AgentE2eTest::WaitAgent(pid_t pid)
{
    const std::string name = "run" + std::to_string(agentRuns_[pid]);
    int status = 0;
    // The agent is polled with WNOHANG so the wait can give up after a minute. On timeout the
    // agent is killed and reaped before the failure is recorded.
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60s);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "vl.exe did not end within a minute";
    }
    AgentRun result;
    // A normal exit gives its exit status; an agent ended by a signal gives 128 plus the signal
    // number, so 137 for SIGKILL.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(records_->file(name + ".out"));
    result.err = ReadFile(records_->file(name + ".err"));
    // A run is complete only once no program started from the test folders remains, apart from the
    // products the test started itself.
    WaitQuiet();
    return result;
}

void AgentE2eTest::WaitQuiet()
{
    // canonical resolves links in the sandbox path, because the exe links in /proc name resolved
    // paths.
    const bool quiet = WaitUntil([&] { return ProcessesBelow(fs::canonical(SandboxFolder()), products_).empty(); }, 60s);
    EXPECT_TRUE(quiet) << "programs from the test's folders still run a minute after vl.exe ended";
}

pid_t AgentE2eTest::StartProduct(const Lines& args, const std::string& folder)
{
    Lines argv{Dir() + kProduct};
    if (!folder.empty()) {
        // When a folder is given, the product is copied there, replacing any earlier copy, and the
        // copy is run, so its program file lies in that folder.
        argv[0] = (fs::path(folder) / kProduct).string();
        fs::copy_file(Dir() + kProduct, argv[0], fs::copy_options::overwrite_existing);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = Spawn(argv, "/dev/null", "/dev/null");
    if (pid < 0) {
        ADD_FAILURE() << "the product did not start";
        return pid;
    }
    // The pid is stored before the wait, so TearDown kills the product even if it never records
    // its start.
    products_.push_back(pid);
    // The trailing space keeps pid 12 from matching a line that begins "run 123".
    const std::string started = "run " + std::to_string(pid) + " ";
    const bool recorded = WaitUntil(
        [&] {
            for (const auto& line : LinesOf(record_))
                if (line.rfind(started, 0) == 0)
                    return true;
            return false;
        },
        10s);
    EXPECT_TRUE(recorded) << "the product did not record its start";
    return pid;
}

// waitpid returns 0 while the child still runs. Once the child has ended it is reaped here, and
// later calls also return false.
bool AgentE2eTest::Running(pid_t pid) const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

Lines AgentE2eTest::ProductRuns() const
{
    Lines runs;
    for (const auto& line : LinesOf(record_)) {
        if (line.rfind("run ", 0) != 0)
            continue;
        const auto fields = line.find(' ', 4);
        // "run 123 nice=0 -a" gives "nice=0 -a"; a line with no second space is kept whole.
        runs.push_back(fields == std::string::npos ? line : line.substr(fields + 1));
    }
    return runs;
}

std::vector<pid_t> AgentE2eTest::ProductPids() const
{
    std::vector<pid_t> pids;
    for (const auto& line : LinesOf(record_)) {
        // stol reads the digits after "run " and stops at the next space.
        if (line.rfind("run ", 0) == 0)
            pids.push_back(static_cast<pid_t>(std::stol(line.substr(4))));
    }
    return pids;
}

bool AgentE2eTest::WaitForProductRuns(std::size_t count, std::chrono::milliseconds limit) const
{
    return WaitUntil([&] { return ProductRuns().size() >= count; }, limit);
}

Lines AgentE2eTest::ProductEvents(pid_t pid) const
{
    const std::string suffix = " " + std::to_string(pid);
    Lines events;
    // Event lines end in " PID": for pid 123, "closed 123" gives "closed". Start lines are
    // skipped.
    for (const auto& line : LinesOf(record_))
        if (line.rfind("run ", 0) != 0 && line.size() > suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            events.push_back(line.substr(0, line.size() - suffix.size()));
    return events;
}

Lines AgentE2eTest::Questions() const
{
    Lines asked;
    for (const auto& line : LinesOf(questions_))
        asked.push_back(line.rfind("ask: ", 0) == 0 ? line.substr(5) : line);
    return asked;
}

Lines AgentE2eTest::Log() const { return LinesOf(Dir() + "vl.log"); }

std::string AgentE2eTest::LogText() const { return ContentOf(Dir() + "vl.log"); }

int ListenOnLoopback(int backlog, int& port)
{
    // SOCK_CLOEXEC keeps the socket from being inherited by the spawned agents and products.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at 0 so the system picks a free one; getsockname then reads it back into
    // `port`.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "no listening socket";
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool WaitForLogLine(const std::string& folder, const std::string& text)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        // `folder` is joined to "vl.log" as plain text, so it must end with a separator. The log
        // is polled every 20 ms for up to 30 s.
        if (ContentOf(folder + "vl.log").find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}  // namespace vellum::test
