// The agent's run in process, against the test servers: how it spares a server. A busy server's
// Retry-After is remembered (at most a day) and kept to, even by --check; a check fetches the
// server information file once and a failed one is not tried again; a schedule that is not due
// sends nothing.
#include <gtest/gtest.h>

#include <chrono>

#include "Agent.h"
#include "AgentState.h"
#include "model/TvlClient.h"
#include "platform/Folders.h"
#include "servers/TestServers.h"

namespace vellum::agent {
namespace {

using vellum::test::SharedServers;
using vellum::test::TestServers;

class AgentRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.AppName = "Run Test " + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        client.AppFile = "product";
        client.RunMode = TvlRunMode::rmHide;
        client.LaunchApp = false;
        client.ThreadPriority = TThreadPriority::tpNormal;
    }
    // The entry asks the odd server for /<path>/<file>.
    TInfoFile& Entry(const std::string& path, const std::string& file, int port)
    {
        TInfoFile& entry = client.InfoFiles.Add();
        entry.URLPrefix = "http:";
        entry.URL = "127.0.0.1/" + path;
        entry.FileName = file;
        entry.Port = port;
        entry.VersionControl = TvlVersionControl::byVersion;
        return entry;
    }
    int Run(Command command)
    {
        AgentSetup setup;
        setup.folder = platform::AppDir();
        setup.mode = TvlRunMode::rmHide;
        Agent agent(client, setup);
        return agent.Run(command);
    }
    std::string Key(const std::string& file) const { return EntryStateKey(client.AppName, file); }

    TestServers& servers = SharedServers();
    TvlClient client;
};

TEST_F(AgentRunTest, ABusyServerIsNotAskedAgainBeforeItsTime)
{
    struct Case {
        std::string path;  // the odd server's answer
        std::string file;
        std::int64_t seconds;  // the wait remembered
    } cases[] = {
        {"busy/503", "120", 120},
        {"busy/429", "600", 600},
        {"busydate/503", "3600", 3600},
        {"busy/503", "31536000", 86400},  // a year asked, a day kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + "/" + c.file);
        client.InfoFiles.Clear();
        Entry(c.path, c.file, servers.OddPort());
        const std::string request = "GET /" + c.path + "/" + c.file + " ";
        const std::size_t before = servers.OddLog(request).size();
        const Moment start = Now();

        EXPECT_EQ(Run(Command::Check), 1);
        ASSERT_EQ(servers.OddLog(request, before + 1).size(), before + 1) << "one request per check";
        const auto state = ReadEntryState(Key(c.file));
        ASSERT_TRUE(state.retryAfter.has_value());
        EXPECT_GE(*state.retryAfter, start + std::chrono::seconds(c.seconds - 5));
        EXPECT_LE(*state.retryAfter, Now() + std::chrono::seconds(c.seconds));

        EXPECT_EQ(Run(Command::Check), 0) << "waiting is no failure";
        EXPECT_EQ(Run(Command::Run), 0);
        EXPECT_EQ(servers.OddLog(request).size(), before + 1) << "nothing more reached the server";
    }
}

TEST_F(AgentRunTest, AFailedCheckIsNotRetried)
{
    // nginx answers 400 for /bad. (A 404 is asked twice by the transfer layer, as it always has.)
    TInfoFile& entry = Entry("", "bad", servers.HttpPort());
    entry.URL = "127.0.0.1";
    const std::size_t before = servers.HttpLog("/bad").size();
    EXPECT_EQ(Run(Command::Check), 1);
    EXPECT_EQ(servers.HttpLog("/bad", before + 1).size(), before + 1);
    EXPECT_FALSE(ReadEntryState(Key("bad")).retryAfter.has_value()) << "a 400 asks for no wait";
    EXPECT_TRUE(ReadEntryState(Key("bad")).lastCheck.has_value()) << "a failed check counts";
}

TEST_F(AgentRunTest, ADailyCheckThatIsNotDueSendsNothing)
{
    client.Schedule = TvlSchedule::schDay;
    client.CheckTime = 0;  // midnight
    Entry("daily", "update_01.inf", servers.HttpPort());
    RememberLastCheck(Key("update_01.inf"), Now());
    const std::size_t before = servers.HttpLog("/daily/").size();
    EXPECT_EQ(Run(Command::Run), 0);
    EXPECT_EQ(servers.HttpLog("/daily/").size(), before);
    EXPECT_EQ(Run(Command::Check), 1) << "--check asks whatever the schedule (and finds nothing there)";
    EXPECT_GE(servers.HttpLog("/daily/", before + 1).size(), before + 1);
}

}  // namespace
}  // namespace vellum::agent
