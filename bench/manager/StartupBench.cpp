// Start-up of the manager to its first painted window against a separate program that shows one
// label in a bare Qt Widgets window (so that both pay for loading a font), and against the same
// window in a program that also loads libcurl and OpenSSL. All run beside this program as whole
// processes, started in rounds with the order rotating (each first in turn), and measured from
// outside: wall time from the start to the exit, CPU time, and peak resident memory as the kernel
// counts it at the exit.
//
//   manager_startup_bench [rounds [manager]]   the per-round ratios' median, min and max; default
//                                              15 rounds; `manager` measures another build of the
//                                              manager that ends at its first paint
//
// Offscreen unless QT_QPA_PLATFORM says otherwise (e.g. QT_QPA_PLATFORM=xcb DISPLAY=:1). The
// programs get the same private folders (settings, data, cache, temporary, application), made
// for the run and removed after it, so the manager writes nothing outside them.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
// This glibc's header does not declare its functions extern "C".
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Median.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vellum::bench::Median;

struct Sample {
    double ms = 0;     // start to exit
    double cpuMs = 0;  // user and system time of the process
    long peakKiB = 0;  // peak resident set size
    std::string widgets;
};

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

class Runner {
public:
    explicit Runner(const fs::path& folder) : folder_(folder)
    {
        const std::vector<std::string> mine = {"TMPDIR",          "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "XDG_CACHE_HOME",  "XDG_RUNTIME_DIR", "VELLUM_APP_DIR",
                                               "QT_QPA_PLATFORM"};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (std::find(mine.begin(), mine.end(), name) == mine.end())
                env_.push_back(entry);
        }
        for (const std::string& name : mine) {
            if (name == "QT_QPA_PLATFORM") {
                const char* qpa = std::getenv("QT_QPA_PLATFORM");
                env_.push_back(name + "=" + (qpa && *qpa ? qpa : "offscreen"));
                continue;
            }
            const fs::path dir = folder_ / name;
            fs::create_directories(dir);
            fs::permissions(dir, fs::perms::owner_all);
            env_.push_back(name + "=" + dir.string());
        }
        for (std::string& entry : env_)
            envp_.push_back(entry.data());
        envp_.push_back(nullptr);
    }

    // Runs `program` to its exit (at most 60 s); throws when it does not end with 0 at its first paint.
    Sample Run(const fs::path& program)
    {
        const fs::path out = folder_ / "stdout", err = folder_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};

        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp_.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error("cannot start " + path);
        // posix_spawn shares this process's memory until the exec, so the child's peak resident
        // size is its own.
        const int pidfd = pidfd_open(pid, 0);
        pollfd exited{pidfd, POLLIN, 0};
        if (pidfd < 0 || poll(&exited, 1, 60000) != 1)
            ::kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const auto end = std::chrono::steady_clock::now();
        if (pidfd >= 0)
            close(pidfd);

        Sample s;
        s.ms = std::chrono::duration<double, std::milli>(end - start).count();
        s.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        s.peakKiB = usage.ru_maxrss;
        std::ifstream printed(out);
        std::getline(printed, s.widgets);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || s.widgets.empty()) {
            std::ifstream errors(err);
            throw std::runtime_error(path + " did not end at its first paint:\n" +
                                     std::string(std::istreambuf_iterator<char>(errors), {}));
        }
        return s;
    }

private:
    fs::path folder_;
    std::vector<std::string> env_;
    std::vector<char*> envp_;
};

struct Figures {
    std::vector<double> ms, cpuMs, peakKiB;
    std::string widgets;
    void Add(const Sample& s)
    {
        ms.push_back(s.ms);
        cpuMs.push_back(s.cpuMs);
        peakKiB.push_back(static_cast<double>(s.peakKiB));
        widgets = s.widgets;
    }
};

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i)
        r.push_back(a[i] / b[i]);
    return r;
}

void Row(const char* what, const Figures& f)
{
    std::printf("  %-22s median %7.1f ms   CPU %7.1f ms   peak resident %7.0f KiB   %s widgets\n", what, Median(f.ms),
                Median(f.cpuMs), Median(f.peakKiB), f.widgets.c_str());
}

void Report(const char* what, const std::vector<double>& ratios)
{
    std::printf("  %-22s median %5.2f   min %5.2f   max %5.2f\n", what, Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    // The manager, the yardstick, and the yardstick that also loads the manager's transfer and
    // signing libraries (what they cost before the manager's own code does anything).
    const fs::path programs[] = {argc >= 3 ? fs::absolute(argv[2]) : here / "vellum-manager-firstpaint", here / "bare_window_firstpaint",
                                 here / "bare_window_netlibs_firstpaint"};
    constexpr int kManager = 0, kBare = 1, kNetLibs = 2, kPrograms = 3;

    std::string pattern = (fs::temp_directory_path() / "manager-startup-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    int rc = 0;
    try {
        Runner runner(folder);
        const std::string loadBefore = LoadAverage();
        for (const fs::path& program : programs)  // warm the file cache; the manager writes its settings
            runner.Run(program);
        Figures f[kPrograms];
        for (int i = 0; i < rounds; ++i)  // each program first in turn
            for (int k = 0; k < kPrograms; ++k) {
                const int p = (i + k) % kPrograms;
                f[p].Add(runner.Run(programs[p]));
            }
        std::printf("start-up to first painted window, %d rounds, order rotating (%s)\n", rounds,
                    std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen");
        std::printf("load average before %s, after %s\n", loadBefore.c_str(), LoadAverage().c_str());
        Row("vellum-manager", f[kManager]);
        Row("window with one label", f[kBare]);
        Row("  + libcurl, OpenSSL", f[kNetLibs]);
        std::printf("ratio manager / window with one label, per round:\n");
        Report("time", Ratios(f[kManager].ms, f[kBare].ms));
        Report("CPU time", Ratios(f[kManager].cpuMs, f[kBare].cpuMs));
        Report("peak resident memory", Ratios(f[kManager].peakKiB, f[kBare].peakKiB));
        std::printf("ratio window + libcurl, OpenSSL / window with one label, per round:\n");
        Report("time", Ratios(f[kNetLibs].ms, f[kBare].ms));
        Report("CPU time", Ratios(f[kNetLibs].cpuMs, f[kBare].cpuMs));
        Report("peak resident memory", Ratios(f[kNetLibs].peakKiB, f[kBare].peakKiB));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "manager_startup_bench: %s\n", e.what());
        rc = 1;
    }
    fs::remove_all(folder);
    return rc;
}
