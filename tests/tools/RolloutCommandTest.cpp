// vlstream rollout and what vlstream verify says of it, run as a publisher runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "support/TempFolder.h"
#include "tools/RunVlstream.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Result;
using test::TempFolder;
using test::Vlstream;
using test::WriteFile;

// A release app.inf of one file, signed with a release key certified by a root.
class RolloutCommand : public ::testing::Test {
protected:
    // Builds the release each test starts from: app.inf of version 3.1 listing app.exe, a root
    // key, a release key, a certificate of serial 1 for the release key, and a first signature.
    // Certifying comes before signing, so sign finds release.key.cert beside the key and puts it
    // into app.inf.sig. Verify can then check the chain from root.pub.
    void SetUp() override
    {
        TvlServer server;
        server.VersionNumber = "3.1";
        server.ServerFiles.Add().FileName = "app.exe";
        platform::SaveModelFile(inf, server);
        fs::create_directories(update);
        WriteFile(fs::path(update) / "app.exe", "the program");
        ASSERT_EQ(Run({"keygen", "--root", root}).exitCode, 0);
        ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
        ASSERT_EQ(Run({"certify", "--root", root, "--serial", "1", "--expires", "2099-01-01", key + ".pub"}).exitCode, 0);
        ASSERT_EQ(Run({"sign", "--key", key, inf, update}).exitCode, 0);
    }
    // Every run writes to the same stdout and stderr files of folder, so a Result must be read
    // before the next run overwrites them.
    Result Run(const std::vector<std::string>& args) const { return Vlstream(folder, args); }
    // The second line of vlstream verify: who the release is offered to.
    std::string VerifiedRollout() const
    {
        // Verified from the root's public key, because the signature carries the certificate; the
        // release key's own public key would be refused there.
        const Result verify = Run({"verify", "--pub", root + ".pub", inf, update});
        EXPECT_EQ(verify.exitCode, 0) << verify.err;
        // Drops the first line, the "Verified ..." one. If the output held no newline, find gives
        // npos, and npos + 1 wraps to 0, so the whole output is returned and the comparison fails
        // where it can be seen.
        return verify.out.substr(verify.out.find('\n') + 1);
    }

    // folder is declared first so it exists before the paths below are built from it.
    TempFolder folder;
    std::string root = folder.file("root.key");
    std::string key = folder.file("release.key");
    std::string inf = folder.file("app.inf");
    std::string update = folder.file("update");
};

TEST_F(RolloutCommand, StepsHaltsAndResumesAReleaseThatStillVerifies)
{
    // A release signed with no rollout step is offered to everyone.
    EXPECT_EQ(VerifiedRollout(), "Rollout: offered to everyone\n");
    const struct {
        std::vector<std::string> args;  // after the server file
        const char* said;
    } steps[] = {
        {{"1%"}, "Rollout: offered to 1% of installations"},
        {{"10%"}, "Rollout: offered to 10% of installations"},
        {{"--halt"}, "Rollout: halted, offered to no one (10% of installations once resumed)"},
        {{"0.5%"}, "Rollout: halted, offered to no one (0.5% of installations once resumed)"},
        {{"--resume"}, "Rollout: offered to 0.5% of installations"},
        {{"100%", "--halt"}, "Rollout: halted, offered to no one (everyone once resumed)"},
        {{"--resume"}, "Rollout: offered to everyone"},
    };
    // Steps run in order on the same server file, each building on the state the one before left.
    // "0.5%" while halted changes only the share kept for resuming, and "100%" with "--halt" sets
    // the share and halts in one run.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.said);
        std::vector<std::string> args{"rollout", "--key", key, inf};
        args.insert(args.end(), step.args.begin(), step.args.end());
        const Result r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // "channel stable" appears because SetUp signed with no --channel. The last line asks for
        // both the .sig and .ts files because rollout rewrites both.
        EXPECT_EQ(r.out, "Version 3.1 (" + inf + ", channel stable)\n" + step.said + "\nUpload " + inf + ".sig and " +
                             inf + ".ts.\n");
        // Verifying after each step checks that the rewritten signature and timestamp still hold
        // under the root's certificate.
        EXPECT_EQ(VerifiedRollout(), std::string(step.said) + "\n");  // timestamp and certificate included
    }
}

TEST_F(RolloutCommand, RefusesWhatItCannotDoAndChangesNothing)
{
    // other.key has no certificate and never signed app.inf, so rollout with it must fail the
    // signature check.
    ASSERT_EQ(Run({"keygen", folder.file("other.key")}).exitCode, 0);
    // Read before any case, so every refusal is compared with the signature SetUp wrote.
    const std::string sig = ReadFile(inf + ".sig");
    // Each case differs from a valid rollout in one way: no action, both halt and resume, two
    // shares, no key, a share without a percent sign, a share above 100%, a key that did not sign,
    // or a missing server file.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"rollout", "--key", key, inf}, "usage: vlstream rollout"},
        {{"rollout", "--key", key, inf, "--halt", "--resume"}, "usage: vlstream rollout"},
        {{"rollout", "--key", key, inf, "10%", "20%"}, "usage: vlstream rollout"},
        {{"rollout", inf, "10%"}, "usage: vlstream rollout"},
        {{"rollout", "--key", key, inf, "10"}, "\"10\" is not a rollout share"},
        {{"rollout", "--key", key, inf, "150%"}, "a share is at most 100%"},
        {{"rollout", "--key", folder.file("other.key"), inf, "10%"}, "signature does not match"},
        {{"rollout", "--key", key, folder.file("none.inf"), "10%"}, "none.inf"},
    };
    // Each case must exit 1, name its fault on standard error and leave app.inf.sig byte for byte
    // as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(inf + ".sig"), sig);
    }
}

}  // namespace
}  // namespace vellum
