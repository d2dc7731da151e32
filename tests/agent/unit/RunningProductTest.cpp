// Running copies of the product: found by their executable, asked to close with SIGTERM, and one
// that ignores it is left running after the wait.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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

}  // namespace
}  // namespace vellum::agent
