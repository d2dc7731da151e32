#include "RunningProduct.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace vellum::agent {
namespace {

namespace fs = std::filesystem;

// Whether process `pid` belongs to this user and runs `executable`. A process that has ended
// (a zombie included) has no executable any more.
bool Runs(pid_t pid, const std::string& executable)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    std::error_code ec;
    const fs::path exe = fs::read_symlink(folder + "/exe", ec);
    return !ec && exe == executable;
}

}  // namespace

std::vector<pid_t> RunningCopies(const std::string& executable)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid != ::getpid() && Runs(pid, executable))
            found.push_back(pid);
    }
    return found;
}

bool AskToClose(const std::vector<pid_t>& pids, const std::string& executable, std::chrono::milliseconds wait)
{
    // The check just before the signal keeps a pid that has been reused by another program safe.
    for (pid_t pid : pids) {
        if (Runs(pid, executable))
            ::kill(pid, SIGTERM);
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const bool left = std::any_of(pids.begin(), pids.end(), [&](pid_t pid) { return Runs(pid, executable); });
        if (!left)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace vellum::agent
