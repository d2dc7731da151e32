#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <spawn.h>
#include <system_error>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/WriteAll.h"

extern char** environ;

namespace vellum::platform {
namespace {

bool Fail(std::string* error, const std::string& what, int err)
{
    if (error)
        *error = what + ": " + std::strerror(err);
    return false;
}

void WriteErrno(int fd, int err) { WriteAll(fd, &err, sizeof err); }  // async-signal-safe

// In the child, between fork and exec: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(char* const* argv, int reportFd, int maxFd, const std::optional<int>& priority)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);

    int null = ::open("/dev/null", O_RDWR);
    if (null < 0) {
        WriteErrno(reportFd, errno);
        _exit(127);
    }
    for (int fd = 0; fd < 3; ++fd)
        if (null != fd)
            ::dup2(null, fd);
    if (null > 2 && null != reportFd)
        ::close(null);

    // Nothing else of ours crosses the exec.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
        for (int fd = 3; fd < maxFd; ++fd)
            if (fd != reportFd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);

    if (priority)
        ::setpriority(PRIO_PROCESS, 0, *priority);  // as far as we may
    ::execv(argv[0], argv);
    WriteErrno(reportFd, errno);
    _exit(127);
}

struct Child {
    pid_t pid = -1;
    int err = 0;  // why the program could not be started
};

// Forks; the child (or, when detached, a grandchild) execs argv in a new session.
// Returns once the exec has succeeded or failed.
Child Spawn(const std::vector<std::string>& args, bool detached, const std::optional<int>& priority)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int maxFd = static_cast<int>(::sysconf(_SC_OPEN_MAX));
    if (maxFd < 0 || maxFd > 65536)
        maxFd = 65536;

    Child child;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        child.err = errno;
        return child;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        child.err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return child;
    }
    if (pid == 0) {
        ::close(report[0]);
        ::setsid();
        if (detached) {
            pid_t grandchild = ::fork();
            if (grandchild < 0) {
                WriteErrno(report[1], errno);
                _exit(127);
            }
            if (grandchild > 0)
                _exit(0);
        }
        ExecChild(argv.data(), report[1], maxFd, priority);
    }
    ::close(report[1]);
    child.pid = pid;
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err))
        child.err = err;
    return child;
}

// A thread that does nothing but run jobs at the priority the process had before one of its
// threads lowered its own: a child inherits the priority of the thread that forks it.
class Launcher {
public:
    // Started from the calling thread, whose priority it inherits. Never stopped: it lives as
    // long as the process, parked on its condition variable.
    Launcher() { std::thread([this] { Loop(); }).detach(); }

    // Runs `job` on the launcher thread and returns once it has run.
    void Run(const std::function<void()>& job)
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return job_ == nullptr; });  // one job at a time
        job_ = &job;
        wake_.notify_all();
        wake_.wait(lock, [this, &job] { return job_ != &job; });
    }

private:
    void Loop()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);  // signals go to the process's other threads
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return job_ != nullptr; });
            (*job_)();
            job_ = nullptr;
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* job_ = nullptr;
};

std::mutex g_launcherMutex;
Launcher* g_launcher = nullptr;  // deliberately never freed, like its thread

Launcher* CurrentLauncher()
{
    std::lock_guard lock(g_launcherMutex);
    return g_launcher;
}

id_t ThreadId() { return static_cast<id_t>(::syscall(SYS_gettid)); }

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Starts `args` with one posix_spawn from the calling thread, whose priority the program takes, in
// a new session with /dev/null as its standard streams and nothing else of ours. The error number,
// 0 once the program runs (the library reports a failed exec as the call's result).
int SpawnFromThisThread(const std::vector<std::string>& args, pid_t* pid)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (const int err = ::posix_spawn_file_actions_init(&actions))
        return err;
    if (const int err = ::posix_spawnattr_init(&attributes)) {
        ::posix_spawn_file_actions_destroy(&actions);
        return err;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    int err = ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDWR, 0);
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        err = err ? err : ::posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, fd);
    err = err ? err : ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    err = err ? err : ::posix_spawnattr_setsigmask(&attributes, &none);
    err = err ? err : ::posix_spawnattr_setsigdefault(&attributes, &all);
    err = err ? err
              : ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    err = err ? err : ::posix_spawn(pid, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return err;
}

// Reaps `pid` on a thread of its own when it ends, so that it stays no zombie while this process
// runs on. The thread blocks every signal: they go to the process's other threads.
void ReapWhenEnded(pid_t pid)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);  // the new thread starts with this mask
    try {
        std::thread([pid] { WaitFor(pid); }).detach();
    } catch (const std::system_error&) {
        // Without a thread it stays a zombie once it ends, until this process ends too.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv, std::string* error, std::optional<int> priority)
{
    if (argv.empty() || argv[0].empty())
        return Fail(error, "Cannot start a program without a path", ENOENT);
    Child child;
    Launcher* launcher = CurrentLauncher();
    if (priority && launcher && *priority < ThreadPriority())
        launcher->Run([&] { child = Spawn(argv, true, priority); });
    else
        child = Spawn(argv, true, priority);
    if (child.pid > 0)
        WaitFor(child.pid);  // the intermediate child, which exits at once
    if (child.pid < 0 || child.err != 0)
        return Fail(error, "Cannot start \"" + argv[0] + "\"", child.err);
    return true;
}

bool SpawnInNewSession(const std::vector<std::string>& argv, std::string* error, std::optional<int> priority)
{
    if (argv.empty() || argv[0].empty())
        return Fail(error, "Cannot start a program without a path", ENOENT);
    pid_t pid = -1;
    int err = 0;
    const auto spawn = [&] { err = SpawnFromThisThread(argv, &pid); };
    if (!priority || *priority == ThreadPriority()) {
        spawn();
    } else {
        // posix_spawn sets no priority: the program takes the one of the thread that starts it.
        // So it is started from a thread of its own at `priority` (as far as we may set it), made
        // by the launcher thread when that priority is higher than ours.
        const auto atPriority = [&] {
            try {
                std::thread([&] {
                    ::setpriority(PRIO_PROCESS, ThreadId(), *priority);
                    spawn();
                }).join();
            } catch (const std::system_error& e) {
                err = e.code().value();  // no thread to start it from
            }
        };
        Launcher* launcher = CurrentLauncher();
        if (launcher && *priority < ThreadPriority())
            launcher->Run(atPriority);
        else
            atPriority();
    }
    if (err != 0)
        return Fail(error, "Cannot start \"" + argv[0] + "\"", err);
    ReapWhenEnded(pid);
    return true;
}

std::optional<int> RunAndWait(const std::vector<std::string>& argv, std::string* error)
{
    if (argv.empty() || argv[0].empty()) {
        Fail(error, "Cannot start a program without a path", ENOENT);
        return std::nullopt;
    }
    Child child = Spawn(argv, false, std::nullopt);
    if (child.pid < 0) {
        Fail(error, "Cannot start \"" + argv[0] + "\"", child.err);
        return std::nullopt;
    }
    int code = WaitFor(child.pid);
    if (child.err != 0) {
        Fail(error, "Cannot start \"" + argv[0] + "\"", child.err);
        return std::nullopt;
    }
    return code;
}

int ThreadPriority()
{
    errno = 0;
    int priority = ::getpriority(PRIO_PROCESS, ThreadId());
    return errno != 0 ? 0 : priority;
}

void SetThreadPriority(int priority)
{
    const int current = ThreadPriority();
    if (priority == current)
        return;
    if (priority > current) {
        std::lock_guard lock(g_launcherMutex);
        if (!g_launcher)
            g_launcher = new Launcher;
    }
    ::setpriority(PRIO_PROCESS, ThreadId(), priority);
}

int LowerThreadPriority()
{
    auto tid = ThreadId();
    errno = 0;
    int previous = ::getpriority(PRIO_PROCESS, tid);
    if (errno != 0)
        previous = 0;
    ::setpriority(PRIO_PROCESS, tid, 19);
    return previous;
}

void RestoreThreadPriority(int previous)
{
    ::setpriority(PRIO_PROCESS, ThreadId(), previous);
}

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry is the current folder.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace vellum::platform
