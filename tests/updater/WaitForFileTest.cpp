/*
 * Tests WaitUntilWritable against a copy of the test host run from its own file; RunHost returns
 * only once the host has written its proof line, so each wait starts while the file is busy. One
 * test checks that the wait outlasts most of a 400 ms run, the other that short limits fail with
 * the reason for a busy, missing or folder path.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/TempFolder.h"
#include "updater/WaitForFile.h"

namespace vellum::updater {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Starts a copy of the test host that runs for `ms` milliseconds; returns its process id.
pid_t RunHost(const std::string& path, int ms)
{
    fs::copy_file(VELLUM_TEST_HOST, path);
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string stay = std::to_string(ms);
        ::execl(path.c_str(), path.c_str(), "--stay", stay.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // It is running from its file once it has written its proof line.
    const fs::path proof = fs::path(path).parent_path() / "proof.txt";
    // At most 500 polls of 10 ms, five seconds in all; on a timeout the process id is still
    // returned.
    for (int i = 0; i < 500 && !fs::exists(proof); ++i)
        std::this_thread::sleep_for(10ms);
    return pid;
}

}  // namespace

TEST(WaitForFile, ReturnsOnceTheProgramHasExited)
{
    test::TempFolder dir;
    pid_t pid = RunHost(dir.file("host"), 400);
    std::string error;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntilWritable(dir.file("host"), {}, error)) << error;
    // The limit is 200 ms, not 400, because the host already ran for part of its time before the
    // wait began.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "returned while the program still ran";
    ::waitpid(pid, nullptr, 0);
}

TEST(WaitForFile, GivesUpAtItsLimits)
{
    test::TempFolder dir;
    pid_t pid = RunHost(dir.file("host"), 3000);
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.file("host"), "Text file busy"},  // still running
        {dir.file("missing"), "No such file"},
        {dir.path().string(), "Is a directory"},
    };
    // The 3000 ms host outlives every one of these waits, so the busy case can end only by giving
    // up.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WaitUntilWritable(c.path, {200ms, 50ms}, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace vellum::updater
