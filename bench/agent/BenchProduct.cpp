// The product of agent_bench: records the moment it runs (CLOCK_MONOTONIC, nanoseconds) in the
// file that VLBENCH_STARTED names, and ends.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv("VLBENCH_STARTED");
    if (!path)
        return 1;
    const std::string text = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written ? 0 : 1;
}
