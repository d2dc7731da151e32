// CopyFileWithProgress against cp on the same file (512 MiB unless told, warm cache), measured in
// pairs, in alternating order (ours then cp, cp then ours, ...). Each pair gives a throughput ratio
// (cp's time over ours: 1.0 is as fast as cp, more is faster); the median of those ratios, with the
// smallest and the largest, is the figure, so that a machine that slows down or speeds up between
// runs moves both halves of a pair alike. Every run starts with nothing left to write (an untimed sync), so
// that no run pays for the previous one's writing.
// Usage: copy_bench [MiB] [pairs]. Files go under $TMPDIR and are deleted at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/Pairs.h"
#include "utils/UtilsCopy.h"
#include "platform/Process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using vellum::bench::RatioText;
using vellum::bench::RunPair;

template <class F>
double Seconds(F&& f)
{
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Counter : vellum::CopyObserver {
    std::uint64_t calls = 0;
    void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override { ++calls; }
};

// One copy by CopyFileWithProgress; the number of progress calls it made.
std::uint64_t CopyOurs(const std::string& src, const std::string& dst)
{
    Counter counter;
    vellum::CancelToken cancel;
    vellum::CopyFileWithProgress(src, dst, counter, cancel, false);
    return counter.calls;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 9;
    const char* tmp = std::getenv("TMPDIR");
    fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("vellum-copy-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string src = (dir / "source").string(), dst = (dir / "copy").string();
    {
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + i / 7);
        std::FILE* f = std::fopen(src.c_str(), "wb");
        for (std::size_t i = 0; i < mib; ++i)
            std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    auto cp = [&] { vellum::platform::RunAndWait({"/bin/cp", src, dst}); };
    // Nothing left to write, and no copy: where each timed run starts.
    auto clean = [&] {
        fs::remove(dst);
        ::sync();
    };

    // One of each first, so that both start with the source in the cache.
    CopyOurs(src, dst);
    fs::remove(dst);
    cp();

    std::printf("file: %zu MiB, %d pairs in alternating order (seconds; ratio = their time / our time)\n", mib,
                pairs);
    std::printf("%5s %8s %8s %7s %s\n", "pair", "ours", "cp", "ratio", "first");
    std::vector<double> ratios;
    std::uint64_t calls = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        double ours = 0, theirs = 0;
        RunPair(
            pair,
            [&] {
                clean();
                ours = Seconds([&] { calls = CopyOurs(src, dst); });
            },
            [&] {
                clean();
                theirs = Seconds(cp);
            });
        ratios.push_back(theirs / ours);
        std::printf("%5d %8.3f %8.3f %7.3f %s\n", pair + 1, ours, theirs, theirs / ours, pair % 2 ? "cp" : "ours");
    }
    fs::remove_all(dir);

    std::printf("progress calls per copy: %llu\n", static_cast<unsigned long long>(calls));
    std::printf("throughput ratio CopyFileWithProgress / cp: %s\n", RatioText(ratios).c_str());
    return 0;
}
