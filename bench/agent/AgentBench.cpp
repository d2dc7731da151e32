// Figures of the client agent, printed for the issue notes: a whole run of vl.exe (start to exit)
// that checks over HTTP (nginx on 127.0.0.1) and finds no newer version, against `curl` fetching
// the same server information file; runs in pairs, in alternating order; and the peak resident
// memory of both. The time vl.exe --version takes shows what loading the program costs alone.
// Usage: agent_bench [pairs]   (default 21)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Median.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/AtomicFile.h"
#include "platform/ModelFile.h"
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

// Runs `argv` to its end with its output thrown away.
Sample Run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Sample sample;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        struct rusage usage {};
        int status = 0;
        ::wait4(pid, &status, 0, &usage);
        sample.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        sample.maxRssKiB = usage.ru_maxrss;
        sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return sample;
}

using vellum::bench::Median;

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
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
        fs::copy_file(VELLUM_AGENT, agent);
        const std::string url = servers.HttpUrl() + "/bench/update_01.inf";
        const std::string curlTarget = (scratch / "curl.inf").string();
        const std::vector<std::string> curl = {"/usr/bin/curl", "-s", "-o", curlTarget, url};

        Run({agent});  // warm the page cache for both
        Run(curl);
        std::vector<double> agentMs, curlMs, ratios, agentRss, curlRss, loadMs;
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
            std::printf("of which loading the program (vl.exe --version): median %.1f ms\n", Median(loadMs));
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
