// Time from the host's exit to the relaunched host running, when the updater replaces two files
// of 50 MiB (median of seven runs). Usage: handover_bench [MiB per file] [updater program], the
// second to compare another build of the updater. Files go under $TMPDIR.
// The installed files and the downloads are flushed to disk before the host exits, as they are in
// use: installed files are old, and the engine flushes each download when it has it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Process.h"
#include "platform/WriteAll.h"

namespace fs = std::filesystem;

namespace {

void WriteFilled(const fs::path& path, std::size_t size, char fill)
{
    fs::remove(path);  // a new file, as a download or an installed file is
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string block(1 << 20, fill);
    for (std::size_t done = 0; fd >= 0 && done < size; done += block.size())
        if (!vellum::platform::WriteAll(fd, block.data(), std::min(block.size(), size - done)))
            break;
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Waits until no updater works on the installation any more: it holds a lock on the information
// file until its commit, and one on the journal until it has deleted what it kept, after the
// relaunch.
void AwaitUpdaterDone(const fs::path& info)
{
    for (const fs::path& file : {info, fs::path(info.string() + ".journal")}) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            ::close(fd);
        }
    }
}

// The "exit" and second "start" times of times.txt, once both are there (up to 30 s).
bool HandOverTimes(const fs::path& times, long long& exited, long long& restarted)
{
    for (int i = 0; i < 30000; ++i) {
        std::ifstream in(times);
        std::string what;
        long long ns = 0;
        int starts = 0;
        exited = restarted = 0;
        while (in >> what >> ns) {
            if (what == "exit")
                exited = ns;
            else if (++starts == 2)
                restarted = ns;
        }
        if (exited && restarted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::string updater = argc > 2 ? argv[2] : VELLUM_UPDATER_EXE;
    const char* tmp = std::getenv("TMPDIR");
    fs::path root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("vellum-handover-bench-" + std::to_string(::getpid()));
    fs::path app = root / "app", dl = root / "dl";
    fs::create_directories(app);
    fs::create_directories(dl);
    const fs::path host = app / "host";
    fs::copy_file(VELLUM_BENCH_HOST, host);

    std::vector<double> ms;
    for (int run = 0; run < 7; ++run) {
        fs::remove(app / "times.txt");
        std::ostringstream info;
        info << "2.0\r\n2026-12-15\r\n";
        for (const char* name : {"one.bin", "two.bin"}) {
            WriteFilled(app / name, mib << 20, 'o');
            WriteFilled(dl / name, mib << 20, 'n');
            info << (dl / name).string() << "\r\n" << (app / name).string() << "\r\n";
        }
        std::ofstream(dl / "update.vli", std::ios::binary) << info.str();

        // The host runs from our own child so that we can reap it; the updater is detached.
        pid_t hostPid = ::fork();
        if (hostPid == 0) {
            ::execl(host.c_str(), host.c_str(), "--stay", "150", static_cast<char*>(nullptr));
            _exit(127);
        }
        vellum::platform::StartDetached({updater, host.string(), (dl / "update.vli").string(), "0", "1",
                                         "1", "+--relaunched", "+"});
        int status = 0;
        ::waitpid(hostPid, &status, 0);
        long long exited = 0, restarted = 0;
        if (!HandOverTimes(app / "times.txt", exited, restarted)) {
            std::fprintf(stderr, "run %d: no relaunch seen\n", run);
            fs::remove_all(root);
            return 1;
        }
        ms.push_back(static_cast<double>(restarted - exited) / 1e6);
        AwaitUpdaterDone(dl / "update.vli");
    }
    fs::remove_all(root);

    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("two files of %zu MiB, host exit to relaunched host running (ms):", mib);
    for (double v : ms)
        std::printf(" %.1f", v);
    std::printf("\nmedian: %.1f ms (min %.1f, max %.1f)\n", sorted[sorted.size() / 2], sorted.front(), sorted.back());
    return 0;
}
