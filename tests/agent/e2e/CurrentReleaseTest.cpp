// A signed release must be current and meant for this product: the real vl.exe, the real updater
// and nginx (or a folder for offline media). Each refusal ends with the product's files untouched,
// no updater started and the product still started; a fresh release installs, and so does one on
// offline media whose project turned the timestamp's expiry off.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "AgentFixture.h"
#include "engine/VersionRecord.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/Timestamp.h"

namespace vellum::test {
namespace {

using namespace std::chrono_literals;
using Contents = std::map<std::string, std::string>;

// Builds the line the product is expected to record from the test's own nice value and the fixed
// arguments, so at nice 0 it is "nice=0 args=[--mode][two words][plain]".
std::string Launched() { return "nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs; }

// Every test here signs its release with one key pair generated per test object: the public half
// goes into the product folder, and the private half signs manifests and timestamps.
class CurrentReleaseTest : public AgentE2eTest {
protected:
    void SetUp() override
    {
        AgentE2eTest::SetUp();
        // vl.exe checks every signature file against this vl.pub, so a case that signs with `key`
        // is accepted on its signature alone and is refused only for the reason the case sets up.
        sign::WritePublicKey(Dir() + "vl.pub", sign::PublicKeyOf(key));
        // A table's case runs SetUp again on the same `server`; without this Clear, MakeServer
        // would add its two files a second time.
        server.ServerFiles.Clear();  // a table's case starts again with SetUp
        MakeServer(server, "http:");
    }
    // The manifest of `signedServer` for the bytes `contents` gives (the update's own unless
    // given), as a release script makes it with the signing library.
    static sign::Manifest ManifestOf(const TvlServer& signedServer, const Contents& contents = {})
    {
        // Each listed file's digest comes from `contents` when the name is there, otherwise from
        // NewContent(name), which is what Publish serves by default. The manifest therefore
        // matches the served files unless a case serves other bytes.
        return sign::MakeManifest(signedServer, StreamOf(signedServer), [&](const std::string& name) {
            const auto given = contents.find(name);
            return sign::DigestOf(given != contents.end() ? given->second : NewContent(name));
        });
    }
    // The signature file of `manifest` and its timestamp, issued at `issued`, valid for a week.
    void PublishSigned(const sign::Manifest& manifest, Moment issued = Now())
    {
        // The timestamp below is made over these signature bytes, which binds it to this one
        // signature file.
        const std::string signature = sign::SignManifest(manifest, key);
        PublishBeside("update_01.inf.sig", signature);
        PublishBeside("update_01.inf.ts",
                      sign::SignTimestamp(sign::MakeTimestamp(signature, issued, sign::kDefaultTimestampLifetime), key));
    }
    void PublishSigned() { PublishSigned(ManifestOf(server)); }
    // The agent reads the folder's version record from update_01.ver beside vl.inf, so the
    // rollback and seen-timestamp cases set it before the run.
    void WriteRecord(const VersionRecord& record) { WriteFile(Dir() + "update_01.ver", VersionRecordText(record)); }
    // A refusal must leave exit code 1, the product's files and vl.inf untouched, the reason in
    // the log and no updater launched. The product must still have started exactly once with the
    // configured parameters.
    void ExpectRefusedAndStarted(const AgentRun& run, const std::string& reason)
    {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        ExpectNotUpdated();
        EXPECT_TRUE(VlInfUnchanged());
        const std::string log = LogText();
        // The reason is matched as a substring right after "Update refused. ", so a case may give
        // only its start, as the platform case does with "linux-".
        EXPECT_NE(log.find("Update refused. " + reason), std::string::npos) << log;
        EXPECT_EQ(log.find("Launching updater."), std::string::npos) << log;
        EXPECT_EQ(ProductRuns(), Lines{Launched()}) << "the product starts whatever the server says";
    }

    sign::PrivateKey key = sign::GenerateKey();
    TvlServer server;
};

TEST_F(CurrentReleaseTest, AReleaseThatIsNotCurrentOrNotForThisProductInstallsNothing)
{
    struct Case {
        const char* what;
        std::function<void()> publish;  // the update, its signature and timestamp, and the folder's record
        std::string reason;
    };
    const Case cases[] = {
        {"rollback below the highest installed version",
         [this] {
             WriteRecord({"1.00", "", "1.05", ""});
             PublishSigned();
         },
         "Version 1.01 is not newer than version 1.05, the highest installed in "},
        {"rollback below the signed minimum",
         [this] {
             // Here the highest installed version is 1.00, so only the sixth field, 1.02, can
             // refuse 1.01.
             WriteRecord({"1.00", "", "1.00", "", "", "1.02"});
             PublishSigned();
         },
         "Version 1.01 is below version 1.02, the lowest version a signed release allows to be installed again."},
        {"freeze: yesterday's files after their timestamp expired",
         [this] { PublishSigned(ManifestOf(server), Now() - sign::kDefaultTimestampLifetime - 24h); },
         "The update server's information is out of date (expired "},
        {"a timestamp older than one already seen",
         [this] {
             // The record says a timestamp an hour ahead was already seen, so one issued now is
             // older and is refused.
             WriteRecord({"1.00", "", "1.00", "", UtcText(Now() + 1h), ""});
             PublishSigned();
         },
         "The update server's information is out of date (issued "},
        {"mix-and-match: the server information of one release, the signature of another",
         [this] {
             // The signature covers a 1.02 server information file, while the served one still
             // says 1.01, so the two streams differ.
             TvlServer other;
             MakeServer(other, "http:");
             other.VersionNumber = "1.02";
             PublishSigned(ManifestOf(other));
         },
         "The server information file differs from the one that was signed"},
        {"a timestamp of another release's signature file",
         [this] {
             PublishSigned();
             TvlServer other;
             MakeServer(other, "http:");
             other.VersionNumber = "1.02";
             const std::string otherSignature = sign::SignManifest(ManifestOf(other), key);
             PublishBeside("update_01.inf.ts", sign::SignTimestamp(sign::MakeTimestamp(otherSignature, Now(), 24h), key));
         },
         "The timestamp file was made for another signature file"},
        {"a file larger than signed",
         [this] {
             // No sizes in the server information: only the signed size stops the download.
             for (int i = 0; i < server.ServerFiles.Count(); ++i)
                 server.ServerFiles.Item(i).FileSize = 0;
             // Published again with sizes cleared, so the served information has none, but the
             // manifest still signs NewContent's bytes; the longer served file is cut off at the
             // signed size.
             Publish(server, {{"lib/extra.dat", "new lib/extra.dat and then some"}});
             PublishSigned();
         },
         "lib/extra.dat differs: more than 18 bytes, signed 18."},
        {"another product's release",
         [this] {
             // Changed and republished before signing, so both the served and the signed
             // information carry the other stamp.
             server.SecurityCode = "{00000000-0000-0000-0000-000000000001}";
             Publish(server);
             PublishSigned();
         },
         "The signed security stamp \"{00000000-0000-0000-0000-000000000001}\" is not this program's"},
        {"another platform's release",
         [this] {
             sign::Manifest manifest = ManifestOf(server);
             // Picks whichever of the two platforms is not this one; the expected reason stops at
             // "linux-" so that either choice matches.
             manifest.platform = sign::ThisPlatform() == "linux-aarch64" ? "linux-x86_64" : "linux-aarch64";
             PublishSigned(manifest);
         },
         "The release is for the platform \"linux-"},
        {"another channel's release",
         [this] {
             sign::Manifest manifest = ManifestOf(server);
             manifest.channel = "beta";
             PublishSigned(manifest);
         },
         "The release is for the channel \"beta\", not this program's \"stable\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case tears down and rebuilds the folders and servers; for the first case this
        // replaces what gtest's own SetUp made.
        TearDown();
        SetUp();
        // Every case starts from the plain published update, and a case that changes `server`
        // publishes it again over this one.
        Publish(server);
        c.publish();
        WriteClient();
        ExpectRefusedAndStarted(RunAgent({}, "Yes,Ok,Ok"), c.reason);
    }
}

TEST_F(CurrentReleaseTest, AFreshReleaseInstallsAndItsTimestampIsKept)
{
    Publish(server);
    PublishSigned();
    WriteClient();
    const AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    ExpectUpdated();
    EXPECT_NE(LogText().find("Timestamp of the server information verified"), std::string::npos) << LogText();
    // Keeping the timestamp in the record is what later lets a release with an older timestamp be
    // refused.
    EXPECT_NE(ContentOf(Dir() + "update_01.ver").find("highest-timestamp="), std::string::npos)
        << ContentOf(Dir() + "update_01.ver");
}

TEST_F(CurrentReleaseTest, OfflineMediaWithTheExpiryCheckOffInstallAnOldTimestamp)
{
    TvlServer media;
    MakeServer(media, "file:");
    Publish(media);
    // Issued 90 days ago, far past the timestamp's lifetime; only CheckExpiryOnMedia = false on a
    // file: source lets it install.
    PublishSigned(ManifestOf(media), Now() - 90 * 24h);
    client.CheckExpiryOnMedia = false;
    WriteClient();
    const AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    ExpectUpdated();
    EXPECT_NE(LogText().find("The expiry of the update's timestamp is not checked"), std::string::npos) << LogText();
}

}  // namespace
}  // namespace vellum::test
