// The updater alone on many small files: for each count, the time from its start to the
// relaunched host running and to its own exit (the clean-up included), and the processor time
// it used (user and system), median of a few runs. On a busy machine the processor time is the
// steadier figure. The work should grow in step with the count. Usage:
//   updater_scale_bench [runs] [updater program] [counts...]
// The second argument compares another build of the updater (an earlier one, say). Files go
// under $TMPDIR, 500 to a folder, each download on the same file system as its destination.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

long long Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The "start" time the relaunched bench host wrote into times.txt (up to 60 s).
long long RelaunchTime(const fs::path& times)
{
    for (int i = 0; i < 60000; ++i) {
        std::ifstream in(times);
        std::string what;
        long long ns = 0;
        if (in >> what >> ns && what == "start")
            return ns;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string updater = argc > 2 ? argv[2] : VELLUM_UPDATER_EXE;
    std::vector<int> counts;
    for (int i = 3; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 2000, 4000, 8000, 16000};
    const char* tmp = std::getenv("TMPDIR");
    const fs::path root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("vellum-scale-bench-" + std::to_string(::getpid()));

    std::printf("files  to relaunch (ms)  to exit (ms)  processor (ms)  processor per 1,000 files (ms)   [median of %d]\n",
                runs);
    for (int count : counts) {
        std::vector<double> relaunch, exit, processor;
        for (int run = 0; run < runs; ++run) {
            fs::remove_all(root);
            const fs::path app = root / "app", dl = root / "dl";
            std::string info = "2.0\r\n2026-12-15\r\n";
            for (int i = 0; i < count; ++i) {
                const std::string folder = "f" + std::to_string(i / 500);
                const std::string name = folder + "/file" + std::to_string(i) + ".dat";
                if (i % 500 == 0) {
                    fs::create_directories(app / folder);
                    fs::create_directories(dl / folder);
                }
                Write(app / name, "old " + std::to_string(i));
                Write(dl / name, "new " + std::to_string(i));
                info += (dl / name).string() + "\r\n" + (app / name).string() + "\r\n";
            }
            Write(dl / "update.vli", info);
            fs::copy_file(VELLUM_BENCH_HOST, app / "host");
            ::sync();

            const long long started = Now();
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl(updater.c_str(), updater.c_str(), (app / "host").c_str(), (dl / "update.vli").c_str(), "0",
                        "1", "0", "+", "+", static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            rusage usage{};
            ::wait4(pid, &status, 0, &usage);
            const long long ended = Now();
            const long long relaunched = RelaunchTime(app / "times.txt");
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || relaunched == 0) {
                std::fprintf(stderr, "%d files: the updater failed (status %d)\n", count, status);
                fs::remove_all(root);
                return 1;
            }
            relaunch.push_back(static_cast<double>(relaunched - started) / 1e6);
            exit.push_back(static_cast<double>(ended - started) / 1e6);
            const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
            processor.push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
        }
        std::printf("%6d  %17.1f  %12.1f  %14.1f  %30.1f\n", count, Median(relaunch), Median(exit), Median(processor),
                    Median(processor) * 1000.0 / count);
        std::fflush(stdout);
    }
    fs::remove_all(root);
    return 0;
}
