#pragma once
// A server process started for the tests: killed when this object dies, and also when the test
// program dies first, so that no server outlives the test that started it.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vellum::test {

class ChildProcess {
public:
    // Starts argv[0] (a full path) with the other arguments. stdout and stderr are appended to
    // `logFile`; with `pipeStdout`, stdout goes to a pipe instead, read with ReadLine.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& logFile,
                 bool pipeStdout = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False once the process has ended.
    bool Running();
    // One line of the process's stdout (without the line feed); throws when none comes in time.
    std::string ReadLine(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL when it has not ended within two seconds. Idempotent.
    void Stop();

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::string pending_;
};

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort();
// Waits until something accepts connections on 127.0.0.1:port; throws when `process` ends or
// the time runs out first.
void WaitForPort(int port, ChildProcess& process, std::chrono::milliseconds timeout);

}  // namespace vellum::test
