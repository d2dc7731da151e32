// Release keys end to end: vl.pub beside vl.exe holds the publisher's root key, which certifies the
// release keys that sign updates served by nginx. Each refused release ends with the refusal told
// and logged, the product's files untouched, no updater started and the product started all the
// same; a certified release installs, a revocation seen by a check that installs nothing holds
// from then on, and a product shipped with a single key moves to release keys with one update.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "AgentFixture.h"
#include "sign/Release.h"
#include "sign/Timestamp.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using Contents = std::map<std::string, std::string>;

std::string Launched() { return "nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs; }

class ReleaseKeyTest : public AgentE2eTest {
protected:
    void SetUp() override
    {
        AgentE2eTest::SetUp();
        sign::WritePublicKey(Dir() + "vl.pub", sign::PublicKeyOf(root));
        server.ServerFiles.Clear();  // a table's case starts again with SetUp
        MakeServer(server, "http:");
    }
    std::string Certify(const sign::PrivateKey& release, std::uint64_t serial, const char* expires = "2099-01-01")
    {
        return sign::CertifyReleaseKey(sign::PublicKeyOf(release), serial, expires, root);
    }
    // Publishes `published` (the update's own files unless `contents` gives them) with a signature
    // file of `certificate` and the manifest signed with `key`, and a fresh timestamp signed with
    // `key`, as vlstream sign writes them. Returns the signature file.
    std::string PublishRelease(const TvlServer& published, const sign::PrivateKey& key,
                               const std::string& certificate, const Contents& contents = {})
    {
        Publish(published, contents);
        const sign::Manifest manifest =
            sign::MakeManifest(published, StreamOf(published), [&](const std::string& name) {
                const auto given = contents.find(name);
                return sign::DigestOf(given != contents.end() ? given->second : NewContent(name));
            });
        const std::string signature = sign::SignRelease(manifest, key, certificate);
        PublishBeside("update_01.inf.sig", signature);
        PublishTimestamp(signature, key);
        return signature;
    }
    void PublishTimestamp(const std::string& signature, const sign::PrivateKey& key)
    {
        PublishBeside("update_01.inf.ts",
                      sign::SignTimestamp(sign::MakeTimestamp(signature, Now(), sign::kDefaultTimestampLifetime), key));
    }
    // The folder has seen certificate `serial` (the line a check writes into the version record).
    void SeenSerial(std::uint64_t serial)
    {
        WriteFile(Dir() + "update_01.ver", "highest-key-serial=" + std::to_string(serial) + "\n");
    }
    std::string Record() const { return ContentOf(Dir() + "update_01.ver"); }
    AgentRun Run() { return RunAgent({}, "Yes,Ok,Ok"); }
    void ExpectRefused(const AgentRun& run, const std::string& reason)
    {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        ExpectNotUpdated();
        EXPECT_TRUE(VlInfUnchanged());
        EXPECT_EQ(ContentOf(Dir() + "vl.pub"), sign::PublicKeyLine(sign::PublicKeyOf(root)));
        const std::string log = LogText();
        EXPECT_NE(log.find("Update refused. " + reason), std::string::npos) << log;
        EXPECT_EQ(log.find("Launching updater."), std::string::npos) << log;
        EXPECT_TRUE(Requests("files/").empty()) << "nothing is downloaded";
        EXPECT_EQ(ProductRuns(), Lines{Launched()}) << "the product starts all the same";
    }

    sign::PrivateKey root = sign::GenerateKey();
    sign::PrivateKey leaked = sign::GenerateKey();  // certified as 1, then revoked
    sign::PrivateKey current = sign::GenerateKey();  // certified as 2
    TvlServer server;
};

TEST_F(ReleaseKeyTest, AReleaseThatNoCertificateInForceVouchesForIsRefused)
{
    const sign::PrivateKey attacker = sign::GenerateKey();
    struct Case {
        const char* what;
        std::function<void()> attack;  // publishes the release and its signature file
        const char* reason;
    };
    const Case cases[] = {
        {"signed by a revoked release key",
         [&] {
             SeenSerial(2);
             PublishRelease(server, leaked, Certify(leaked, 1));
         },
         "The release key of certificate 1 is revoked: certificate 2 has been seen."},
        {"an old certificate of the current key replayed",
         [&] {
             SeenSerial(2);
             PublishRelease(server, current, Certify(current, 1));
         },
         "The release key of certificate 1 is revoked: certificate 2 has been seen."},
        {"a certificate forged by the attacker",
         [&] {
             PublishRelease(server, attacker,
                            sign::CertifyReleaseKey(sign::PublicKeyOf(attacker), 9, "2099-01-01", attacker));
         },
         "The release key's certificate is not signed by the root key in vl.pub."},
        {"an expired certificate",
         [&] { PublishRelease(server, current, Certify(current, 2, "2020-01-01")); },
         "The release key's certificate 2 expired on 2020-01-01."},
        {"a timestamp signed by the root where the release key signed the release",
         [&] { PublishTimestamp(PublishRelease(server, current, Certify(current, 2)), root); },
         "The signature does not match: the timestamp file was changed or made with another key."},
        {"a release key without its certificate",
         [&] { PublishRelease(server, current, ""); },
         "The signature does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.attack();
        WriteClient();
        ExpectRefused(Run(), c.reason);
    }
}

TEST_F(ReleaseKeyTest, ACertifiedReleaseInstallsAndItsSerialIsKept)
{
    PublishRelease(server, current, Certify(current, 2));
    WriteClient();
    const AgentRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    ExpectUpdated();
    EXPECT_NE(LogText().find("Release key certificate 2 recorded"), std::string::npos) << LogText();
    EXPECT_NE(Record().find("installed-version=1.01\n"), std::string::npos) << Record();
    EXPECT_NE(Record().find("highest-key-serial=2\n"), std::string::npos) << Record();
}

TEST_F(ReleaseKeyTest, ARevocationSeenByACheckThatInstallsNothingHoldsFromThen)
{
    // The publisher revokes the leaked key: certificate 2 for a new key, and the release users
    // already have signed again with it. That check installs nothing, and keeps the serial.
    TvlServer same;
    MakeServer(same, "http:");
    same.VersionNumber = "1.00";
    PublishRelease(same, current, Certify(current, 2));
    WriteClient();
    AgentRun run = Run();
    ExpectNotUpdated();
    EXPECT_EQ(Record().find("installed-version=1"), std::string::npos) << Record();
    EXPECT_NE(Record().find("highest-key-serial=2\n"), std::string::npos) << Record();

    // Whoever holds the leaked key signs 1.01 with it and its genuine certificate: refused.
    PublishRelease(server, leaked, Certify(leaked, 1));
    run = Run();
    EXPECT_EQ(run.exitCode, 1);
    ExpectNotUpdated();
    EXPECT_NE(LogText().find("Update refused. The release key of certificate 1 is revoked"), std::string::npos)
        << LogText();
    EXPECT_EQ(LogText().find("Launching updater."), std::string::npos);

    // 1.01 under the new key installs.
    PublishRelease(server, current, Certify(current, 2));
    run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    ExpectUpdated();
    EXPECT_NE(Record().find("highest-key-serial=2\n"), std::string::npos) << Record();
    EXPECT_EQ(ProductRuns().size(), 3u) << "the product starts after every check";
}

// A product shipped with the single key of the days before release keys: that key signs one more
// update itself, carrying a new vl.pub, the root; from then on updates come from release keys the
// root certified, and the old key alone no longer signs anything.
TEST_F(ReleaseKeyTest, ASingleKeyProductMovesToReleaseKeysWithOneSignedUpdate)
{
    const sign::PrivateKey single = sign::GenerateKey();
    sign::WritePublicKey(Dir() + "vl.pub", sign::PublicKeyOf(single));
    const std::string rootLine = sign::PublicKeyLine(sign::PublicKeyOf(root));
    TServerFile& pub = server.ServerFiles.Add();
    pub.FileName = "vl.pub";
    pub.FileSize = static_cast<std::int32_t>(rootLine.size());
    PublishRelease(server, single, "", {{"vl.pub", rootLine}});
    WriteClient();
    AgentRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    ExpectUpdated();
    ASSERT_EQ(ContentOf(Dir() + "vl.pub"), rootLine);

    TvlServer second;
    MakeServer(second, "http:");
    second.VersionNumber = "1.02";
    const Contents newer = {{"data.txt", "1.02 data\n"}, {"lib/extra.dat", "1.02 extra\n"}};
    for (int i = 0; i < second.ServerFiles.Count(); ++i)
        second.ServerFiles.Item(i).FileSize = 0;
    PublishRelease(second, single, "", newer);
    run = Run();
    EXPECT_NE(LogText().find("Update refused. The signature does not match"), std::string::npos) << LogText();
    ExpectUpdated();  // still 1.01

    PublishRelease(second, current, Certify(current, 1), newer);
    run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    EXPECT_EQ(ContentOf(Dir() + "data.txt"), "1.02 data\n");
    EXPECT_EQ(ContentOf(Dir() + "lib/extra.dat"), "1.02 extra\n");
    EXPECT_NE(Record().find("highest-key-serial=1\n"), std::string::npos) << Record();
}

}  // namespace
}  // namespace vellum::test
