// Throughput of InetDownloadFile against the curl command-line tool: both fetch the same 1 GiB
// file from nginx over loopback, in turns, first into a file below $TMPDIR, then into a file in
// /dev/shm (memory: the transfer without the disk); prints each run, the median ratio of throughputs and
// the CPU seconds each client spent (steadier than wall time on a busy machine).
//   vellum_bench_inet [runs] [MiB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "bench/Median.h"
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

using vellum::bench::Median;

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
    const fs::path base = fs::temp_directory_path() / ("vellum-bench-inet-" + std::to_string(::getpid()));
    double bytes = static_cast<double>(mib << 20);

    {
        vellum::test::TestServers servers(base);
        WriteBigFile(servers.DocumentRoot() / "big.bin", mib);
        const std::string url = servers.HttpUrl() + "/big.bin";
        vellum::TransferRequest request;
        request.url = url;
        request.accessType = vellum::TvlAccessType::atDirect;
        request.port = servers.HttpPort();
        struct Counter : vellum::TransferObserver {
            std::uint64_t blocks = 0;
            void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override { ++blocks; }
        };

        const fs::path inMemory = fs::path("/dev/shm") / ("vellum-bench-" + std::to_string(::getpid()) + ".bin");
        for (const fs::path& output : {base / "out.bin", inMemory}) {
            std::vector<double> ours, theirs, ratios, ourCpu, theirCpu;
            std::printf("%zu MiB from nginx over loopback into %s, %d runs (MB/s)\n", mib, output.c_str(), runs);
            std::printf("%6s %10s %10s %8s %10s %10s\n", "run", "curl", "Vellum", "ratio", "curl cpu", "ours cpu");
            for (int run = 1; run <= runs; ++run) {
                auto start = Clock::now();
                double curlCpu = RunCurl(url, output);
                if (curlCpu < 0) {
                    std::fprintf(stderr, "curl failed\n");
                    return 1;
                }
                double curlRate = bytes / Seconds(start) / 1e6;
                fs::remove(output);

                Counter counter;
                const double cpuBefore = OwnCpuSeconds();
                start = Clock::now();
                bool ok = vellum::InetDownloadFile(request, output.string(), counter).ok;
                const std::uint64_t blocks = counter.blocks;
                double ourRate = bytes / Seconds(start) / 1e6;
                double cpu = OwnCpuSeconds() - cpuBefore;
                if (!ok || blocks != (mib << 20) / vellum::kInetBlockSize + 2) {
                    std::fprintf(stderr, "InetDownloadFile failed\n");
                    return 1;
                }
                fs::remove(output);

                theirs.push_back(curlRate);
                ours.push_back(ourRate);
                ratios.push_back(ourRate / curlRate);
                theirCpu.push_back(curlCpu);
                ourCpu.push_back(cpu);
                std::printf("%6d %10.0f %10.0f %8.3f %10.2f %10.2f\n", run, curlRate, ourRate, ourRate / curlRate,
                            curlCpu, cpu);
            }
            std::printf("median %10.0f %10.0f %8.3f %10.2f %10.2f\n\n", Median(theirs), Median(ours), Median(ratios),
                        Median(theirCpu), Median(ourCpu));
        }
    }
    std::error_code ec;
    fs::remove_all(base, ec);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the benchmark process: %ld KiB\n", usage.ru_maxrss);
    return 0;
}
