// The agent's main path over each protocol: vl.exe starts the product with its parameters, finds
// 1.01 > 1.00, asks, downloads, hands over to the updater, which replaces the product's files and
// starts vl.exe again to read the installation back; the next run offers nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "AgentFixture.h"

namespace vellum::test {
namespace {

struct Route {
    const char* name;
    const char* protocol;
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class AgentE2eMainPath : public AgentE2eTest, public ::testing::WithParamInterface<Route> {};

bool HasLineStartingWith(const Lines& lines, const std::string& start)
{
    for (const auto& line : lines)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

TEST_P(AgentE2eMainPath, UpdatesThenStartsTheProductAndTheNextRunOffersNothing)
{
    TvlServer server;
    MakeServer(server, GetParam().protocol);
    Publish(server);
    WriteClient();
    const std::string launched = "nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs;

    const AgentRun first = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(first.exitCode, 0) << first.err;
    ExpectUpdated();
    EXPECT_TRUE(VlInfUnchanged()) << "vl.inf stays as the publisher wrote it";
    EXPECT_EQ(Questions(), (Lines{"Vellum / A newer version of this software was released.|Two files.|"
                                  "Do you want to update your version with the latest one?",
                                  "Vellum / The update downloaded successfully. Press OK to restart application."}));
    // Started once, first, at the priority of vl.exe; it had ended before the update was ready, so the
    // update does not start it again.
    EXPECT_EQ(ProductRuns(), Lines{launched});
    if (GetParam().protocol == std::string("http:")) {
        EXPECT_EQ(Requests("files/data.txt", 1).size(), 1u);
        EXPECT_EQ(Requests("files/lib/extra.dat", 1).size(), 1u);
    }
    const std::size_t asked = Questions().size();

    const AgentRun second = RunAgent();
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(Questions().size(), asked) << "nothing is offered again";
    EXPECT_FALSE(HasLineStartingWith(Log(), "Downloading: ")) << LogText();
    EXPECT_EQ(ProductRuns(), (Lines{launched, launched}));
    ExpectUpdated();
    if (GetParam().protocol == std::string("http:")) {
        EXPECT_EQ(Requests("files/", 2).size(), 2u);
    }
    if (GetParam().protocol == std::string("ftp:")) {
        EXPECT_EQ(LogText().find(TestServers::kFtpPassword), std::string::npos) << LogText();
    }

    const AgentRun check = RunAgent({"--check"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("no newer version"), std::string::npos) << check.out;
    const AgentRun status = RunAgent({"--status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("1.01"), std::string::npos) << "the installed version\n" << status.out;
}

INSTANTIATE_TEST_SUITE_P(Protocols, AgentE2eMainPath,
                         ::testing::Values(Route{"Http", "http:"}, Route{"FtpWithALogin", "ftp:"},
                                           Route{"FileProtocol", "file:"}),
                         [](const auto& route) { return std::string(route.param.name); });

}  // namespace
}  // namespace vellum::test
