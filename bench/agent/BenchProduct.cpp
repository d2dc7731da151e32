// The product of the agent benches: records the moment it runs (CLOCK_MONOTONIC, nanoseconds) and
// its process id as one line "<ns> <pid>" appended to the file that VLBENCH_STARTED names. With
// the argument --stay it then waits for SIGTERM (a minute at most), as a product the user keeps
// open; otherwise it ends.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv("VLBENCH_STARTED");
    if (!path)
        return 1;
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (stay)
        ::sigprocmask(SIG_BLOCK, &term, nullptr);  // taken by sigtimedwait below, even before it waits
    const std::string text = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + " " +
                             std::to_string(::getpid()) + "\n";
    // One write with O_APPEND: the lines of two runs never interleave.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (stay) {
        const timespec minute{60, 0};
        ::sigtimedwait(&term, nullptr, &minute);
    }
    return written ? 0 : 1;
}
