// Figures of the client agent, printed for the issue notes:
// - the time from starting vl.exe to the product running, against starting the product directly,
//   in pairs: with no check due, with a check due and the server answering at once, and with a
//   server that never answers (a listening socket that takes the connection and says nothing);
// - a whole run of vl.exe (start to exit) that checks over HTTP (nginx on 127.0.0.1) and finds no
//   newer version, against `curl` fetching the same server information file; runs in pairs, in
//   alternating order; and the peak resident memory of both. The time vl.exe --version takes shows
//   what loading vl.exe costs alone, the time of --status what loading its engine library adds.
// Usage: agent_bench [pairs [agent [earlier-agent]]]   (default 21 pairs, the agent of this build;
// an earlier agent runs in the same rounds of the start rows, for a comparison under the same load)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Median.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/AtomicFile.h"
#include "platform/SaveModelFile.h"
#include "servers/TestServers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vellum;
using Clock = std::chrono::steady_clock;

struct Sample {
    double ms = 0;
    long maxRssKiB = 0;
    int status = -1;
};

// Starts `argv` with its standard streams on /dev/null; -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs `argv` to its end with its output thrown away.
Sample Run(const std::vector<std::string>& argv)
{
    Sample sample;
    const auto start = Clock::now();
    const pid_t pid = Spawn(argv);
    if (pid > 0) {
        struct rusage usage {};
        int status = 0;
        ::wait4(pid, &status, 0, &usage);
        sample.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        sample.maxRssKiB = usage.ru_maxrss;
        sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return sample;
}

using vellum::bench::Median;

// Milliseconds from starting `argv` until the product wrote its start into `started` (its clock is
// the same monotonic one); `limit` when it did not within that time. The program is then waited
// for, and ended (SIGTERM) when it is still at work a second later.
double StartToRunning(const std::vector<std::string>& argv, const fs::path& started, std::chrono::milliseconds limit)
{
    std::error_code ignored;
    fs::remove(started, ignored);
    const auto start = Clock::now();
    const pid_t pid = Spawn(argv);
    if (pid < 0)
        return -1;
    double ms = static_cast<double>(limit.count());
    while (Clock::now() - start < limit) {
        std::ifstream in(started);
        long long ns = 0;
        if (in >> ns) {
            ms = static_cast<double>(ns - std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()) / 1e6;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int i = 0; i < 1000 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    return ms;
}

// A port on 127.0.0.1 that takes connections and never answers; the descriptor stays open.
int SilentPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

struct StartRow {
    const char* name;
    TvlSchedule schedule;
    bool silentServer;
};

// The smallest and largest of `values`.
double Smallest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double Largest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// One product folder per row and agent: the product, vl.exe and a vl.inf that launches the product.
// Each round starts the product directly and through each agent once, in rotating order; with a
// second agent (an earlier build), the per-round ratio of the first to the second is printed too.
void StartRows(const fs::path& scratch, const std::vector<std::string>& agentFiles, int httpPort, int pairs)
{
    const StartRow rows[] = {
        {"no check due (daily, checked)", TvlSchedule::schDay, false},
        {"a check due, the server answers", TvlSchedule::schStart, false},
        {"a check due, the server never answers", TvlSchedule::schStart, true},
    };
    const int silent = SilentPort();
    const fs::path started = scratch / "started";
    ::setenv("VLBENCH_STARTED", started.c_str(), 1);
    constexpr std::chrono::milliseconds kLimit{3000};
    int n = 0;
    for (const StartRow& row : rows) {
        ++n;
        std::string product;
        std::vector<std::string> agents;
        for (std::size_t k = 0; k < agentFiles.size(); ++k) {
            const fs::path folder = scratch / ("start" + std::to_string(n) + "-" + std::to_string(k));
            fs::create_directories(folder);
            product = (folder / "bench-product").string();
            fs::copy_file(VELLUM_BENCH_PRODUCT, product);
            agents.push_back((folder / "vl.exe").string());
            fs::copy_file(agentFiles[k], agents.back());
            TvlClient client;
            client.AppName = "Bench start " + std::to_string(n) + "-" + std::to_string(k);
            client.AppFile = "bench-product";
            client.RunMode = TvlRunMode::rmHide;
            client.Schedule = row.schedule;
            client.CheckTime = 0;
            client.AutoCheckDelay = 0;
            TInfoFile& entry = client.InfoFiles.Add();
            entry.URLPrefix = "http:";
            entry.URL = "127.0.0.1/bench";
            entry.Port = row.silentServer ? silent : httpPort;
            entry.FileName = "update_01.inf";
            entry.VersionControl = TvlVersionControl::byVersion;
            entry.VersionNumber = "1.00.00";
            platform::SaveModelFile(folder / "vl.inf", client);
            StartToRunning({agents.back()}, started, kLimit);  // remembers the check (and warms the cache)
        }
        StartToRunning({product}, started, kLimit);
        // Index 0 is the product directly, 1... the agents.
        const std::size_t programs = agents.size() + 1;
        std::vector<std::vector<double>> ms(programs), ratios(programs);
        std::vector<double> againstEarlier;
        for (int i = 0; i < pairs; ++i) {
            std::vector<double> round(programs);
            for (std::size_t j = 0; j < programs; ++j) {
                const std::size_t p = (i + j) % programs;
                round[p] = StartToRunning({p == 0 ? product : agents[p - 1]}, started, kLimit);
            }
            for (std::size_t p = 0; p < programs; ++p) {
                ms[p].push_back(round[p]);
                ratios[p].push_back(round[p] / round[0]);
            }
            if (programs > 2)
                againstEarlier.push_back(round[1] / round[2]);
        }
        const double goal = 1.1 * Median(ms[0]) + 10;
        for (std::size_t p = 1; p < programs; ++p) {
            const auto& through = ms[p];
            std::printf("start to product running, %s (%d pairs%s): vl.exe median %.2f ms (%.2f-%.2f), product "
                        "directly %.2f ms; median per-pair ratio %.2f (smallest %.2f, largest %.2f); goal 1.1x + 10 ms "
                        "= %.2f ms: %s%s\n",
                        row.name, pairs, p == 1 ? "" : ", the earlier agent", Median(through), Smallest(through),
                        Largest(through), Median(ms[0]), Median(ratios[p]), Smallest(ratios[p]), Largest(ratios[p]),
                        goal, Median(through) <= goal ? "met" : "not met",
                        Median(through) >= static_cast<double>(kLimit.count()) ? " (not running within the limit)" : "");
        }
        if (!againstEarlier.empty())
            std::printf("  this agent against the earlier one, per round: median ratio %.2f (smallest %.2f, largest "
                        "%.2f)\n",
                        Median(againstEarlier), Smallest(againstEarlier), Largest(againstEarlier));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string agentFile = argc > 2 ? argv[2] : VELLUM_AGENT;
    std::vector<std::string> startAgents{agentFile};
    if (argc > 3)
        startAgents.push_back(argv[3]);
    const fs::path scratch = fs::temp_directory_path() / ("vellum-agent-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "product");
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    ::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    fs::create_directories(scratch / "tmp");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("VELLUM_APP_DIR");
    int result = 0;
    {
        test::TestServers servers(scratch / "servers");
        TvlServer server;
        server.Protocol = "http:";
        server.VersionNumber = "1.00.00";
        platform::SaveModelFile(scratch / "update_01.inf", server);
        std::string bytes;
        platform::ReadWholeFile((scratch / "update_01.inf").string(), bytes);
        servers.PutFile("bench/update_01.inf", bytes);

        TvlClient client;
        client.AppName = "Bench";
        client.AppFile = "bench-product";
        client.RunMode = TvlRunMode::rmHide;
        client.LaunchApp = false;  // the run ends with its check
        TInfoFile& entry = client.InfoFiles.Add();
        entry.URLPrefix = "http:";
        entry.URL = "127.0.0.1/bench";
        entry.Port = servers.HttpPort();
        entry.FileName = "update_01.inf";
        entry.VersionControl = TvlVersionControl::byVersion;
        entry.VersionNumber = "1.00.00";
        platform::SaveModelFile(scratch / "product" / "vl.inf", client);
        const std::string agent = (scratch / "product" / "vl.exe").string();
        fs::copy_file(agentFile, agent);
        const std::string url = servers.HttpUrl() + "/bench/update_01.inf";
        const std::string curlTarget = (scratch / "curl.inf").string();
        const std::vector<std::string> curl = {"/usr/bin/curl", "-s", "-o", curlTarget, url};

        StartRows(scratch, startAgents, servers.HttpPort(), pairs);

        Run({agent});  // warm the page cache for both
        Run(curl);
        std::vector<double> agentMs, curlMs, ratios, agentRss, curlRss, loadMs, engineMs;
        for (int i = 0; i < pairs; ++i) {
            Sample a, c;
            if (i % 2 == 0) {
                a = Run({agent});
                c = Run(curl);
            } else {
                c = Run(curl);
                a = Run({agent});
            }
            if (a.status != 0 || c.status != 0) {
                std::fprintf(stderr, "a run failed: agent %d, curl %d\n", a.status, c.status);
                result = 1;
                break;
            }
            loadMs.push_back(Run({agent, "--version"}).ms);
            engineMs.push_back(Run({agent, "--status"}).ms);
            agentMs.push_back(a.ms);
            curlMs.push_back(c.ms);
            ratios.push_back(a.ms / c.ms);
            agentRss.push_back(static_cast<double>(a.maxRssKiB));
            curlRss.push_back(static_cast<double>(c.maxRssKiB));
        }
        const auto requests = servers.HttpLog("/bench/update_01.inf");
        if (result == 0) {
            std::printf("agent run finding no update (hidden, HTTP, %d pairs): median %.1f ms; curl %.1f ms; "
                        "median per-pair ratio %.2f (smallest %.2f, largest %.2f)\n",
                        pairs, Median(agentMs), Median(curlMs), Median(ratios),
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()));
            std::printf("of which loading vl.exe alone (vl.exe --version): median %.1f ms; with its engine "
                        "(vl.exe --status, no check): median %.1f ms\n",
                        Median(loadMs), Median(engineMs));
            std::printf("peak resident memory: agent median %.0f KiB, curl median %.0f KiB\n", Median(agentRss),
                        Median(curlRss));
            std::printf("requests nginx answered for the file: %zu (one per agent run, one per curl run, "
                        "with the warm-up)\n",
                        requests.size());
        }
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return result;
}
