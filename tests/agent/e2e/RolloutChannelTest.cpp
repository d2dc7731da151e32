// Releasing in steps and channels with the real vl.exe, the real updater and nginx: a release in
// steps reaches an installation only inside its share (or when the user asks), a halted one no
// one; an installation that follows the beta channel reads the beta file, refuses a stable release
// served under its name, and returns to stable as its user asks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AgentFixture.h"
#include "engine/VersionRecord.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/Timestamp.h"

namespace vellum::test {
namespace {

using namespace std::chrono_literals;

// One signed release placed on the server before a step.
struct ServedRelease {
    std::string file;     // the name it is served under: "update_01.inf" or "update_01-beta.inf"
    std::string version;
    std::string channel;  // the channel its signature names
    sign::Rollout rollout{};
    std::string minimum{};
    std::chrono::seconds issuedAgo{0};  // its timestamp's age
};

// One run of vl.exe after placing `releases`, and what it leaves.
struct RolloutStep {
    std::vector<ServedRelease> releases;
    Lines args;               // {"--check"}, {"--channel", "beta"}, or none: a scheduled run
    std::string installed;    // the installed version afterwards
    std::string logLine = {};  // a line of vl.log afterwards, when given
    int exitCode = 0;
    std::string said = {};     // a line vl.exe printed, when given
};

struct RolloutRow {
    const char* what;
    std::vector<RolloutStep> steps;
};

ServedRelease Stable(const std::string& version, sign::Rollout rollout = {})
{
    return {"update_01.inf", version, "stable", rollout, {}, 1h};
}
ServedRelease Beta(const std::string& version, const std::string& minimum = {})
{
    return {"update_01-beta.inf", version, "beta", {}, minimum, 0s};
}

class RolloutChannelTest : public AgentE2eTest {
protected:
    void SetUp() override
    {
        AgentE2eTest::SetUp();
        served_.clear();
        sign::WritePublicKey(Dir() + "vl.pub", sign::PublicKeyOf(key));
        client.AutoCheckDelay = 0;
    }

    void Place(const ServedRelease& release)
    {
        TvlServer server;
        MakeServer(server, "http:");
        server.VersionNumber = release.version;
        Publish(server);  // the files, and update_01.inf, which is put back below
        const std::string info = StreamOf(server);
        served_[release.file] = info;
        for (const auto& [name, bytes] : served_)
            PublishBeside(name, bytes);
        sign::Manifest manifest = sign::MakeManifest(server, info, [](const std::string& name) {
            return sign::DigestOf(NewContent(name));
        });
        manifest.channel = release.channel;
        manifest.rollout = release.rollout;
        manifest.minimumVersion = release.minimum;
        const std::string signature = sign::SignManifest(manifest, key);
        PublishBeside(release.file + ".sig", signature);
        PublishBeside(release.file + ".ts", sign::SignTimestamp(sign::MakeTimestamp(signature, Now() - release.issuedAgo,
                                                                                     sign::kDefaultTimestampLifetime),
                                                                key));
    }

    std::string Installed() const
    {
        // A check writes the record's signed lines before anything is installed.
        const std::string installed = ParseVersionRecord(ContentOf(Dir() + "update_01.ver")).installedVersion;
        return installed.empty() ? "1.00" : installed;
    }

    sign::PrivateKey key = sign::GenerateKey();
    std::map<std::string, std::string> served_;  // the server information under each name served
};

TEST_F(RolloutChannelTest, ReleasesInStepsHaltsAndChannelsReachTheInstallationsTheyAreFor)
{
    const sign::Rollout none{0, false}, halted{sign::Rollout::kEveryone, true};
    const RolloutRow rows[] = {
        {"a release at 0% installs nowhere; raised to 100% it installs",
         {{{Stable("1.01", none)}, {}, "1.00", "Version 1.01 is released in steps, to 0% of installations, and not yet offered"},
          {{Stable("1.01")}, {}, "1.01"}}},
        {"a release at 0% installs when the user asks",
         {{{Stable("1.01", none)}, {"--check"}, "1.01", "offered as the user asked."}}},
        {"halted, no agent installs it, not even with --check",
         {{{Stable("1.01", halted)}, {}, "1.00", "Version 1.01 is halted by its publisher: it is not offered."},
          {{}, {"--check"}, "1.00", "Version 1.01 is halted by its publisher: it is not offered.", 0,
           "update_01.inf: no newer version"},
          {{Stable("1.01", {0, true})}, {"--check"}, "1.00", "is halted by its publisher"}}},
        {"a beta entry installs beta releases",
         {{{Stable("1.01"), Beta("1.02")}, {"--channel", "beta"}, "1.00", {}, 0,
           "The product follows the beta channel from the next check on."},
          {{}, {"--status"}, "1.00", {}, 0, "Channel: beta\n"},
          {{}, {}, "1.02", "Update file downloaded successfully: update_01-beta.inf"}}},
        {"a channel that is no channel's name",
         {{{}, {"--channel", "../beta"}, "1.00", {}, 1},
          {{}, {"--status"}, "1.00", {}, 0, "Channel: stable\n"}}},
        {"a stable file served under the beta name is refused",
         {{{}, {"--channel", "beta"}, "1.00"},
          {{{"update_01-beta.inf", "1.02", "stable"}},
           {},
           "1.00",
           "Update refused. The release is for the channel \"stable\", not this program's \"beta\".",
           1}}},
        {"back on stable: a scheduled check stays on the beta, --check returns, stable goes on from there",
         {{{Stable("1.01"), Beta("1.02")}, {"--channel", "beta"}, "1.00"},
          {{}, {}, "1.02"},
          {{}, {"--channel", "stable"}, "1.02"},
          {{}, {}, "1.02", "the product stays on it until stable passes it, or until the user asks for updates."},
          {{}, {"--check"}, "1.01", "the product returns to the stable channel, as the user asked."},
          // Below the beta once installed, above the stable release it returned to.
          {{Stable("1.01.5")}, {}, "1.01.5"}}},
        {"no return below the beta's signed minimum version",
         {{{Stable("1.01"), Beta("1.02", "1.02")}, {"--channel", "beta"}, "1.00"},
          {{}, {}, "1.02"},
          {{}, {"--channel", "stable"}, "1.02"},
          {{},
           {"--check"},
           "1.02",
           "Update refused. Version 1.01 is below version 1.02, the lowest version a signed release allows",
           1}}},
    };
    for (const RolloutRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        int number = 0;
        for (const RolloutStep& step : row.steps) {
            SCOPED_TRACE("step " + std::to_string(++number));
            for (const ServedRelease& release : step.releases)
                Place(release);
            WriteClient();
            const AgentRun run = RunAgent(step.args, "Yes,Ok,Ok");
            EXPECT_EQ(run.exitCode, step.exitCode) << run.out << run.err << LogText();
            EXPECT_EQ(Installed(), step.installed) << LogText();
            if (!step.logLine.empty()) {
                EXPECT_NE(LogText().find(step.logLine), std::string::npos) << LogText();
            }
            EXPECT_NE(run.out.find(step.said), std::string::npos) << run.out;
        }
    }
}

TEST_F(RolloutChannelTest, AChannelFileThatHoldsNoChannelStopsTheChecksNotTheProduct)
{
    Place(Stable("1.01"));
    WriteClient();
    WriteFile(Dir() + "vl.channel", "beta/../stable\n");
    const AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("vl.channel does not hold a channel's name; no entry is checked"), std::string::npos)
        << run.err;
    EXPECT_EQ(Installed(), "1.00");
    EXPECT_EQ(ProductRuns().size(), 1u) << "the product starts all the same";
}

}  // namespace
}  // namespace vellum::test
