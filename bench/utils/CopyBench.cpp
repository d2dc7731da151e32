// CopyFileWithProgress against cp on the same 512 MiB file (warm cache, median of five runs each).
// Usage: copy_bench [MiB]. Files go under $TMPDIR and are deleted at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/UtilsCopy.h"
#include "platform/Process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double Seconds(F&& f)
{
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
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

    std::vector<double> ours, cp;
    std::uint64_t calls = 0;
    for (int run = 0; run < 5; ++run) {
        fs::remove(dst);
        ours.push_back(Seconds([&] {
            struct Counter : vellum::CopyObserver {
                std::uint64_t& calls;
                explicit Counter(std::uint64_t& c) : calls(c) {}
                void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override { ++calls; }
            } counter(calls);
            vellum::CancelToken cancel;
            vellum::CopyFileWithProgress(src, dst, counter, cancel, false);
        }));
        fs::remove(dst);
        cp.push_back(Seconds([&] { vellum::platform::RunAndWait({"/bin/cp", src, dst}); }));
    }
    fs::remove_all(dir);

    const double a = Median(ours), b = Median(cp);
    std::printf("file: %zu MiB, progress calls per copy: %llu\n", mib, static_cast<unsigned long long>(calls / 5));
    std::printf("CopyFileWithProgress: %.3f s (%.0f MiB/s)\n", a, static_cast<double>(mib) / a);
    std::printf("cp:                   %.3f s (%.0f MiB/s)\n", b, static_cast<double>(mib) / b);
    std::printf("time ratio CopyFileWithProgress / cp: %.2f\n", a / b);
    return 0;
}
