// Other users of the machine against one user's update. A product folder that others can write
// to is not updated from: a group member could have deleted vl.pub (so that an unsigned update
// passes) or planted "lib" as a link into the user's home. And a temporary folder that another
// user can rename while the update runs (TMPDIR in a folder everyone may write to, without the
// sticky bit) is passed over, while a second user races to swap it for a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "AgentFixture.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;

bool HasLineWith(const Lines& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class OtherUsersTest : public AgentE2eTest {};

TEST_F(OtherUsersTest, NoUpdateIsLookedForInAFolderOthersCanWrite)
{
    TempFolder victim;  // a folder of the user's home that a planted link leads to
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> share;
        const char* reason;
        bool needsRoot;
    } cases[] = {
        {"the folder written by its group, vl.pub deleted and lib planted",
         [&](const std::string& dir) {
             ::chmod(dir.c_str(), 0775);
             fs::create_directory_symlink(victim.path(), dir + "lib");
         },
         "can be written by its group", false},
        {"vl.inf written by everyone", [](const std::string& dir) { ::chmod((dir + "vl.inf").c_str(), 0666); },
         "vl.inf\" can be written by every user", false},
        {"vl.pub written by its group",
         [](const std::string& dir) {
             WriteFile(dir + "vl.pub", "a key\n");
             ::chmod((dir + "vl.pub").c_str(), 0664);
         },
         "vl.pub\" can be written by its group", false},
        {"vl.channel written by everyone",
         [](const std::string& dir) {
             WriteFile(dir + "vl.channel", "beta\n");
             ::chmod((dir + "vl.channel").c_str(), 0666);
         },
         "vl.channel\" can be written by every user", false},
        {"vl.exe another user's",
         [](const std::string& dir) { (void)::chown((dir + "vl.exe").c_str(), kOtherUser, kOtherUser); },
         "vl.exe\" belongs to user 65534", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        TearDown();
        SetUp();
        TvlServer server;
        MakeServer(server, "http:");
        Publish(server);
        WriteClient();
        c.share(Dir());
        const AgentRun run = RunAgent({}, "Yes,Ok");
        EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.err;
        ExpectNotUpdated();
        EXPECT_TRUE(fs::is_empty(victim.path())) << c.what;
        EXPECT_TRUE(Requests("").empty()) << c.what << ": not even the check is made";
        EXPECT_TRUE(HasLineWith(Log(), "No update is looked for: ")) << c.what << "\n" << LogText();
        EXPECT_TRUE(HasLineWith(Log(), c.reason)) << c.what << "\n" << LogText();
        const Lines asked = Questions();
        ASSERT_EQ(asked.size(), 1u) << c.what;
        EXPECT_EQ(asked[0].rfind("Error / No update is looked for: ", 0), 0u) << asked[0];
        EXPECT_EQ(ProductRuns().size(), 1u) << c.what << ": the product still starts";
    }
}

// A second user renames the user's folder below TMPDIR and puts a link to their own in its
// place, again and again, for as long as the update runs.
TEST_F(OtherUsersTest, ATemporaryFolderAnotherUserCanRenameIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user: run as root";
    std::string shared = "/tmp/vellum-shared-XXXXXX";  // a folder the second user can reach
    ASSERT_NE(::mkdtemp(shared.data()), nullptr);
    ::chmod(shared.c_str(), 0777);  // everyone may write, and there is no sticky bit
    const std::string attacker = shared + "/attacker", ours = shared + "/vellum-" + std::to_string(::geteuid());
    const std::string stolen = shared + "/stolen";
    fs::create_directory(attacker);
    ASSERT_EQ(::chown(attacker.c_str(), kOtherUser, kOtherUser), 0);
    const std::string profile = std::string(std::getenv("HOME")) + "/.profile";
    WriteFile(profile, "the user's profile\n");

    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    WriteClient();
    ScopedEnv tmp("TMPDIR", shared.c_str());

    const pid_t racer = ::fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        // Only calls that are safe after a fork from threads; two minutes at most.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
            ::_exit(3);
        timespec start {}, now {};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        const timespec pause{0, 50'000};
        do {
            if (::rename(ours.c_str(), stolen.c_str()) == 0)
                (void)::symlink(attacker.c_str(), ours.c_str());
            ::nanosleep(&pause, nullptr);
            ::clock_gettime(CLOCK_MONOTONIC, &now);
        } while (now.tv_sec - start.tv_sec < 120);
        ::_exit(0);
    }
    const AgentRun run = RunAgent({}, "Yes,Ok");
    ::kill(racer, SIGKILL);
    int status = 0;
    ::waitpid(racer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the second user raced the whole run (exit " << WEXITSTATUS(status) << ")";

    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectUpdated();
    EXPECT_EQ(ContentOf(profile), "the user's profile\n");
    EXPECT_TRUE(fs::is_empty(attacker));
    EXPECT_FALSE(fs::exists(stolen)) << "the user's folder was never made where another user could rename it";
    EXPECT_FALSE(fs::is_symlink(ours));
    fs::remove_all(shared);
}

}  // namespace
}  // namespace vellum::test
