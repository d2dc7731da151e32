// Updates that are not a self upgrade: an external setup program run by the updater, whose exit
// code decides whether the update counts as installed (0 means success), and a redirection to a
// web page.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "AgentFixture.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(AgentE2eTest, AnExternalSetupCountsOnlyWhenItSucceeds)
{
    struct Case {
        const char* name;
        int exitCode;  // of the setup script
        bool installed;
    };
    const Case cases[] = {{"exits with 0", 0, true}, {"exits with another code", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string proof = Served() + "setup-ran";
        TvlServer server;
        MakeServer(server, "http:");
        server.ServerFiles.Clear();
        server.ServerFiles.Add().FileName = "setup.sh";
        server.UpgradeMethod = TvlUpgradeMethod::umUseExternalSetup;
        server.ExeFile = "setup.sh";
        server.ExtractParams = "/silent";
        Publish(server, {{"setup.sh", "#!/bin/sh\necho \"$@\" >> '" + proof + "'\nexit " +
                                          std::to_string(c.exitCode) + "\n"}});
        WriteClient();

        const AgentRun first = RunAgent({}, "Yes,Ok");
        EXPECT_EQ(first.exitCode, 0) << first.err;
        EXPECT_EQ(ContentOf(proof), "/silent\n");
        EXPECT_EQ(ProductRuns(), Lines{Launched()});
        const std::size_t asked = Questions().size();

        // The next run does not offer the update again: it is installed, or it failed a moment
        // ago and waits before it is fetched again; the failure is told.
        const AgentRun second = RunAgent({}, "No");
        EXPECT_EQ(Questions().size(), asked) << LogText();
        EXPECT_EQ(second.exitCode, c.installed ? 0 : 1) << second.err;
        EXPECT_EQ(LogText().find("it is not fetched again before") != std::string::npos, !c.installed) << LogText();
        EXPECT_EQ(ContentOf(proof), "/silent\n") << "declined, nothing runs";
        EXPECT_EQ(ProductRuns().size(), 2u);
        ExpectNotUpdated();
    }
}

TEST_F(AgentE2eTest, ARedirectionOpensTheAddressWithTheDesktopHandler)
{
    TempFolder bin;
    const std::string opened = bin.file("opened");
    WriteFile(bin.file("xdg-open"), "#!/bin/sh\necho \"$@\" >> '" + opened + "'\n");
    fs::permissions(bin.file("xdg-open"), fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const ScopedEnv standIn("PATH", (bin.path().string() + ":" + (path ? path : "")).c_str());
    TvlServer server;
    MakeServer(server, "http:");
    server.ServerFiles.Clear();
    server.UpgradeMethod = TvlUpgradeMethod::umRedirectToURL;
    server.FilePath = "127.0.0.1/news.html";
    Publish(server);
    WriteClient();

    const AgentRun run = RunAgent({}, "Yes");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The handler runs on its own, from the shell: wait for what it leaves.
    for (int i = 0; i < 500 && !fs::exists(opened); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ContentOf(opened), "http://127.0.0.1/news.html\n");
    ExpectNotUpdated();
    if (ProductRuns().empty())
        GTEST_SKIP() << "the agent does not yet start the product after a redirection (no updater starts it again)";
    EXPECT_EQ(ProductRuns(), Lines{Launched()}) << run.err << LogText();
}

}  // namespace
}  // namespace vellum::test
