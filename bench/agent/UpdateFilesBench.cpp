// An agent update of 1, 100 and 1,000 small files from nginx (127.0.0.1), from starting vl.exe to
// the product running again, against a script doing the same by hand: one curl process fetching
// every file (one -o per URL), sha256sum checking them, one mv putting them in place, then the
// product. Whole processes, run from outside, in rounds whose order rotates (the script, the
// agent, an earlier agent when given; then the agent first, and so on), each in a fresh copy of
// the product folder.
//
// The agent's run is the one of a user who keeps the product open: vl.exe starts the product
// (which stays), finds 1.01 > 1.00, asks, downloads, asks to close the product, hands over to the
// updater, which replaces the files and starts `vl.exe --updated`, which starts the product again;
// the clock stops when that product runs. The agent is the build made for tests, which takes the
// answers to its questions from VL_TEST_ANSWERS (no display is used). The update is signed and
// vl.pub lies beside vl.exe, so the agent checks each file's SHA-256 as the script does. The
// script syncs nothing; the agent makes its files durable.
//
// Per size: the median time of each side and the per-round time ratio (agent over script), median
// with the smallest and the largest; with an earlier agent, the ratio of this agent over it too.
// Usage: agent_update_bench [rounds [agent [earlier-agent]]]   (default 5 rounds, this build's
// test agent)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Pairs.h"
#include "model/Moment.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/AtomicFile.h"
#include "platform/Process.h"
#include "platform/SaveModelFile.h"
#include "servers/TestServers.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/Sha256.h"
#include "sign/Timestamp.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum;
using Clock = std::chrono::steady_clock;
using bench::Median;
using bench::RatioText;

constexpr const char* kProduct = "bench-product";
constexpr std::chrono::seconds kLimit{120};

struct Started {
    long long ns = 0;
    pid_t pid = 0;
};

// The runs of the product recorded in `path`, oldest first.
std::vector<Started> ProductRuns(const fs::path& path)
{
    std::vector<Started> runs;
    std::ifstream in(path);
    for (Started run; in >> run.ns >> run.pid;)
        runs.push_back(run);
    return runs;
}

long long Nanoseconds(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

std::string FileName(int i) { return "f" + std::to_string(i) + ".dat"; }

// The bytes of file `i` in version `version`: small, and different from file to file.
std::string Content(int i, int version)
{
    std::string bytes(200 + static_cast<std::size_t>(i * 397) % 3897, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>(k * 31 + static_cast<std::size_t>(i) * 7 + static_cast<std::size_t>(version));
    return bytes;
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string BytesOf(const fs::path& path)
{
    std::string bytes;
    platform::ReadWholeFile(path.string(), bytes);
    return bytes;
}

// The processes whose program lies below `folder` (vl.exe, the updater, the product).
std::vector<pid_t> ProcessesBelow(const fs::path& folder)
{
    const std::string prefix = folder.string() + "/";
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        std::error_code linkError;
        const std::string exe = fs::read_symlink(entry.path() / "exe", linkError).string();
        if (!linkError && exe.rfind(prefix, 0) == 0)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// Ends what a run left running (the product that stays, a late updater) and waits until nothing
// runs from `folder` any more, so that the next run starts on a quiet machine.
void Quiet(const fs::path& folder)
{
    const auto deadline = Clock::now() + kLimit;
    while (Clock::now() < deadline) {
        const auto running = ProcessesBelow(folder);
        if (running.empty())
            return;
        for (pid_t pid : running) {
            std::error_code gone;
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", gone).filename() == kProduct)
                ::kill(pid, SIGTERM);
        }
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// One size of update: its files on nginx, the signed server information file, and what both
// sides need to start from a fresh product folder.
class Update {
public:
    Update(test::TestServers& servers, const fs::path& scratch, int files)
        : servers_(servers), files_(files), folder_(scratch / ("update" + std::to_string(files))),
          place_("upd" + std::to_string(files))
    {
        fs::create_directories(folder_);
        TvlServer server;
        server.Protocol = "http:";
        server.FilePath = "127.0.0.1/" + place_ + "/files/";
        server.Port = servers.HttpPort();
        server.VersionNumber = "1.01";
        server.VersionDate = "2026-11-01 10:00:00";
        std::string sums;
        std::map<std::string, sign::Digest> digests;
        for (int i = 0; i < files; ++i) {
            const std::string bytes = Content(i, 1);
            TServerFile& file = server.ServerFiles.Add();
            file.FileName = FileName(i);
            file.FileSize = static_cast<std::int32_t>(bytes.size());
            servers.PutFile(place_ + "/files/" + FileName(i), bytes);
            digests[FileName(i)] = sign::DigestOf(bytes);
            sums += digests[FileName(i)].sha256 + "  " + FileName(i) + "\n";
        }
        platform::SaveModelFile(folder_ / "update_01.inf", server);
        const std::string info = BytesOf(folder_ / "update_01.inf");
        servers.PutFile(place_ + "/update_01.inf", info);
        const sign::PrivateKey key = sign::GenerateKey();
        sign::WritePublicKey((folder_ / "vl.pub").string(), sign::PublicKeyOf(key));
        const auto digestOf = [&](const std::string& name) { return digests.at(name); };
        const std::string signature = sign::SignManifest(sign::MakeManifest(server, info, digestOf), key);
        servers.PutFile(place_ + "/update_01.inf.sig", signature);
        const sign::Timestamp fresh = sign::MakeTimestamp(signature, Now(), sign::kDefaultTimestampLifetime);
        servers.PutFile(place_ + "/update_01.inf.ts", sign::SignTimestamp(fresh, key));
        WriteBytes(folder_ / "SHA256SUMS", sums);
    }

    // A product folder as installed: the product, the old files, and for the agent vl.exe, vl.inf
    // and vl.pub.
    fs::path FreshFolder(const std::string& name, const std::string& agent) const
    {
        const fs::path folder = folder_ / name;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        fs::copy_file(VELLUM_BENCH_PRODUCT, folder / kProduct);
        for (int i = 0; i < files_; ++i)
            WriteBytes(folder / FileName(i), Content(i, 0));
        if (agent.empty())
            return folder;
        fs::copy_file(agent, folder / "vl.exe");
        fs::copy_file(folder_ / "vl.pub", folder / "vl.pub");
        // What the manager writes for a new project, where it differs from a bare TvlClient: the
        // connection kept between requests and the normal priority (a bare one runs at the lowest,
        // which on a busy machine measures the other users rather than the agent).
        TvlClient client;
        client.InternetOptions = static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection));
        client.CacheOptions = static_cast<TvlCacheOptions>(Bit(TvlCacheOption::coReloadIfNoExpireInformation) |
                                                           Bit(TvlCacheOption::coReloadUpdatedObjects) |
                                                           Bit(TvlCacheOption::coCreateTempFilesIfCantCache));
        client.ThreadPriority = TThreadPriority::tpNormal;
        client.TransferBufferSize = 4096;
        client.AppName = "Bench update";
        client.AppFile = kProduct;
        client.LaunchParams = "--stay";
        client.Schedule = TvlSchedule::schStart;
        client.AutoCheckDelay = 0;
        TInfoFile& entry = client.InfoFiles.Add();
        entry.URLPrefix = "http:";
        entry.URL = "127.0.0.1/" + place_;
        entry.Port = servers_.HttpPort();
        entry.FileName = "update_01.inf";
        entry.VersionControl = TvlVersionControl::byVersion;
        entry.VersionNumber = "1.00";
        platform::SaveModelFile(folder / "vl.inf", client);
        return folder;
    }

    // The script of the other side, for a fresh folder: fetch into a staging folder, check, move.
    fs::path Script(const fs::path& folder) const
    {
        const fs::path staging = folder / "staging";
        fs::create_directories(staging);
        std::ostringstream script;
        script << "set -e\ncd '" << staging.string() << "'\ncurl -s --fail --noproxy '*'";
        for (int i = 0; i < files_; ++i)
            script << " -o " << FileName(i) << " " << servers_.HttpUrl() << "/" << place_ << "/files/" << FileName(i);
        script << "\nsha256sum --quiet -c '" << (folder_ / "SHA256SUMS").string() << "'\nmv -f -t '" << folder.string()
               << "' --";
        for (int i = 0; i < files_; ++i)
            script << " " << FileName(i);
        script << "\nexec '" << (folder / kProduct).string() << "'\n";
        const fs::path path = folder / "update.sh";
        WriteBytes(path, script.str());
        return path;
    }

    // Every file of `folder` has its new bytes.
    bool Updated(const fs::path& folder) const
    {
        for (int i = 0; i < files_; ++i)
            if (BytesOf(folder / FileName(i)) != Content(i, 1))
                return false;
        return true;
    }

    int Files() const { return files_; }

private:
    test::TestServers& servers_;
    int files_;
    fs::path folder_;
    std::string place_;
};

// Milliseconds from starting `argv` until the product has recorded its run number `runs` in
// `started`; nothing when it did not within the limit.
std::optional<double> UntilProductRuns(const std::vector<std::string>& argv, const fs::path& started, std::size_t runs)
{
    std::error_code ignored;
    fs::remove(started, ignored);
    const auto start = Clock::now();
    std::string error;
    if (!platform::StartDetached(argv, &error)) {
        std::fprintf(stderr, "%s did not start: %s\n", argv[0].c_str(), error.c_str());
        return std::nullopt;
    }
    while (Clock::now() - start < kLimit) {
        const auto recorded = ProductRuns(started);
        if (recorded.size() >= runs)
            return static_cast<double>(recorded[runs - 1].ns - Nanoseconds(start)) / 1e6;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::nullopt;
}

// One run of side `side` (0 the script, 1... the agents) in a fresh folder; milliseconds, or
// nothing when it failed.
std::optional<double> RunSide(const Update& update, const fs::path& scratch, const std::vector<std::string>& agents,
                              std::size_t side)
{
    // Nothing remembered (a check is due, 1.00 is installed) and nothing left in the temporary folder.
    std::error_code ignored;
    fs::remove_all(scratch / "config", ignored);
    fs::remove_all(scratch / "tmp", ignored);
    fs::create_directories(scratch / "tmp");
    const std::string name = "side" + std::to_string(side);
    const fs::path folder = update.FreshFolder(name, side == 0 ? std::string() : agents[side - 1]);
    const fs::path started = scratch / "started";
    std::optional<double> ms;
    if (side == 0)
        ms = UntilProductRuns({"/bin/sh", update.Script(folder).string()}, started, 1);
    else
        ms = UntilProductRuns({(folder / "vl.exe").string()}, started, 2);
    Quiet(scratch);
    if (ms && !update.Updated(folder)) {
        std::fprintf(stderr, "%s: the files were not all updated\n", folder.c_str());
        ms.reset();
    }
    if (!ms)
        std::fprintf(stderr, "%s: no product run within %lld s; vl.log:\n%s\n", folder.c_str(),
                     static_cast<long long>(kLimit.count()), BytesOf(folder / "vl.log").c_str());
    return ms;
}

bool Rounds(const Update& update, const fs::path& scratch, const std::vector<std::string>& agents, int rounds)
{
    const std::size_t sides = agents.size() + 1;
    std::vector<std::vector<double>> ms(sides);
    std::vector<double> ratios, againstEarlier;
    for (std::size_t side = 0; side < sides; ++side)
        if (!RunSide(update, scratch, agents, side))  // warms the page cache for each
            return false;
    for (int i = 0; i < rounds; ++i) {
        std::array<double, 3> round{};  // the script, this agent, an earlier one
        for (std::size_t j = 0; j < sides; ++j) {
            const std::size_t side = (static_cast<std::size_t>(i) + j) % sides;
            const auto run = RunSide(update, scratch, agents, side);
            if (!run)
                return false;
            round[side] = *run;
        }
        for (std::size_t side = 0; side < sides; ++side)
            ms[side].push_back(round[side]);
        ratios.push_back(round[1] / round[0]);
        if (sides > 2)
            againstEarlier.push_back(round[1] / round[2]);
    }
    std::printf("agent update of %d small file%s, start to product running again, %d rounds in rotating order: "
                "agent median %.0f ms (%.0f-%.0f), script median %.0f ms (%.0f-%.0f); time ratio agent / script %s\n",
                update.Files(), update.Files() == 1 ? "" : "s", rounds, Median(ms[1]),
                *std::min_element(ms[1].begin(), ms[1].end()), *std::max_element(ms[1].begin(), ms[1].end()),
                Median(ms[0]), *std::min_element(ms[0].begin(), ms[0].end()),
                *std::max_element(ms[0].begin(), ms[0].end()), RatioText(ratios).c_str());
    if (!againstEarlier.empty())
        std::printf("  earlier agent median %.0f ms; time ratio this / earlier %s\n", Median(ms[2]),
                    RatioText(againstEarlier).c_str());
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::string> agents{fs::absolute(argc > 2 ? argv[2] : VELLUM_TEST_AGENT).string()};
    if (argc > 3)
        agents.push_back(fs::absolute(argv[3]).string());
    const fs::path scratch = fs::temp_directory_path() / ("vellum-agent-update-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "tmp");
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    ::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    ::setenv("VLBENCH_STARTED", (scratch / "started").c_str(), 1);
    ::setenv("VL_TEST_ANSWERS", "Yes,Ok,Yes", 1);  // update, restart, close the product
    ::setenv("VL_TEST_QUESTIONS", (scratch / "questions.txt").c_str(), 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VELLUM_APP_DIR"})
        ::unsetenv(name);
    bool ok = true;
    {
        test::TestServers servers(scratch / "servers");
        for (int files : {1, 100, 1000}) {
            const Update update(servers, scratch, files);
            ok = Rounds(update, scratch, agents, rounds) && ok;
        }
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return ok ? 0 : 1;
}
