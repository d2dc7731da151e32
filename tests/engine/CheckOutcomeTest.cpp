// What a check came to, as the job tells its host, and the security code check that refuses a
// server information file of another product before anything is fetched.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "EngineFixture.h"
#include "utils/Utils.h"
#include "model/Text.h"
#include "platform/Folders.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using platform::MsgResult;
using Outcome = UpdateJob::CheckOutcome;

// Every test starts from an engine on the file protocol at version 1.01.00, so a server version of
// 1.02.00 counts as newer and 1.00.00 as older.
class CheckOutcomeTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UseFileProtocol();
        engine->SetVersionNumber("1.01.00");
    }
    // Runs one check and returns the outcome the job recorded for its last check, which is the one
    // just run.
    Outcome Check()
    {
        engine->CheckForUpdate(false);
        return Job().LastCheck().outcome;
    }
};

// The cases run in turn on one engine, and each rewrites the server information and the queued
// answers. Answers are used in order: in "restart cancelled", Yes takes the update question and
// Cancel the restart question. In "hand-over vetoed", Ok passes the restart question, and then the
// fixture's host stops the hand-over.
TEST_F(CheckOutcomeTest, EachWayACheckEndsIsTold)
{
    struct Case {
        const char* name;
        std::string version;
        std::string fileName;
        std::deque<MsgResult> answers;
        Outcome outcome;
    } cases[] = {
        {"older", "1.00.00", "a.bin", {}, Outcome::NoUpdate},
        {"same", "1.01.00", "a.bin", {}, Outcome::NoUpdate},
        {"declined", "1.02.00", "a.bin", {MsgResult::No}, Outcome::Declined},
        {"restart cancelled", "1.02.00", "a.bin", {MsgResult::Yes, MsgResult::Cancel}, Outcome::Declined},
        {"unsafe name", "1.02.00", "../a.bin", {MsgResult::Yes}, Outcome::Refused},
        {"hand-over vetoed", "1.02.00", "a.bin", {MsgResult::Yes, MsgResult::Ok}, Outcome::NotInstalled},
    };
    // Before any check the job reports NotRun.
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::NotRun);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteServer(c.version, {{c.fileName, "a"}});
        prompter.messageAnswers = c.answers;
        EXPECT_EQ(Check(), c.outcome);
        EXPECT_EQ(Job().LastCheck().replyCode, 0);  // a copy, not a transfer
    }
}

TEST_F(CheckOutcomeTest, AMissingServerInformationFileFails)
{
    // Nothing is written to the server folder, so there is no information file to fetch.
    EXPECT_EQ(Check(), Outcome::Failed);
}

TEST_F(CheckOutcomeTest, SecurityCodeRefusesAnotherProductsUpdateBeforeAnyDownload)
{
    const std::string ours = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    struct Case {
        bool check;
        std::string serverCode;
        std::string version;
        Outcome outcome;
    } cases[] = {
        {false, "{another}", "1.02.00", Outcome::Declined},  // off: the update is offered
        {true, ours, "1.02.00", Outcome::Declined},
        {true, "{another}", "1.02.00", Outcome::Refused},
        {true, "", "1.02.00", Outcome::Refused},
        {true, "{another}", "1.00.00", Outcome::Refused},  // refused before the versions are compared
        {true, LowerText(ours), "1.02.00", Outcome::Refused},
    };
    // Our code is set once, and the cases vary only the switch and the server's code. An empty
    // server code is refused, and so is the lower-cased copy of our own code, so the match is
    // exact as to case.
    engine->SetSecurityCode(ours);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverCode + (c.check ? " checked" : " not checked"));
        // Removing the log gives LogAfterCheckStart only this case's lines. Answering No makes any
        // case that reaches the update question end Declined.
        fs::remove(platform::AppDir() + "vl.log");
        prompter.asked.clear();
        prompter.messageAnswers = {MsgResult::No};
        engine->SetCheckSecurityCode(c.check);
        WriteServer(c.version, {{"a.bin", "a"}}, TvlUpgradeMethod::umSelfUpgrade, true,
                    [&](TvlServer& server) { server.SecurityCode = c.serverCode; });
        EXPECT_EQ(Check(), c.outcome);
        if (c.outcome != Outcome::Refused)
            continue;
        const auto log = LogAfterCheckStart();
        // A refusal ends the log at two lines: the fetched server information file, then the
        // refusal.
        ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
        EXPECT_EQ(log[1],
                  "Update refused. The security code of the server information does not match this program's: " +
                      c.serverCode);
        // Told in a normal run, as every refusal.
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Warning) << "a refusal";
        EXPECT_EQ(prompter.asked[0].text, log[1]);
        prompter.asked.clear();
        // The refusal comes before the downloads, so a.bin never reaches the temporary folder.
        EXPECT_FALSE(fs::exists(GetTempDir() + "a.bin"));
    }
}

}  // namespace
}  // namespace vellum::test
