// Figures of vlstream for release scripts, whole processes run from outside, in rounds whose order
// rotates (ours, the anchor, an earlier vlstream when given; then the anchor first, and so on):
//  1. `vlstream sign` of an update of 10,000 small files (200 bytes to 4 KiB) against one
//     `openssl dgst -sha256` over the same files;
//  2. `vlstream check-deployment` of a project whose update lists 1,000 small files on nginx
//     (127.0.0.1) against one `curl -K` fetching the same files (the server information file and
//     every update file) into a folder.
// Per row: the median time of each side and the per-round time ratio (vlstream over the anchor),
// median with the smallest and the largest; with an earlier vlstream, the per-round ratio of this
// one over the earlier one too.
// Usage: tools_bench [rounds [vlstream [earlier-vlstream]]]   (default 7 rounds, this build's vlstream)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/Pairs.h"
#include "deploy/ProjectSigning.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/SaveModelFile.h"
#include "servers/TestServers.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum;
using Clock = std::chrono::steady_clock;
using bench::Median;
using bench::RatioText;

using Command = std::vector<std::string>;

// Runs `argv` to its end with its output thrown away: milliseconds, or a negative value when it
// did not start or did not end with 0.
double TimedRun(const Command& argv)
{
    const auto start = Clock::now();
    const std::optional<int> status = platform::RunAndWait(argv);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return status == 0 ? ms : -1;
}

// Bytes of a small file that differ from file to file.
std::string SmallFile(int i)
{
    std::string bytes(200 + static_cast<std::size_t>(i * 397) % 3897, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>(k * 31 + static_cast<std::size_t>(i) * 7);
    return bytes;
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs each command once per round in rotating order; index 0 is the anchor, 1 this vlstream, 2 an
// earlier one. Prints the row; false when a run failed.
bool Rounds(const char* row, const std::vector<Command>& commands, int rounds)
{
    std::vector<std::vector<double>> ms(commands.size());
    std::vector<double> ratios, againstEarlier;
    for (const Command& command : commands)
        TimedRun(command);  // warms the page cache for each
    for (int i = 0; i < rounds; ++i) {
        std::vector<double> round(commands.size());
        for (std::size_t j = 0; j < commands.size(); ++j) {
            const std::size_t p = (static_cast<std::size_t>(i) + j) % commands.size();
            round[p] = TimedRun(commands[p]);
            if (round[p] < 0) {
                std::fprintf(stderr, "%s: %s failed\n", row, commands[p][0].c_str());
                return false;
            }
        }
        for (std::size_t p = 0; p < commands.size(); ++p)
            ms[p].push_back(round[p]);
        ratios.push_back(round[1] / round[0]);
        if (commands.size() > 2)
            againstEarlier.push_back(round[1] / round[2]);
    }
    std::printf("%s, %d rounds in rotating order: vlstream median %.0f ms, anchor median %.0f ms; time ratio "
                "vlstream / anchor %s\n",
                row, rounds, Median(ms[1]), Median(ms[0]), RatioText(ratios).c_str());
    if (!againstEarlier.empty())
        std::printf("  earlier vlstream median %.0f ms; time ratio this / earlier %s\n", Median(ms[2]),
                    RatioText(againstEarlier).c_str());
    return true;
}

// The same rows for this and an earlier vlstream: the commands with "{vlstream}" replaced.
std::vector<Command> WithVlstreams(const Command& anchor, const Command& ours, const std::vector<std::string>& vlstreams)
{
    std::vector<Command> commands{anchor};
    for (const std::string& vlstream : vlstreams) {
        Command command = ours;
        command[0] = vlstream;
        commands.push_back(command);
    }
    return commands;
}

bool SignRow(const fs::path& scratch, const std::vector<std::string>& vlstreams, int rounds)
{
    constexpr int kFiles = 10000;
    const fs::path update = scratch / "sign" / "update";
    TvlServer server;
    server.VersionNumber = "2.0";
    Command openssl = {"/usr/bin/openssl", "dgst", "-sha256"};
    for (int i = 0; i < kFiles; ++i) {
        const std::string folder = "d" + std::to_string(i / 100), name = "f" + std::to_string(i) + ".dat";
        const std::string bytes = SmallFile(i);
        WriteBytes(update / folder / name, bytes);
        TServerFile& file = server.ServerFiles.Add();
        file.FileName = folder + "\\" + name;
        file.FileSize = static_cast<std::int32_t>(bytes.size());
        openssl.push_back((update / folder / name).string());
    }
    const std::string inf = (scratch / "sign" / "app.inf").string();
    const std::string key = (scratch / "sign" / "release.key").string();
    platform::SaveModelFile(inf, server);
    if (TimedRun({vlstreams[0], "keygen", key}) < 0) {
        std::fprintf(stderr, "vlstream keygen failed\n");
        return false;
    }
    const Command sign = {"vlstream", "sign", "--key", key, inf, update.string()};
    return Rounds("vlstream sign of 10,000 small files against openssl dgst -sha256 over them",
                  WithVlstreams(openssl, sign, vlstreams), rounds);
}

// The distinct connections and the requests of one run of `command` that makes `requests` of them,
// from nginx's log.
std::pair<std::size_t, std::size_t> Connections(const test::TestServers& servers, const Command& command,
                                                std::size_t requests)
{
    const std::size_t before = servers.HttpLog("/deploy/").size();
    TimedRun(command);
    const std::vector<std::string> log = servers.HttpLog("/deploy/", before + requests);
    std::vector<std::string> connections;
    for (std::size_t i = before; i < log.size(); ++i) {
        const auto at = log[i].rfind(" conn=");
        if (at != std::string::npos)
            connections.push_back(log[i].substr(at));
    }
    std::sort(connections.begin(), connections.end());
    const auto distinct = std::unique(connections.begin(), connections.end()) - connections.begin();
    return {static_cast<std::size_t>(distinct), log.size() - before};
}

bool DeploymentRow(const fs::path& scratch, const std::vector<std::string>& vlstreams, int rounds)
{
    constexpr int kFiles = 1000;
    test::TestServers servers(scratch / "servers");
    const fs::path out = scratch / "deploy" / "out";
    const fs::path release = scratch / "deploy" / "release";
    const fs::path fetched = scratch / "deploy" / "curl";
    fs::create_directories(out);
    fs::create_directories(fetched);

    TvlClient client;
    TInfoFile& entry = client.InfoFiles.Add();
    entry.FileName = "app_01.inf";
    entry.URLPrefix = "http:";
    entry.URL = "127.0.0.1/deploy";
    entry.Port = servers.HttpPort();
    platform::SaveModelFile(out / "vl.inf", client);

    TvlServer server;
    server.Protocol = "http:";
    server.FilePath = "127.0.0.1/deploy/files/";
    server.Port = servers.HttpPort();
    server.VersionNumber = "2.0";
    // curl's configuration: every file of the deployment, each into a file of its own.
    std::string config = "silent\nfail\nnoproxy = \"*\"\n";
    auto fetch = [&](const std::string& remote, const std::string& local) {
        config += "url = \"" + servers.HttpUrl() + "/deploy/" + remote + "\"\noutput = \"" + (fetched / local).string() +
                  "\"\n";
    };
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".dat";
        const std::string bytes = SmallFile(i);
        WriteBytes(release / name, bytes);
        servers.PutFile("deploy/files/" + name, bytes);
        server.ServerFiles.Add().FileName = name;
        fetch("files/" + name, name);
    }
    platform::SaveModelFile(out / "app_01.inf", server);
    std::string info;
    platform::ReadWholeFile((out / "app_01.inf").string(), info);
    servers.PutFile("deploy/app_01.inf", info);
    fetch("app_01.inf", "app_01.inf");
    const fs::path curlConfig = scratch / "deploy" / "curl.conf";
    WriteBytes(curlConfig, config);

    const std::string project = (scratch / "deploy" / "app.dat").string();
    platform::WriteIniValue(project, "Directory", "Path", out.string() + "/");
    platform::WriteIniValue(project, "Directory", "ClientFile", "vl.inf");
    deploy::WriteSigningOn(project, false);
    deploy::WriteLocalFolder(project, "app_01.inf", release.string());

    const Command curl = {"/usr/bin/curl", "-K", curlConfig.string()};
    const Command check = {"vlstream", "check-deployment", project};
    const bool ok = Rounds("vlstream check-deployment of 1,000 small files against one curl -K fetching them",
                           WithVlstreams(curl, check, vlstreams), rounds);
    if (ok) {
        const auto ours = Connections(servers, WithVlstreams(curl, check, vlstreams)[1], kFiles + 1);
        const auto theirs = Connections(servers, curl, kFiles + 1);
        std::printf("  one run as nginx saw it: vlstream %zu requests over %zu connections, curl %zu over %zu\n",
                    ours.second, ours.first, theirs.second, theirs.first);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<std::string> vlstreams{argc > 2 ? argv[2] : VELLUM_VLSTREAM};
    if (argc > 3)
        vlstreams.push_back(argv[3]);
    for (std::string& vlstream : vlstreams)
        vlstream = fs::absolute(vlstream).string();
    const fs::path scratch = fs::temp_directory_path() / ("vellum-tools-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    const bool ok = SignRow(scratch, vlstreams, rounds) && DeploymentRow(scratch, vlstreams, rounds);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return ok ? 0 : 1;
}
