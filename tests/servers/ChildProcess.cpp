/*
 * Runs server programs for the tests as child processes and finds ports for them on 127.0.0.1. The
 * constructor forks and execs the program with stdin from /dev/null and stderr in a log file;
 * stdout goes to the same log or, when asked, into a pipe that ReadLine reads line by line through
 * the pending_ buffer. Running and Stop reap the child with waitpid and then set pid_ to -1, so a
 * child is reaped at most once and Stop may be called again. FreePort asks the kernel for an
 * unused port, and WaitForPort polls that port until it accepts a connection, the child ends, or
 * the time runs out.
 */
#include "servers/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellum::test {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& logFile,
                           bool pipeStdout)
{
    // Everything the child needs is prepared before fork: after it, only async-signal-safe calls.
    std::vector<char*> args;
    // The pointers point into argv's strings, which stay alive until execv has copied them.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // O_CLOEXEC keeps the parent's descriptors out of the program; the dup2 copies on 1 and 2 do
    // not have the flag, so they stay open.
    int logFd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0)
        throw std::runtime_error("cannot open " + logFile.string() + ": " + std::strerror(errno));
    int pipeFds[2] = {-1, -1};
    // Opening the log first means it has to be closed here before throwing.
    if (pipeStdout && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ::close(logFd);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    // Taken before fork so the child can tell whether this parent already died before the death
    // signal was set up.
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that dies before prctl takes effect sends no signal, so the child then exits
        // with 127 instead of running unwatched.
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        ::dup2(pipeStdout ? pipeFds[1] : logFd, STDOUT_FILENO);
        ::dup2(logFd, STDERR_FILENO);
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // Saved at once because close could overwrite errno before the fork failure is reported.
    int forkErrno = errno;
    ::close(logFd);
    if (pipeStdout) {
        ::close(pipeFds[1]);
        stdoutFd_ = pipeFds[0];
    }
    // The read end was already stored in stdoutFd_ above, so it has to be closed before throwing.
    if (pid_ < 0) {
        if (stdoutFd_ >= 0)
            ::close(stdoutFd_);
        throw std::runtime_error(std::string("fork: ") + std::strerror(forkErrno));
    }
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running()
{
    // A pid of -1 means the child was never started or has already been reaped.
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

std::string ChildProcess::ReadLine(std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // One read can bring several lines, so the lines already buffered are returned before
        // reading again.
        if (auto nl = pending_.find('\n'); nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Without a pipe, or once the deadline has passed, no line can come.
        if (stdoutFd_ < 0 || left.count() <= 0)
            throw std::runtime_error("no line from the server in time");
        pollfd pfd{stdoutFd_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, which checks the deadline again.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[256];
        ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
        // Zero means end of file, because the child closed stdout or ended, and a negative value
        // means a read error.
        if (n <= 0)
            throw std::runtime_error("the server closed its output");
        pending_.append(buf, static_cast<size_t>(n));
    }
}

void ChildProcess::Stop()
{
    // The pipe is closed even when the child has already been reaped.
    if (stdoutFd_ >= 0) {
        ::close(stdoutFd_);
        stdoutFd_ = -1;
    }
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(2);
    int status = 0;
    // Checks every 5 ms for the child to end; the loop also stops when waitpid fails.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

}  // namespace

int FreePort()
{
    // Binding to port 0 lets the kernel choose; getsockname reads back the chosen port. Once the
    // socket is closed, another process can take that port, which is why callers retry.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

void WaitForPort(int port, ChildProcess& process, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = Loopback(port);
        // A connect that succeeds means something is listening; the socket is closed again at
        // once.
        bool up = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (fd >= 0)
            ::close(fd);
        if (up)
            return;
        // Checking whether the child has ended gives a quicker and clearer error than waiting for
        // the full timeout.
        if (!process.Running())
            throw std::runtime_error("the server ended before listening on port " + std::to_string(port));
        if (Clock::now() > deadline)
            throw std::runtime_error("nothing listens on port " + std::to_string(port));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace vellum::test
