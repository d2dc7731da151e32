// Throughput of InetDownloadFile against the curl command-line tool: both fetch the same file
// (1 GiB unless told) from nginx over loopback, in pairs in alternating order (ours then curl, curl
// then ours, ...), like with like in three rows:
//   - into a file below $TMPDIR, both synced: our durable download against curl followed by an
//     fsync of its file (equally durable when the clock stops);
//   - into a file below $TMPDIR, neither synced;
//   - into a file in /dev/shm, neither synced (memory: the transfer without the disk).
// Every run starts with nothing left to write (an untimed sync). Prints each pair, and per row the
// median of the per-pair throughput ratios (ours over curl's) with the smallest and the largest, and
// the CPU seconds each client spent (steadier than wall time on a busy machine).
//   vellum_bench_inet [pairs] [MiB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "bench/Pairs.h"
#include "inet/InetTransfer.h"
#include "servers/TestServers.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void WriteBigFile(const fs::path& path, std::size_t mib)
{
    const std::string chunk = vellum::test::PatternBytes(251 * 4096);  // whole pattern periods
    std::ofstream out(path, std::ios::binary);
    std::size_t left = mib << 20;
    while (left > 0) {
        std::size_t n = std::min(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double CpuSeconds(const rusage& u)
{
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs curl; its CPU seconds, or a negative value when it failed.
double RunCurl(const std::string& url, const fs::path& output)
{
    std::vector<std::string> args = {"curl", "-s", "--noproxy", "*", "-o", output.string(), url};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return CpuSeconds(usage);
}

double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// Makes what was written to `path` durable, as a script would after curl; false when it could not.
bool SyncFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

struct Row {
    fs::path output;
    bool synced;
    const char* what;
};

using vellum::bench::Median;
using vellum::bench::RatioText;
using vellum::bench::RunPair;

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
    const fs::path base = fs::temp_directory_path() / ("vellum-bench-inet-" + std::to_string(::getpid()));
    double bytes = static_cast<double>(mib << 20);

    {
        vellum::test::TestServers servers(base);
        WriteBigFile(servers.DocumentRoot() / "big.bin", mib);
        const std::string url = servers.HttpUrl() + "/big.bin";
        struct Counter : vellum::TransferObserver {
            std::uint64_t blocks = 0;
            void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override { ++blocks; }
        };

        const fs::path inMemory = fs::path("/dev/shm") / ("vellum-bench-" + std::to_string(::getpid()) + ".bin");
        const Row rows[] = {
            {base / "out.bin", true, "both synced (ours durable; curl, then fsync of its file)"},
            {base / "out.bin", false, "neither synced"},
            {inMemory, false, "neither synced (memory)"},
        };
        for (const Row& row : rows) {
            vellum::TransferRequest request;
            request.url = url;
            request.accessType = vellum::TvlAccessType::atDirect;
            request.port = servers.HttpPort();
            request.durable = row.synced;
            std::vector<double> ours, theirs, ratios, ourCpu, theirCpu;
            std::printf("%zu MiB from nginx over loopback into %s, %s; %d pairs in alternating order (MB/s)\n", mib,
                        row.output.c_str(), row.what, pairs);
            std::printf("%6s %10s %10s %8s %10s %10s %s\n", "pair", "curl", "Vellum", "ratio", "curl cpu", "ours cpu",
                        "first");
            bool failed = false;
            for (int pair = 0; pair < pairs && !failed; ++pair) {
                double curlRate = 0, curlCpu = 0, ourRate = 0, cpu = 0;
                auto runCurl = [&] {
                    ::sync();
                    const auto start = Clock::now();
                    curlCpu = RunCurl(url, row.output);
                    if (curlCpu < 0 || (row.synced && !SyncFile(row.output))) {
                        std::fprintf(stderr, "curl failed\n");
                        failed = true;
                    }
                    curlRate = bytes / Seconds(start) / 1e6;
                    fs::remove(row.output);
                };
                auto runOurs = [&] {
                    ::sync();
                    Counter counter;
                    const double cpuBefore = OwnCpuSeconds();
                    const auto start = Clock::now();
                    const bool ok = vellum::InetDownloadFile(request, row.output.string(), counter).ok;
                    ourRate = bytes / Seconds(start) / 1e6;
                    cpu = OwnCpuSeconds() - cpuBefore;
                    if (!ok || counter.blocks != (mib << 20) / vellum::kInetBlockSize + 2) {
                        std::fprintf(stderr, "InetDownloadFile failed\n");
                        failed = true;
                    }
                    fs::remove(row.output);
                };
                RunPair(pair, runOurs, runCurl);
                if (failed)
                    return 1;
                theirs.push_back(curlRate);
                ours.push_back(ourRate);
                ratios.push_back(ourRate / curlRate);
                theirCpu.push_back(curlCpu);
                ourCpu.push_back(cpu);
                std::printf("%6d %10.0f %10.0f %8.3f %10.2f %10.2f %s\n", pair + 1, curlRate, ourRate, ourRate / curlRate,
                            curlCpu, cpu, pair % 2 ? "curl" : "Vellum");
            }
            std::printf("median %10.0f %10.0f %8s %10.2f %10.2f\n", Median(theirs), Median(ours), "", Median(theirCpu),
                        Median(ourCpu));
            std::printf("throughput ratio InetDownloadFile / curl, %s: %s\n\n", row.what, RatioText(ratios).c_str());
        }
    }
    std::error_code ec;
    fs::remove_all(base, ec);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the benchmark process: %ld KiB\n", usage.ru_maxrss);
    return 0;
}
