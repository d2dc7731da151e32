// The program being updated in the updater benchmark. Appends "start <ns>" to times.txt beside
// itself when it starts; with "--stay <ms>" it runs that long and appends "exit <ns>" last thing.
// Times are CLOCK_MONOTONIC, comparable between processes.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

static long long Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void Append(const std::string& path, const char* what, long long ns)
{
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fprintf(f, "%s %lld\n", what, ns);
        std::fclose(f);
    }
}

int main(int argc, char** argv)
{
    long long started = Now();
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 3;
    std::string times(self, static_cast<std::size_t>(n));
    times.erase(times.rfind('/') + 1);
    times += "times.txt";
    Append(times, "start", started);
    if (argc == 3 && std::string(argv[1]) == "--stay") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[2])));
        Append(times, "exit", Now());
    }
    return 0;
}
