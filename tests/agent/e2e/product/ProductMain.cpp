// The product of the agent's end-to-end tests: a program that records each run as one line in the
// file that VLPRODUCT_RECORD names, so that a test sees whether, how often, with which arguments
// and at which priority it was started.
//
//   run <pid> nice=<n> args=[<arg>][<arg>]...   every start
//
// With the argument --stay it then keeps running until SIGTERM ("term <pid>" when it comes);
// with --ignore-term it records "term-ignored <pid>" and goes on. Either way it gives up after a
// minute, so that a failed test never leaves it behind for long.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// One write per line with O_APPEND: lines of runs that overlap never interleave.
void Record(const std::string& line)
{
    const char* path = std::getenv("VLPRODUCT_RECORD");
    if (!path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// Waits for SIGTERM for at most a minute. Ignoring it means recording it and waiting on.
void Stay(bool ignoreTerm)
{
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    const std::string pid = std::to_string(::getpid());
    const std::time_t giveUp = std::time(nullptr) + 60;
    while (std::time(nullptr) < giveUp) {
        const timespec second{1, 0};
        if (::sigtimedwait(&term, nullptr, &second) != SIGTERM)
            continue;
        if (!ignoreTerm) {
            Record("term " + pid);
            return;
        }
        Record("term-ignored " + pid);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool stay = false;
    bool ignoreTerm = false;
    std::string args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        stay = stay || arg == "--stay" || arg == "--ignore-term";
        ignoreTerm = ignoreTerm || arg == "--ignore-term";
        args += "[" + arg + "]";
    }
    if (stay) {
        // Blocked before the start is recorded: a test that sees the line may send SIGTERM at once.
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &term, nullptr);
    }
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    Record("run " + std::to_string(::getpid()) + " nice=" + std::to_string(nice) + " args=" + args);
    if (stay)
        Stay(ignoreTerm);
    return 0;
}
