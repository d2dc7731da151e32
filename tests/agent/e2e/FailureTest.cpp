// Failures never cost the user the product: a server that is down, a vl.inf that cannot be read
// and a refused update are reported, vl.exe ends with a failure status, and the product still
// starts with its parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "AgentFixture.h"
#include "servers/ChildProcess.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

// The first line vl.exe wrote to stderr as "vl: <error>", without its prefix.
std::string ErrorLine(const std::string& err)
{
    std::size_t at = err.rfind("vl: ", 0) == 0 ? 0 : err.find("\nvl: ");
    if (at == std::string::npos)
        return "(no error line)";
    at = err.find("vl: ", at) + 4;
    return err.substr(at, err.find('\n', at) - at);
}

TEST_F(AgentE2eTest, AServerThatIsDownStillStartsTheProduct)
{
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    client.InfoFiles.Item(0).Port = FreePort();
    WriteClient();

    const AgentRun run = RunAgent();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ProductRuns(), Lines{Launched()});
    ExpectNotUpdated();
}

TEST_F(AgentE2eTest, ARefusedSecurityCodeDownloadsNothingAndStillStartsTheProduct)
{
    TvlServer server;
    MakeServer(server, "http:");
    server.SecurityCode = "{00000000-0000-0000-0000-000000000000}";
    Publish(server);
    client.CheckSecurityCode = true;
    WriteClient();

    const AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Requests("files/").empty()) << "nothing is downloaded";
    EXPECT_EQ(Requests("update_01.inf", 1).size(), 1u);
    ExpectNotUpdated();
    const std::string refusal = "Update refused. The security code of the server information does not match this "
                                "program's: {00000000-0000-0000-0000-000000000000}";
    // A refused update is not offered; the refusal is told.
    EXPECT_EQ(Questions(), Lines{"Vellum / " + refusal});
    EXPECT_NE(LogText().find(refusal), std::string::npos) << LogText();
    EXPECT_EQ(ProductRuns(), Lines{Launched()});
}

TEST_F(AgentE2eTest, ABusyServerIsNotAskedAgainBeforeItsRetryAfter)
{
    // The odd server answers 503 with "Retry-After: 3600" for /busy/503/3600.
    TInfoFile& entry = client.InfoFiles.Item(0);
    entry.URL = "127.0.0.1/busy/503";
    entry.FileName = "3600";
    entry.Port = servers.OddPort();
    WriteClient();

    const AgentRun first = RunAgent();
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_EQ(servers.OddLog("/busy/503/3600").size(), 1u);
    RunAgent();
    const AgentRun forced = RunAgent({"--check"});
    EXPECT_EQ(servers.OddLog("/busy/503/3600", 2).size(), 1u) << "neither a run nor --check asks again";
    EXPECT_NE(forced.out.find("no check"), std::string::npos) << forced.out;
    EXPECT_EQ(ProductRuns(), (Lines{Launched(), Launched()})) << "the product starts whatever the server says";
}

// A vl.inf that cannot be read: the launch settings come from what was read before the error, or
// from the last run that read the file.
TEST_F(AgentE2eTest, AnUnreadableConfigurationStillStartsTheProduct)
{
    struct Case {
        const char* name;
        bool readBefore;  // a run with the intact file came first
        std::function<void(const std::string& vlInf)> damage;
    };
    const Case cases[] = {
        {"cut off at its end", false,
         [](const std::string& vlInf) {
             const std::string bytes = ReadFile(vlInf);
             WriteFile(vlInf, bytes.substr(0, bytes.size() - 2));
         }},
        {"not a configuration, after a run that read it", true,
         [](const std::string& vlInf) { WriteFile(vlInf, "not a configuration\n"); }},
        {"gone, after a run that read it", true, [](const std::string& vlInf) { fs::remove(vlInf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TvlServer server;
        MakeServer(server, "http:");
        server.VersionNumber = "1.00";  // nothing new: the runs only check
        Publish(server);
        WriteClient();
        if (c.readBefore) {
            const AgentRun intact = RunAgent();
            EXPECT_EQ(intact.exitCode, 0) << intact.err;
        }
        c.damage(Dir() + "vl.inf");

        const AgentRun run = RunAgent();
        EXPECT_EQ(run.exitCode, 1);
        // The same error on stderr and in the log.
        const std::string error = ErrorLine(run.err);
        EXPECT_NE(error.find(Dir() + "vl.inf"), std::string::npos) << run.err;
        EXPECT_NE(LogText().find(error), std::string::npos) << LogText();
        const Lines runs = ProductRuns();
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back(), Launched());
        EXPECT_EQ(runs.size(), c.readBefore ? 2u : 1u);
    }
}

// A product that cannot start (here no longer executable) is told on stderr, in the log and by the
// exit status; the check it was started before still runs.
TEST_F(AgentE2eTest, AProductThatCannotStartIsReportedAndTheCheckGoesOn)
{
    client.RunMode = TvlRunMode::rmHide;
    TvlServer server;
    MakeServer(server, "http:");
    server.VersionNumber = "1.00";  // nothing new: the run only checks
    Publish(server);
    WriteClient();
    fs::permissions(Dir() + "product", fs::perms::owner_read | fs::perms::owner_write);

    const AgentRun run = RunAgent();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the product could not be started: Cannot start \"" + Dir() + "product\": Permission denied"),
              std::string::npos)
        << run.err;
    EXPECT_NE(LogText().find("The application could not be started: Cannot start"), std::string::npos) << LogText();
    EXPECT_TRUE(ProductRuns().empty());
    EXPECT_EQ(Requests("update_01.inf", 1).size(), 1u);
}

}  // namespace
}  // namespace vellum::test
