// Running copies of the product: found by their executable, asked to close with SIGTERM, and one
// that ignores it is left running after the wait.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "RunningProduct.h"
#include "support/TempFolder.h"

namespace vellum::agent {
namespace {

using test::ReadFile;
using test::TempFolder;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A copy of /bin/sleep as the product, so that its processes have it as their executable.
class RunningProductTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        product = folder.path().string() + "/product";
        fs::copy_file("/bin/sleep", product);
    }
    void TearDown() override
    {
        for (pid_t pid : children) {
            ::kill(pid, SIGKILL);  // the test's own children only
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Starts the product; with `ignoreTerm`, SIGTERM is ignored (the disposition is inherited).
    pid_t Start(bool ignoreTerm)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (ignoreTerm)
                ::signal(SIGTERM, SIG_IGN);
            ::execl(product.c_str(), "product", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(pid);
        // Until the exec has happened, the child's executable is still the test's.
        for (int i = 0; i < 200 && !Runs(pid); ++i)
            ::usleep(10000);
        return pid;
    }
    bool Runs(pid_t pid) const
    {
        const auto found = RunningCopies(product);
        return std::find(found.begin(), found.end(), pid) != found.end();
    }
    // The test reaps its children, as the product's own parent would.
    void Reap()
    {
        for (pid_t pid : children)
            ::waitpid(pid, nullptr, WNOHANG);
    }

    TempFolder folder;
    std::string product;
    std::vector<pid_t> children;
};

TEST_F(RunningProductTest, FindsOnlyTheProductsProcesses)
{
    EXPECT_TRUE(RunningCopies(product).empty());
    const pid_t a = Start(false);
    const pid_t b = Start(false);
    auto found = RunningCopies(product);
    std::sort(found.begin(), found.end());
    std::vector<pid_t> expected{a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(RunningCopies(folder.path().string() + "/other").empty());
}

TEST_F(RunningProductTest, ClosesWithSigtermAndGivesUpOnOneThatIgnoresIt)
{
    const pid_t polite = Start(false);
    // The child becomes a zombie when it ends; a zombie runs nothing any more.
    EXPECT_TRUE(AskToClose({polite}, product, 5s));
    Reap();

    const pid_t stubborn = Start(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(AskToClose({stubborn}, product, 300ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(RunningCopies(product), std::vector<pid_t>{stubborn}) << "still running: never SIGKILL";
}

// The hand-over goes on the moment the product has ended, not at the next look some time later:
// ten products that end at once on SIGTERM are closed, one after the other, within a quarter of
// a second in all.
TEST_F(RunningProductTest, AClosedProductIsSeenToEndAtOnce)
{
    std::chrono::steady_clock::duration closing{};
    for (int i = 0; i < 10; ++i) {
        const pid_t copy = Start(false);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(AskToClose({copy}, product, 5s));
        closing += std::chrono::steady_clock::now() - start;
        Reap();
    }
    EXPECT_LT(closing, 250ms);
}

// A product that is a script runs as its interpreter with the script as first argument.
TEST_F(RunningProductTest, ScriptProductsAreFoundThroughTheirInterpreter)
{
    const std::string script = folder.path().string() + "/script";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\ntrap '' TERM\nsleep 30 &\nwait\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    struct Case {
        const char* name;
        std::vector<std::string> argv;  // argv[0] is the program run; relative paths from `folder`
        bool found;
    } cases[] = {
        {"started by its path", {script}, true},
        {"started from its folder", {"./script"}, true},
        {"another program given its path", {"/usr/bin/tail", script, "-f"}, false},
        {"its interpreter with another script", {"/bin/sh", "-c", "sleep 30"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(folder.path().c_str()) != 0)
                ::_exit(126);
            std::vector<char*> argv;
            for (const auto& a : c.argv)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        children.push_back(pid);
        ::usleep(200000);  // until the exec has happened
        const auto found = RunningCopies(script);
        EXPECT_EQ(std::find(found.begin(), found.end(), pid) != found.end(), c.found);
    }
    // The script ignores SIGTERM: it is left running.
    EXPECT_FALSE(AskToClose({children.front()}, script, 200ms));
    EXPECT_FALSE(RunningCopies(script).empty());
}

}  // namespace
}  // namespace vellum::agent
