#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/Process.h"
#include "support/TempFolder.h"

namespace vellum::platform {

namespace fs = std::filesystem;

namespace {

// Waits up to five seconds for a file that a started program writes.
bool AwaitFile(const std::string& path)
{
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path) && fs::file_size(path) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Fields of /proc/<pid>/stat after the command name: state is field 3 (index 0 here).
std::vector<std::string> StatFields(const std::string& text)
{
    std::istringstream in(text.substr(text.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string f; in >> f;)
        fields.push_back(f);
    return fields;
}

}  // namespace

TEST(Process, RunAndWaitGivesTheExitCode)
{
    test::TempFolder dir;
    struct Case {
        const char* script;
        int code;
    } cases[] = {{"exit 0", 0}, {"exit 2", 2}, {"kill -9 $$", 128 + 9}};
    for (const Case& c : cases) {
        std::optional<int> code = RunAndWait({"/bin/sh", "-c", c.script});
        ASSERT_TRUE(code.has_value()) << c.script;
        EXPECT_EQ(*code, c.code) << c.script;
    }
    // The arguments arrive one by one, blanks and quotes untouched.
    ASSERT_EQ(RunAndWait({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", dir.file("args"), "a b", "\"q\""}), 0);
    EXPECT_EQ(test::ReadFile(dir.file("args")), "a b|\"q\"|");
}

namespace {

// The two ways of starting a program without waiting for it.
struct Starter {
    const char* name;
    bool (*start)(const std::vector<std::string>&, std::string*, std::optional<int>);
    bool ourChild;  // the program's parent is the caller, which reaps it
};

const Starter kStarters[] = {
    {"StartDetached", StartDetached, false},
    {"SpawnInNewSession", SpawnInNewSession, true},
};

}  // namespace

TEST(Process, AProgramThatCannotStartIsReported)
{
    test::TempFolder dir;
    test::WriteFile(dir.file("not-executable"), "#!/bin/sh\n");
    for (std::string path : {dir.file("missing"), dir.file("not-executable"), std::string()}) {
        std::string error;
        EXPECT_FALSE(RunAndWait({path}, &error).has_value()) << path;
        EXPECT_FALSE(error.empty());
        for (const Starter& starter : kStarters) {
            error.clear();
            EXPECT_FALSE(starter.start({path}, &error, std::nullopt)) << starter.name << " " << path;
            EXPECT_FALSE(error.empty()) << starter.name;
        }
    }
    for (const Starter& starter : kStarters)
        EXPECT_FALSE(starter.start({}, nullptr, std::nullopt)) << starter.name;
}

namespace {

// The set of signals `field` ("SigBlk:", say) of a /proc/<pid>/status text lists (bit n - 1 for
// signal n), less the C library's own signals below SIGRTMIN: its posix_spawn leaves those ignored,
// and every program on it sets their handlers as it starts. All bits when the field is missing.
std::uint64_t SignalsOf(const std::string& status, const std::string& field)
{
    const auto at = status.find("\n" + field);
    if (at == std::string::npos)
        return ~std::uint64_t{0};
    std::uint64_t bits = std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
    for (int sig = 32; sig < SIGRTMIN; ++sig)
        bits &= ~(std::uint64_t{1} << (sig - 1));
    return bits;
}

// Whether process `pid` is gone for good (reaped), waiting up to five seconds; a zombie is not.
bool Reaped(const std::string& pid)
{
    for (int i = 0; i < 500; ++i) {
        if (!fs::exists("/proc/" + pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(Process, ProgramsStartedWithoutWaitingRunAloneInANewSession)
{
    for (const Starter& starter : kStarters) {
        SCOPED_TRACE(starter.name);
        test::TempFolder dir;
        int leaked = ::open(dir.path().c_str(), O_RDONLY);  // no close-on-exec
        ASSERT_GE(leaked, 3);
        // What a caller may have set for itself: a blocked signal and an ignored one.
        sigset_t usr1, previousMask;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &usr1, &previousMask);
        const auto previousUsr2 = std::signal(SIGUSR2, SIG_IGN);
        std::string out = dir.file("out");
        // The shell copies its own stat and status with builtins before it starts any program: while
        // it starts one, it blocks every signal for a moment, and a copy made then would show that.
        // Its descriptors are listed while it waits for ls; none may lead to our folder.
        const bool started = starter.start({"/bin/sh", "-c",
                                            "read -r s < /proc/$$/stat; printf '%s\\n' \"$s\" > \"$0.stat\"; "
                                            "while IFS= read -r l; do printf '%s\\n' \"$l\"; done "
                                            "< /proc/$$/status > \"$0.status\"; "
                                            "ls -l /proc/$$/fd | cat > \"$0.part\"; mv \"$0.part\" \"$0\"",
                                            out},
                                           nullptr, std::nullopt);
        std::signal(SIGUSR2, previousUsr2);
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        ::close(leaked);
        ASSERT_TRUE(started);
        ASSERT_TRUE(AwaitFile(out));
        std::string stat = test::ReadFile(out + ".stat");
        std::vector<std::string> f = StatFields(stat);
        ASSERT_GT(f.size(), 17u);
        EXPECT_NE(f[3], std::to_string(::getsid(0))) << "session id";  // field 6
        EXPECT_EQ(f[1] == std::to_string(::getpid()), starter.ourChild) << "parent";  // field 4
        EXPECT_EQ(f[16], "0") << "nice";                                               // field 19
        const std::string status = test::ReadFile(out + ".status");
        EXPECT_EQ(SignalsOf(status, "SigBlk:"), 0u) << "blocked signals";
        EXPECT_EQ(SignalsOf(status, "SigIgn:"), 0u) << "ignored signals";
        std::string text = test::ReadFile(out);
        EXPECT_EQ(text.find(dir.path().string()), std::string::npos) << "a descriptor was inherited:\n" << text;
        for (const char* fd : {" 0 -> /dev/null", " 1 -> /dev/null", " 2 -> /dev/null"})
            EXPECT_NE(text.find(fd), std::string::npos) << fd << "\n" << text;
        // Our child or not, nothing of it stays behind once it has ended.
        EXPECT_TRUE(Reaped(stat.substr(0, stat.find(' ')))) << "the program stays a zombie";
    }
}

// Gives up the privilege to raise a priority: what a process of an ordinary user has.
bool DropNicePrivilege()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << (CAP_SYS_NICE % 32);
    data[CAP_SYS_NICE / 32].effective &= ~bit;
    data[CAP_SYS_NICE / 32].permitted &= ~bit;
    data[CAP_SYS_NICE / 32].inheritable &= ~bit;
    const rlimit none{0, 0};
    return ::syscall(SYS_capset, &header, data) == 0 && ::setrlimit(RLIMIT_NICE, &none) == 0;
}

// The nice value of a program started by `starter`, as it reports it.
std::string NiceOfStarted(const Starter& starter, const std::string& out, std::optional<int> priority)
{
    if (!starter.start({"/bin/sh", "-c", "cat /proc/$$/stat > \"$0.part\"; mv \"$0.part\" \"$0\"", out}, nullptr,
                       priority) ||
        !AwaitFile(out))
        return "not started";
    const auto f = StatFields(test::ReadFile(out));
    return f.size() > 16 ? f[16] : "?";
}

TEST(Process, ProgramsStartedWithoutWaitingRunAtTheAskedPriorityAfterTheThreadLoweredItsOwn)
{
    for (const Starter& starter : kStarters) {
        SCOPED_TRACE(starter.name);
        // In a child process of its own: the priorities and the privilege stay changed for good.
        EXPECT_EXIT(
            {
                test::TempFolder dir;
                const bool dropped = DropNicePrivilege();
                const int before = ThreadPriority();  // 0
                SetThreadPriority(19);
                const bool stuck = ::setpriority(PRIO_PROCESS, 0, before) != 0 && ThreadPriority() == 19;
                const std::string asked = NiceOfStarted(starter, dir.file("asked"), before);
                const std::string lower = NiceOfStarted(starter, dir.file("lower"), 7 + before);
                const std::string inherited = NiceOfStarted(starter, dir.file("inherited"), std::nullopt);
                std::fprintf(stderr, "dropped=%d stuck=%d asked=%s lower=%s inherited=%s now=%d\n", dropped, stuck,
                             asked.c_str(), lower.c_str(), inherited.c_str(), ThreadPriority());
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "dropped=1 stuck=1 asked=0 lower=7 inherited=19 now=19");
    }
}

TEST(Process, ThreadPriorityIsLoweredAndRestored)
{
    const int mainBefore = ::getpriority(PRIO_PROCESS, 0);
    std::thread([] {
        auto self = static_cast<id_t>(::syscall(SYS_gettid));
        int before = ::getpriority(PRIO_PROCESS, self);
        int previous = LowerThreadPriority();
        EXPECT_EQ(previous, before);
        EXPECT_EQ(::getpriority(PRIO_PROCESS, self), 19);
        RestoreThreadPriority(previous);
        if (::geteuid() == 0) {
            EXPECT_EQ(::getpriority(PRIO_PROCESS, self), before);
        }
    }).join();
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), mainBefore) << "other threads keep their priority";
}

}  // namespace vellum::platform
