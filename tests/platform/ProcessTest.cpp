#include <gtest/gtest.h>

#include <chrono>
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

TEST(Process, AProgramThatCannotStartIsReported)
{
    test::TempFolder dir;
    test::WriteFile(dir.file("not-executable"), "#!/bin/sh\n");
    for (std::string path : {dir.file("missing"), dir.file("not-executable"), std::string()}) {
        std::string error;
        EXPECT_FALSE(RunAndWait({path}, &error).has_value()) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(StartDetached({path}, &error)) << path;
    }
    EXPECT_FALSE(StartDetached({}));
}

TEST(Process, DetachedProgramsRunAloneInANewSession)
{
    test::TempFolder dir;
    int leaked = ::open(dir.path().c_str(), O_RDONLY);  // no close-on-exec
    ASSERT_GE(leaked, 3);
    std::string out = dir.file("out");
    // The shell's own descriptors are listed while it waits for ls; none may lead to our folder.
    ASSERT_TRUE(StartDetached({"/bin/sh", "-c",
                               "cat /proc/$$/stat > \"$0.stat\"; ls -l /proc/$$/fd | cat > \"$0.part\"; mv \"$0.part\" \"$0\"",
                               out}));
    ::close(leaked);
    ASSERT_TRUE(AwaitFile(out));
    std::string stat = test::ReadFile(out + ".stat");
    std::vector<std::string> f = StatFields(stat);
    ASSERT_GT(f.size(), 17u);
    EXPECT_NE(f[3], std::to_string(::getsid(0))) << "session id";  // field 6
    EXPECT_NE(f[1], std::to_string(::getpid())) << "not our child";  // field 4
    EXPECT_EQ(f[16], "0") << "nice";                                 // field 19
    std::string text = test::ReadFile(out);
    EXPECT_EQ(text.find(dir.path().string()), std::string::npos) << "a descriptor was inherited:\n" << text;
    for (const char* fd : {" 0 -> /dev/null", " 1 -> /dev/null", " 2 -> /dev/null"})
        EXPECT_NE(text.find(fd), std::string::npos) << fd << "\n" << text;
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

// The nice value of a program started detached, as it reports it.
std::string NiceOfStarted(const std::string& out, std::optional<int> priority)
{
    if (!StartDetached({"/bin/sh", "-c", "cat /proc/$$/stat > \"$0.part\"; mv \"$0.part\" \"$0\"", out}, nullptr,
                       priority) ||
        !AwaitFile(out))
        return "not started";
    const auto f = StatFields(test::ReadFile(out));
    return f.size() > 16 ? f[16] : "?";
}

TEST(Process, DetachedProgramsRunAtTheAskedPriorityAfterTheThreadLoweredItsOwn)
{
    // In a child process of its own: the priorities and the privilege stay changed for good.
    EXPECT_EXIT(
        {
            test::TempFolder dir;
            const bool dropped = DropNicePrivilege();
            const int before = ThreadPriority();  // 0
            SetThreadPriority(19);
            const bool stuck = ::setpriority(PRIO_PROCESS, 0, before) != 0 && ThreadPriority() == 19;
            const std::string asked = NiceOfStarted(dir.file("asked"), before);
            const std::string lower = NiceOfStarted(dir.file("lower"), 7 + before);
            const std::string inherited = NiceOfStarted(dir.file("inherited"), std::nullopt);
            std::fprintf(stderr, "dropped=%d stuck=%d asked=%s lower=%s inherited=%s\n", dropped, stuck,
                         asked.c_str(), lower.c_str(), inherited.c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "dropped=1 stuck=1 asked=0 lower=7 inherited=19");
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
