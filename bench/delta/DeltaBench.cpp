// Patches on real pairs of files: for each pair and each method, the patch's bytes as a share of
// the new file compressed whole (zstd level 19, as the agent would otherwise fetch it), the time to
// make and to apply it, and the memory of applying it, measured in a fresh process (this program
// run again with --apply): its peak resident memory as the kernel counts it (VmHWM, which includes
// the pages of the mapped source and output files, the page cache's) and its peak anonymous memory
// (heap and stacks, sampled every millisecond), the memory the patch could ask for.
//
// Pairs: Debian's libcrypto, libssl and libcurl shared libraries of two package versions and the
// packages' whole file trees (fetched with `apt-get download` into the cache folder, from the
// configured mirror only; a pair that cannot be had is skipped), the pairs given on the command
// line (two builds of Vellum's own programs, say), and a 100 MiB pair made here.
//
// Usage: delta_bench [--cache FOLDER] [--no-large] [OLD NEW]...
// The cache defaults to $XDG_CACHE_HOME/vellum-delta-bench (~/.cache/...); work files go under
// $TMPDIR and are deleted at the end.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "delta/Patch.h"
#include "model/Errors.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Pair {
    std::string name;
    std::string oldPath, newPath;
};

template <class F>
double Seconds(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Run(const std::string& command) { return std::system(command.c_str()); }

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The package file of `package` at `version` in the cache, fetched when missing; empty when it
// cannot be had.
std::string Package(const fs::path& cache, const std::string& package, const std::string& version)
{
    for (const auto& entry : fs::directory_iterator(cache)) {
        const std::string name = entry.path().filename().string();
        std::string escaped = version;
        for (std::size_t at; (at = escaped.find(':')) != std::string::npos;)
            escaped.replace(at, 1, "%3a");
        if (name.starts_with(package + "_" + escaped + "_") && name.ends_with(".deb"))
            return entry.path().string();
    }
    std::printf("fetching %s=%s\n", package.c_str(), version.c_str());
    if (Run("cd " + Quoted(cache.string()) + " && apt-get download -q " + Quoted(package + "=" + version) +
            " >/dev/null 2>&1") != 0)
        return {};
    for (const auto& entry : fs::directory_iterator(cache))
        if (entry.path().filename().string().starts_with(package + "_") &&
            entry.path().filename().string().find(version.substr(0, version.find('-'))) != std::string::npos)
            return entry.path().string();
    return {};
}

// The Debian pairs: each library alone, and the whole file tree of each package (its tar).
void AddDebianPairs(const fs::path& cache, const fs::path& work, std::vector<Pair>& pairs)
{
    struct Versions {
        const char* package;
        const char* oldVersion;
        const char* newVersion;
        std::vector<std::pair<const char*, const char*>> files;  // pair name, path in the package
    };
    const Versions versions[] = {
        {"libssl3", "3.0.20-1~deb12u2", "3.0.22-1~deb12u2",
         {{"libcrypto.so.3", "./usr/lib/x86_64-linux-gnu/libcrypto.so.3"},
          {"libssl.so.3", "./usr/lib/x86_64-linux-gnu/libssl.so.3"}}},
        {"libcurl4", "7.88.1-10+deb12u5", "7.88.1-10+deb12u15",
         {{"libcurl.so.4.8.0", "./usr/lib/x86_64-linux-gnu/libcurl.so.4.8.0"}}},
    };
    for (const Versions& v : versions) {
        const std::string oldDeb = Package(cache, v.package, v.oldVersion);
        const std::string newDeb = Package(cache, v.package, v.newVersion);
        if (oldDeb.empty() || newDeb.empty()) {
            std::printf("skipped: %s %s to %s cannot be had\n", v.package, v.oldVersion, v.newVersion);
            continue;
        }
        const std::string tag = v.package;
        for (const auto& [which, deb] : {std::pair{"old", oldDeb}, std::pair{"new", newDeb}}) {
            const std::string tar = (work / (tag + "." + which + ".tar")).string();
            Run("dpkg-deb --fsys-tarfile " + Quoted(deb) + " > " + Quoted(tar));
            for (const auto& [name, inside] : v.files)
                Run("tar -xOf " + Quoted(tar) + " " + Quoted(inside) + " > " +
                    Quoted((work / (std::string(name) + "." + which)).string()));
        }
        for (const auto& [name, inside] : v.files)
            pairs.push_back({std::string(name) + " (" + v.oldVersion + " to " + v.newVersion + ")",
                             (work / (std::string(name) + ".old")).string(), (work / (std::string(name) + ".new")).string()});
        pairs.push_back({tag + " whole package tar", (work / (tag + ".old.tar")).string(),
                         (work / (tag + ".new.tar")).string()});
    }
}

// 100 MiB that compress about as a program does, and a new version with changes spread over it.
void MakeLargePair(const fs::path& work, std::vector<Pair>& pairs)
{
    std::mt19937 random(42);
    std::string bytes(100u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t r = random();
        // Mostly small values, as instructions and addresses are.
        bytes[i] = static_cast<char>(r & 0x0F);
        bytes[i + 1] = static_cast<char>((r >> 8) & 0xFF);
        bytes[i + 2] = static_cast<char>((r >> 16) & 0x03);
        bytes[i + 3] = 0;
    }
    std::ofstream((work / "large.old"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (std::size_t at = 1000; at + 64 < bytes.size(); at += 997'331)
        for (int k = 0; k < 64; ++k)
            bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(random());
    bytes.insert(bytes.size() / 2, std::string(300'000, 'x'));
    std::ofstream((work / "large.new"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    pairs.push_back({"100 MiB, changes every MiB", (work / "large.old").string(), (work / "large.new").string()});
}

struct ApplyFigures {
    double seconds = 0;
    long maxRssKiB = 0;
    long peakAnonKiB = 0;
    bool ok = false;
};

// Applies in a fresh process (this program with --apply), which reports its sampled anonymous peak.
ApplyFigures ApplyInChild(const std::string& self, const std::string& method, const Pair& pair,
                          const std::string& patch, const std::string& out)
{
    ApplyFigures f;
    const std::string size = std::to_string(fs::file_size(pair.newPath));
    const std::string report = out + ".report";
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(self.c_str(), self.c_str(), "--apply", method.c_str(), pair.oldPath.c_str(), patch.c_str(),
                out.c_str(), size.c_str(), report.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Not the child's rusage: Linux carries the peak of the forked copy of this process over its exec.
    std::ifstream(report) >> f.peakAnonKiB >> f.maxRssKiB;
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           Run("cmp -s " + Quoted(out) + " " + Quoted(pair.newPath)) == 0;
    fs::remove(report);
    return f;
}

// Resident minus file-backed pages of this process, in KiB.
long AnonKiB()
{
    long size = 0, resident = 0, shared = 0;
    std::ifstream("/proc/self/statm") >> size >> resident >> shared;
    return (resident - shared) * (::sysconf(_SC_PAGESIZE) / 1024);
}

int ApplyMain(char** argv)
{
    std::atomic<bool> done = false;
    std::atomic<long> peak = AnonKiB();
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), AnonKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int code = 0;
    try {
        const std::string method = argv[2];
        if (method == "zstd")
            vellum::delta::DecompressFile(argv[4], argv[5], std::strtoull(argv[6], nullptr, 10));
        else
            vellum::delta::ApplyPatch(method, argv[3], argv[4], argv[5], std::strtoull(argv[6], nullptr, 10));
    } catch (const vellum::VlError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        code = 1;
    }
    done = true;
    sampler.join();
    long hwm = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            hwm = std::strtol(line.c_str() + 6, nullptr, 10);
    std::ofstream(argv[7]) << peak.load() << " " << hwm;
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && std::string(argv[1]) == "--apply")
        return ApplyMain(argv);
    const char* home = std::getenv("HOME");
    const char* xdgCache = std::getenv("XDG_CACHE_HOME");
    fs::path cache = xdgCache && *xdgCache ? fs::path(xdgCache) / "vellum-delta-bench"
                                           : fs::path(home ? home : "/tmp") / ".cache" / "vellum-delta-bench";
    bool large = true;
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cache" && i + 1 < argc)
            cache = argv[++i];
        else if (arg == "--no-large")
            large = false;
        else
            given.push_back(arg);
    }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path work = fs::path(tmp && *tmp ? tmp : "/tmp") / ("vellum-delta-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::create_directories(cache);
    const std::string self = fs::canonical("/proc/self/exe").string();

    std::vector<Pair> pairs;
    AddDebianPairs(cache, work, pairs);
    for (std::size_t i = 0; i + 1 < given.size(); i += 2)
        pairs.push_back({fs::path(given[i + 1]).filename().string() + " (given)", given[i], given[i + 1]});
    if (large)
        MakeLargePair(work, pairs);

    std::printf("%-48s %-12s %10s %10s %7s %8s %8s %9s %9s\n", "pair", "method", "bytes", "zstd -19", "share",
                "make s", "apply s", "RSS KiB", "anon KiB");
    for (const Pair& pair : pairs) {
        const std::string whole = (work / "whole.zst").string();
        const double compressSeconds = Seconds([&] { vellum::delta::CompressFile(pair.newPath, whole); });
        const auto compressed = static_cast<double>(fs::file_size(whole));
        const ApplyFigures unzip = ApplyInChild(self, "zstd", pair, whole, (work / "out").string());
        std::printf("%-48s %-12s %10.0f %10.0f %6.1f%% %8.2f %8.2f %9ld %9ld%s\n", pair.name.c_str(), "(whole)",
                    compressed, compressed, 100.0, compressSeconds, unzip.seconds, unzip.maxRssKiB, unzip.peakAnonKiB,
                    unzip.ok ? "" : "  FAILED");
        for (const std::string_view method : {vellum::delta::kZstdPrefix, vellum::delta::kBsdiffZstd}) {
            const std::string patch = (work / "patch").string();
            double makeSeconds = 0;
            try {
                makeSeconds =
                    Seconds([&] { vellum::delta::MakePatch(pair.oldPath, pair.newPath, patch, method); });
            } catch (const vellum::VlError& e) {
                std::printf("%-48s %-12s not made: %s\n", pair.name.c_str(), std::string(method).c_str(), e.what());
                continue;
            }
            const auto bytes = static_cast<double>(fs::file_size(patch));
            const ApplyFigures f = ApplyInChild(self, std::string(method), pair, patch, (work / "out").string());
            std::printf("%-48s %-12s %10.0f %10.0f %6.1f%% %8.2f %8.2f %9ld %9ld%s\n", pair.name.c_str(),
                        std::string(method).c_str(), bytes, compressed, 100.0 * bytes / compressed, makeSeconds,
                        f.seconds, f.maxRssKiB, f.peakAnonKiB, f.ok ? "" : "  FAILED");
            std::fflush(stdout);
        }
    }
    fs::remove_all(work);
    return 0;
}
