#include "RunningProduct.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vellum::agent {
namespace {

namespace fs = std::filesystem;

// The interpreter a script names in its "#!" line, and for "#!/usr/bin/env NAME" that NAME;
// empty for a program that is no script.
struct Interpreter {
    fs::path path;
    std::string envName;
};

Interpreter InterpreterOf(const std::string& script)
{
    std::ifstream in(script, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || !line.starts_with("#!"))
        return {};
    std::istringstream words(line.substr(2));
    std::string program, first;
    words >> program >> first;
    std::error_code ec;
    Interpreter found{fs::canonical(program, ec), {}};
    if (ec)
        return {};
    if (found.path.filename() == "env")
        found.envName = first;
    return found;
}

// The process's first argument after its program, as a path (relative ones from its folder).
fs::path FirstArgument(const std::string& folder)
{
    std::ifstream in(folder + "/cmdline", std::ios::binary);
    std::string program, first;
    if (!std::getline(in, program, '\0') || !std::getline(in, first, '\0') || first.empty())
        return {};
    std::error_code ec;
    const fs::path path = first.front() == '/' ? fs::path(first) : fs::read_symlink(folder + "/cwd", ec) / first;
    return ec ? fs::path() : fs::weakly_canonical(path, ec);
}

// Whether process `pid` belongs to this user and runs `executable`: as its program, or, for a
// script, as the script its interpreter was started with (the interpreter is then the program,
// and the script its first argument). A process that has ended (a zombie included) runs nothing.
bool Runs(pid_t pid, const std::string& executable, const Interpreter& interpreter)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    std::error_code ec;
    const fs::path exe = fs::read_symlink(folder + "/exe", ec);
    if (ec)
        return false;
    if (exe == executable)
        return true;
    if (interpreter.path.empty())
        return false;
    const bool byInterpreter = interpreter.envName.empty()
                                   ? exe == interpreter.path
                                   : exe.filename().string().starts_with(interpreter.envName);
    return byInterpreter && FirstArgument(folder) == fs::weakly_canonical(executable, ec);
}

}  // namespace

std::vector<pid_t> RunningCopies(const std::string& executable)
{
    std::vector<pid_t> found;
    const Interpreter interpreter = InterpreterOf(executable);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid != ::getpid() && Runs(pid, executable, interpreter))
            found.push_back(pid);
    }
    return found;
}

bool AskToClose(const std::vector<pid_t>& pids, const std::string& executable, std::chrono::milliseconds wait)
{
    // Each copy's end is waited for on a descriptor of the process itself (pidfd), which the
    // kernel makes readable when it ends: the hand-over goes on at that moment rather than at the
    // next look. The check after it is opened makes sure the descriptor, and so the signal sent
    // through it, is the product's and not a process that took over a reused pid.
    const Interpreter interpreter = InterpreterOf(executable);
    std::vector<pollfd> ends;
    struct CloseAll {
        std::vector<pollfd>& fds;
        ~CloseAll()
        {
            for (const pollfd& fd : fds)
                ::close(fd.fd);
        }
    } closeAll{ends};
    for (pid_t pid : pids) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (Runs(pid, executable, interpreter)) {
            if (fd < 0 || ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) != 0)
                ::kill(pid, SIGTERM);
        }
        if (fd >= 0)
            ends.push_back({fd, POLLIN, 0});
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const bool left = std::any_of(pids.begin(), pids.end(), [&](pid_t pid) { return Runs(pid, executable, interpreter); });
        if (!left)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // Without a descriptor (a kernel that has none), a look every 50 ms.
        const auto nap = std::min<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1),
            std::chrono::milliseconds(50));
        if (ends.empty()) {
            std::this_thread::sleep_for(nap);
            continue;
        }
        if (::poll(ends.data(), ends.size(), static_cast<int>(nap.count())) > 0) {
            // A copy that has ended stays readable: it is looked at no more.
            for (pollfd& end : ends) {
                if (end.revents != 0) {
                    ::close(end.fd);
                    end.fd = -1;
                }
            }
            std::erase_if(ends, [](const pollfd& end) { return end.fd < 0; });
        }
    }
}

}  // namespace vellum::agent
