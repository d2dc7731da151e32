// The streaming SHA-256 of the signing library against `openssl dgst -sha256` (the same library's
// digest, with the processor's SHA instructions where it has them) on the same file (100 MiB
// unless told, warm cache), measured in pairs in alternating order (ours then openssl, openssl
// then ours, ...). Each pair gives a throughput ratio (openssl's time over ours: 1.0 is as fast,
// more is faster); the median of those ratios, with the smallest and the largest, is the figure.
// openssl's time includes starting its process (a few milliseconds), as a release script would
// pay it.
//
// Then what verifying adds to a self-update of two 50 MiB files: the size check and the SHA-256
// of each downloaded file against its signed line, and the check of a signed manifest.
// Usage: sign_bench [MiB] [pairs]. Files go under $TMPDIR and are deleted at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/Pairs.h"
#include "model/ObjectStream.h"
#include "model/TvlServer.h"
#include "sign/UpdateFolder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using vellum::bench::Median;
using vellum::bench::RatioText;
using vellum::bench::RunPair;

template <class F>
double Seconds(F&& f)
{
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteData(const std::string& path, std::size_t mib, unsigned seed)
{
    std::vector<char> block(1 << 20);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (std::size_t m = 0; m < mib; ++m) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + i / 7 + m * seed);
        std::fwrite(block.data(), 1, block.size(), f);
    }
    std::fclose(f);
}

// `openssl dgst -sha256 FILE` with its output thrown away; false when it did not run or failed.
bool OpensslDigest(const std::string& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("openssl", "openssl", "dgst", "-sha256", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace vellum;
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 9;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("vellum-sign-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "data").string();
    WriteData(file, mib, 1);

    // One of each first, so that both start with the file in the cache.
    sign::DigestOfFile(file);
    if (!OpensslDigest(file)) {
        std::fprintf(stderr, "openssl dgst did not run\n");
        return 1;
    }
    std::printf("file: %zu MiB, %d pairs in alternating order (seconds; ratio = openssl's time / our time)\n", mib,
                pairs);
    std::printf("%5s %8s %9s %7s %s\n", "pair", "ours", "openssl", "ratio", "first");
    std::vector<double> ratios, ours;
    for (int pair = 0; pair < pairs; ++pair) {
        double us = 0, them = 0;
        RunPair(
            pair, [&] { us = Seconds([&] { sign::DigestOfFile(file); }); },
            [&] { them = Seconds([&] { OpensslDigest(file); }); });
        ratios.push_back(them / us);
        ours.push_back(us);
        std::printf("%5d %8.3f %9.3f %7.3f %s\n", pair + 1, us, them, them / us, pair % 2 ? "openssl" : "ours");
    }
    std::printf("throughput ratio DigestOfFile / openssl dgst -sha256: %s\n", RatioText(ratios).c_str());
    std::printf("DigestOfFile: median %.0f MiB/s\n", static_cast<double>(mib) / Median(ours));
    fs::remove(file);

    // A signed update of two 50 MiB files, checked as the engine checks its downloads.
    TvlServer server;
    server.VersionNumber = "2.0";
    server.ServerFiles.Add().FileName = "app.bin";
    server.ServerFiles.Add().FileName = "data.bin";
    const std::string update = (dir / "update").string();
    fs::create_directories(update);
    WriteData(update + "/app.bin", 50, 3);
    WriteData(update + "/data.bin", 50, 5);
    const Bytes stream = WriteObjectStream(server);
    const std::string inf(stream.begin(), stream.end());
    const sign::PrivateKey key = sign::GenerateKey();
    const sign::PublicKey pub = sign::PublicKeyOf(key);
    const std::string sig = sign::SignManifest(sign::BuildManifest(inf, update), key);

    std::vector<double> manifestMs, filesMs;
    for (int run = 0; run < pairs; ++run) {
        sign::Manifest verified;
        manifestMs.push_back(1000 * Seconds([&] { verified = sign::VerifyManifest(pub, sig, inf); }));
        filesMs.push_back(1000 * Seconds([&] {
            for (const sign::ManifestFile& entry : verified.files)
                sign::CheckFile(entry, sign::LocalFilePath(update, entry.fileName));
        }));
    }
    std::printf("verifying a self-update of two 50 MiB files, %d runs (ms): signature and server information: "
                "median %.3f; both files' sizes and SHA-256: median %.0f, min %.0f, max %.0f\n",
                pairs, Median(manifestMs), Median(filesMs), *std::min_element(filesMs.begin(), filesMs.end()),
                *std::max_element(filesMs.begin(), filesMs.end()));
    fs::remove_all(dir);
    return 0;
}
