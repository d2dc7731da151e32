// vlstream keygen, sign and verify, run as a release script runs them.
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

// A server information file app.inf listing two files, and the folder update/ holding them.
class SignCommands : public ::testing::Test {
protected:
    // No keys are made here; each test makes its own, so a test can check keygen's output or run
    // without any key. The listed name "lib\\core.dll" uses a backslash while the file lies in
    // update/lib, so signing and verifying must map the listed name onto the subfolder.
    void SetUp() override
    {
        TvlServer server;
        server.VersionNumber = "3.1";
        server.ServerFiles.Add().FileName = "app.exe";
        server.ServerFiles.Add().FileName = "lib\\core.dll";
        platform::SaveModelFile(inf, server);
        fs::create_directories(folder.path() / "update/lib");
        WriteFile(folder.path() / "update/app.exe", "the program");
        WriteFile(folder.path() / "update/lib/core.dll", "the library");
    }
    // input names a file fed as standard input, which is how "--key -" receives a key; an empty
    // input feeds /dev/null.
    Result Run(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return Vlstream(folder, args, input);
    }

    // folder is declared first so it exists before the paths below are built from it.
    TempFolder folder;
    std::string key = folder.file("release.key");
    std::string inf = folder.file("app.inf");
    std::string update = folder.file("update");
};

TEST_F(SignCommands, KeygenSignVerifyRoundTrip)
{
    const Result keygen = Run({"keygen", key});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
    // The private key is readable and writable by its owner alone.
    EXPECT_EQ(fs::status(key).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The public key's size is fixed, so any change to its format fails here.
    EXPECT_EQ(ReadFile(key + ".pub").size(), 45u);
    // Says what to back up, where it is, and what losing it means.
    EXPECT_NE(keygen.out.find("Back up " + key), std::string::npos) << keygen.out;
    EXPECT_NE(keygen.out.find("users can no longer verify new updates"), std::string::npos) << keygen.out;

    const Result sign = Run({"sign", "--key", key, inf, update});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;
    // A plain sign writes the second signature form, and it writes a timestamp file beside app.inf
    // as well.
    EXPECT_TRUE(ReadFile(inf + ".sig").starts_with("vellum-signature 2\n"));
    EXPECT_TRUE(ReadFile(inf + ".ts").starts_with("vellum-timestamp 1\n"));  // a first timestamp
    const Result verify = Run({"verify", "--pub", key + ".pub", inf, update});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    // With no certificate beside the key, verify reports the key itself as the signer.
    EXPECT_TRUE(verify.out.starts_with("Verified " + inf + " and 2 file(s), signed by the key of " + key +
                                       ".pub itself; timestamp valid until "))
        << verify.out;
}

TEST_F(SignCommands, KeygenNeverReplacesAKey)
{
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    const std::string first = ReadFile(key), firstPub = ReadFile(key + ".pub");
    // A second keygen on the same path exits 1 and leaves both the private and the public key
    // unchanged.
    const Result again = Run({"keygen", key});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find(key + " already exists"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFile(key), first);
    EXPECT_EQ(ReadFile(key + ".pub"), firstPub);
}

TEST_F(SignCommands, TheKeyCanComeFromStandardInput)
{
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    // "-" reads the private key from standard input, and Run feeds it the key file.
    const Result sign = Run({"sign", "--key", "-", inf, update}, key);
    ASSERT_EQ(sign.exitCode, 0) << sign.err;
    EXPECT_EQ(Run({"verify", "--pub", key + ".pub", inf, update}).exitCode, 0);

    // With no input, standard input is /dev/null, which holds no key.
    const Result empty = Run({"sign", "--key", "-", inf, update});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("standard input is not an Ed25519 private key"), std::string::npos) << empty.err;
}

TEST_F(SignCommands, VerifyNamesTheFirstMismatch)
{
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    ASSERT_EQ(Run({"sign", "--key", key, inf, update}).exitCode, 0);
    const std::string pub = key + ".pub";

    // The new content has the same length as the old, so only the digest catches the change. The
    // error names the file as listed, with its backslash.
    WriteFile(folder.path() / "update/lib/core.dll", "the LIBRARY");
    Result r = Run({"verify", "--pub", pub, inf, update});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vlstream: lib\\core.dll differs: its SHA-256 is not the signed one\n");

    // Verify reports only the first mismatch in list order, so the missing app.exe hides the
    // changed library.
    fs::remove(folder.path() / "update/app.exe");  // now listed before the changed one
    r = Run({"verify", "--pub", pub, inf, update});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("app.exe is missing"), std::string::npos) << r.err;

    // A key that never signed this release.
    ASSERT_EQ(Run({"keygen", folder.file("other.key")}).exitCode, 0);
    r = Run({"verify", "--pub", folder.file("other.key.pub"), inf, update});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("signature does not match"), std::string::npos) << r.err;

    // Without the signature file, verify names the path it looked for.
    fs::remove(inf + ".sig");
    r = Run({"verify", "--pub", pub, inf, update});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("No signature file " + inf + ".sig"), std::string::npos) << r.err;
}

TEST_F(SignCommands, SignNamesWhatTheReleaseIsFor)
{
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    // Options may come in any order around --key. Each one given becomes a tab-separated line in
    // the signature file.
    const Result sign = Run({"sign", "--channel", "beta", "--key", key, "--platform", "linux-aarch64",
                             "--minimum-version", "3.0", inf, update});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;
    const std::string sig = ReadFile(inf + ".sig");
    EXPECT_NE(sig.find("\nchannel\tbeta\nplatform\tlinux-aarch64\nminimum-version\t3.0\n"), std::string::npos) << sig;

    // A minimum version above the release's own 3.1 is refused, and the signature file from the
    // run before stays as it was.
    const Result above = Run({"sign", "--key", key, "--minimum-version", "3.2", inf, update});
    EXPECT_EQ(above.exitCode, 1);
    EXPECT_NE(above.err.find("the minimum version 3.2 is above the release's own 3.1"), std::string::npos) << above.err;
    EXPECT_EQ(ReadFile(inf + ".sig"), sig);

    // The bridge for installed copies of an older agent: the first form, which this one refuses.
    ASSERT_EQ(Run({"sign", "--for-old-agents", "--key", key, inf, update}).exitCode, 0);
    // --for-old-agents writes the first form, whose header and lines differ from the second.
    // Verify here refuses that form.
    EXPECT_TRUE(ReadFile(inf + ".sig").starts_with("vellum-signature 1\nsecurity-code\t\nversion\t3.1\n"))
        << ReadFile(inf + ".sig");
    const Result old = Run({"verify", "--pub", key + ".pub", inf, update});
    EXPECT_EQ(old.exitCode, 1);
    EXPECT_NE(old.err.find("old form \"vellum-signature 1\""), std::string::npos) << old.err;
}

TEST_F(SignCommands, TimestampRoundTrip)
{
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    ASSERT_EQ(Run({"sign", "--key", key, inf, update}).exitCode, 0);
    const std::string pub = key + ".pub";
    const std::string first = ReadFile(inf + ".ts");

    // A timer signs it again, here from standard input, for a day and a half.
    const Result again = Run({"timestamp", "--key", "-", "--expires", "36h", inf}, key);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(again.out.starts_with("Timestamp " + inf + ".ts valid until ")) << again.out;
    const std::string ts = ReadFile(inf + ".ts");
    // The new timestamp differs from the one sign wrote, and verify accepts it.
    EXPECT_NE(ts, first);
    EXPECT_EQ(Run({"verify", "--pub", pub, inf, update}).exitCode, 0);

    // Cases: no key, a lifetime without a unit, a zero lifetime, two server files, and a server
    // file with no signature.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {"no key", {"timestamp", inf}, "usage: vlstream timestamp --key KEY [--expires 7d] SERVERFILE"},
        {"a lifetime without unit", {"timestamp", "--key", key, "--expires", "7", inf}, "--expires 7: give"},
        {"a lifetime of no time", {"timestamp", "--key", key, "--expires", "0d", inf}, "an hour to a year"},
        {"two server files", {"timestamp", "--key", key, inf, inf}, "usage: vlstream timestamp"},
        {"no signature file", {"timestamp", "--key", key, folder.file("other.inf")}, "other.inf.sig"},
    };
    // Each refusal exits 1, names the fault and leaves the timestamp just written as it was.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(inf + ".ts"), ts);
    }

    // A timestamp of an earlier signature file is not this release's.
    ASSERT_EQ(Run({"sign", "--key", key, "--channel", "beta", inf, update}).exitCode, 0);
    WriteFile(inf + ".ts", ts);
    const Result stale = Run({"verify", "--pub", pub, inf, update});
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_NE(stale.err.find("made for another signature file"), std::string::npos) << stale.err;
    // Verify also refuses a release with no timestamp at all.
    fs::remove(inf + ".ts");
    const Result none = Run({"verify", "--pub", pub, inf, update});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("No timestamp file " + inf + ".ts"), std::string::npos) << none.err;
}

TEST_F(SignCommands, AFileThatIsNoKeyIsNamedAndNothingIsWritten)
{
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    WriteFile(folder.file("notes.txt"), "not a key\n");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"sign", "--key", key + ".pub", inf, update}, key + ".pub is not an Ed25519 private key"},
        {{"sign", "--key", folder.file("notes.txt"), inf, update}, "notes.txt is not an Ed25519 private key"},
        {{"sign", "--key", folder.file("missing.key"), inf, update}, "missing.key"},
        {{"verify", "--pub", key, inf, update}, key + " is not an Ed25519 public key"},
        {{"sign", inf, update}, "usage: vlstream sign --key KEY [--cert CERT] SERVERFILE FOLDER"},
        {{"keygen"}, "usage: vlstream keygen [--root] KEY"},
        {{"keygen", "--root"}, "usage: vlstream keygen [--root] KEY"},
    };
    // Every case exits 1 and writes no signature file. A public key given as the private one, a
    // private key given as the public one, a missing file and a missing argument are each named.
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(inf + ".sig"));
    }
}

TEST_F(SignCommands, HelpTellsHowToRotateTheKeys)
{
    // Help is checked by fragments only: the usage lines of sign and certify, and the guidance on
    // rotating the root and the release key. The rest of the text can change freely.
    const Result help = Run({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("vlstream sign --key KEY [--cert CERT] SERVERFILE FOLDER"), std::string::npos);
    EXPECT_NE(help.out.find("vlstream certify --root ROOT --serial N --expires YYYY-MM-DD KEY.pub"),
              std::string::npos);
    EXPECT_NE(help.out.find("Root rotation: "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("may carry a new vl.pub"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("revoked by certifying a new one with a\nhigher serial"), std::string::npos) << help.out;
}

// The publisher's two levels: a root that certifies, a release key that signs with its certificate
// found beside it, and verify checking the chain from the root's public key.
TEST_F(SignCommands, RootCertifyReleaseSignVerifyRoundTrip)
{
    const std::string root = folder.file("root.key");
    const Result rootMade = Run({"keygen", "--root", root});
    ASSERT_EQ(rootMade.exitCode, 0) << rootMade.err;
    // keygen --root warns that the root key belongs offline.
    EXPECT_NE(rootMade.out.find("belongs offline: copy it to removable media"), std::string::npos) << rootMade.out;
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);

    // certify writes release.key.cert beside release.key.pub, here with serial 3.
    const Result certify = Run({"certify", "--root", root, "--serial", "3", "--expires", "2099-01-01", key + ".pub"});
    ASSERT_EQ(certify.exitCode, 0) << certify.err;
    EXPECT_TRUE(ReadFile(key + ".cert").starts_with("vellum-release-key 1\n"));
    EXPECT_NE(certify.out.find("Certificate 3 of " + key + ".pub, in force until 2099-01-01"), std::string::npos)
        << certify.out;

    const Result sign = Run({"sign", "--key", key, inf, update});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;
    EXPECT_NE(sign.out.find("With the certificate " + key + ".cert."), std::string::npos) << sign.out;
    // The signature file begins with the certificate's bytes, followed by the second signature
    // form.
    EXPECT_TRUE(ReadFile(inf + ".sig").starts_with(ReadFile(key + ".cert") + "vellum-signature 2\n"));
    Result verify = Run({"verify", "--pub", root + ".pub", inf, update});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_TRUE(verify.out.starts_with("Verified " + inf +
                                       " and 2 file(s), signed by the release key of certificate 3 (in force until "
                                       "2099-01-01); timestamp valid until "))
        << verify.out;
    // The timestamp is the release key's, as sign wrote it first and the timer signs it again; the
    // root, which users' copies would not take for it, is refused.
    ASSERT_EQ(Run({"timestamp", "--key", key, inf}).exitCode, 0);
    // After the release key signs the timestamp again, verify from the root still passes.
    EXPECT_EQ(Run({"verify", "--pub", root + ".pub", inf, update}).exitCode, 0);
    const std::string ts = ReadFile(inf + ".ts");
    // The root did not sign app.inf.sig, so timestamping with it fails and the earlier timestamp
    // stays.
    const Result byRoot = Run({"timestamp", "--key", root, inf});
    EXPECT_EQ(byRoot.exitCode, 1);
    EXPECT_NE(byRoot.err.find(inf + ".sig is not signed with this key"), std::string::npos) << byRoot.err;
    EXPECT_EQ(ReadFile(inf + ".ts"), ts);
    // The release key's own public key is no root: the certificate does not hold under it.
    verify = Run({"verify", "--pub", key + ".pub", inf, update});
    // Verify fails because the certificate must be signed by the key given with --pub.
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(verify.err.find("not signed by the root key in vl.pub"), std::string::npos) << verify.err;

    // The key from standard input, its certificate named.
    fs::rename(key + ".cert", folder.file("kept.cert"));
    ASSERT_EQ(Run({"sign", "--key", "-", "--cert", folder.file("kept.cert"), inf, update}, key).exitCode, 0);
    EXPECT_EQ(Run({"verify", "--pub", root + ".pub", inf, update}).exitCode, 0);
}

TEST_F(SignCommands, CertifyAndSignRefuseWhatUsersWouldRefuse)
{
    const std::string root = folder.file("root.key");
    ASSERT_EQ(Run({"keygen", "--root", root}).exitCode, 0);
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    // other.key gets its own certificate, other.key.cert, used below as the certificate of the
    // wrong key.
    ASSERT_EQ(Run({"keygen", folder.file("other.key")}).exitCode, 0);
    ASSERT_EQ(Run({"certify", "--root", root, "--serial", "1", "--expires", "2099-01-01", folder.file("other.key.pub")})
                  .exitCode,
              0);
    // Builds certify arguments for the release key from a serial and an expiry date.
    const auto certify = [&](const char* serial, const char* expires) {
        return std::vector<std::string>{"certify", "--root", root, "--serial", serial, "--expires", expires, key + ".pub"};
    };
    // Serials must be 1 or more, so 0 and -2 are refused. Expiry must be a future date of the form
    // YYYY-MM-DD, so 2020-01-01 and 1.1.2099 are refused. The root must be a private key.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {certify("0", "2099-01-01"), "The serial \"0\" is not a number of 1 or more"},
        {certify("-2", "2099-01-01"), "is not a number of 1 or more"},
        {certify("1", "2020-01-01"), "The expiry date 2020-01-01 is not in the future"},
        {certify("1", "1.1.2099"), "is not a date of the form YYYY-MM-DD"},
        {{"certify", "--root", key + ".pub", "--serial", "1", "--expires", "2099-01-01", key + ".pub"},
         key + ".pub is not an Ed25519 private key"},
        {{"certify", "--root", root, key + ".pub"}, "usage: vlstream certify"},
        {{"sign", "--key", key, "--cert", folder.file("other.key.cert"), inf, update},
         "The certificate is not one of this release key"},
        // The first form is for agents that read no certificate: signed by their vl.pub's key alone.
        {{"sign", "--for-old-agents", "--key", folder.file("other.key"), inf, update},
         "The first signature form takes no certificate"},
    };
    // Each refusal exits 1 and leaves neither a certificate for the release key nor a signature
    // file.
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(key + ".cert"));
        EXPECT_FALSE(fs::exists(inf + ".sig"));
    }
}

// A release script with the release history: each version signed with --releases, the next one
// patched from it, verify checking the patch list and its files.
TEST_F(SignCommands, SignWithReleasesMakesPatchesAndVerifyChecksThem)
{
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    const std::string releases = folder.file("releases");
    // A program of 40 KB that changes by a line between versions: its patch is small. The library
    // of a few bytes compresses to more than it holds: it is not offered compressed.
    std::string program;
    // The program is made of numbers so that it compresses, and between versions only its last
    // line changes.
    for (int i = 0; i < 4000; ++i)
        program += std::to_string(i * 7919 % 10007) + ",";
    WriteFile(folder.path() / "update/app.exe", program + "version 3.1");
    // The first recorded version has no earlier one to patch from. Only the program is offered
    // compressed.
    Result r = Run({"sign", "--key", key, "--releases", releases, inf, update});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("0 patch(es) from no earlier version, 1 compressed file(s)"), std::string::npos) << r.out;

    TvlServer server;
    server.VersionNumber = "3.2";
    server.ServerFiles.Add().FileName = "app.exe";
    server.ServerFiles.Add().FileName = "lib\\core.dll";
    platform::SaveModelFile(inf, server);
    WriteFile(folder.path() / "update/app.exe", program + "version 3.2");
    // --keep and --releases are accepted after the operands as well as before. --keep 2 bounds how
    // many earlier versions are patched from.
    r = Run({"sign", "--keep", "2", "--key", key, inf, update, "--releases", releases});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1 patch(es) from 3.1"), std::string::npos) << r.out;
    // Version 3.1 is recorded under releases/app.inf/3.1, a folder named by the server file and
    // then the version.
    EXPECT_TRUE(fs::exists(releases + "/app.inf/3.1/app.exe"));
    EXPECT_TRUE(ReadFile(inf + ".patches").starts_with("vellum-patches 1\n"));

    // This release has no certificate, so verify uses the release key's public key, and it also
    // checks the patch list.
    r = Run({"verify", "--pub", key + ".pub", inf, update});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1 patch(es) and 1 compressed file(s) of " + inf + ".patches"), std::string::npos) << r.out;

    // A patch file cut short is named.
    fs::path patch;
    // The patch lies at the top of the update folder. The loop keeps the last .vlpatch it finds.
    for (const fs::directory_entry& entry : fs::directory_iterator(update))
        if (entry.path().extension() == ".vlpatch")
            patch = entry.path();
    ASSERT_FALSE(patch.empty());
    const std::string patchBytes = ReadFile(patch);
    // Cutting the patch to half its bytes makes its digest differ from the listed one. The full
    // bytes are written back afterwards so the later checks start valid.
    WriteFile(patch, patchBytes.substr(0, patchBytes.size() / 2));
    r = Run({"verify", "--pub", key + ".pub", inf, update});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(patch.filename().string() + " differs"), std::string::npos) << r.err;
    WriteFile(patch, patchBytes);

    // Signed again without the history, as it is: the list still belongs to it.
    ASSERT_EQ(Run({"sign", "--key", key, inf, update}).exitCode, 0);
    EXPECT_EQ(Run({"verify", "--pub", key + ".pub", inf, update}).exitCode, 0);
    // Changed and signed without the history: no list of other bytes is left behind.
    server.VersionNumber = "3.3";
    platform::SaveModelFile(inf, server);
    ASSERT_EQ(Run({"sign", "--key", key, inf, update}).exitCode, 0);
    EXPECT_FALSE(fs::exists(inf + ".patches"));
    EXPECT_EQ(Run({"verify", "--pub", key + ".pub", inf, update}).exitCode, 0);
}

TEST_F(SignCommands, SignRefusesAHistoryItCannotKeep)
{
    ASSERT_EQ(Run({"keygen", key}).exitCode, 0);
    const std::string releases = folder.file("releases");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"sign", "--key", key, "--keep", "3", inf, update}, "--keep needs --releases DIR"},
        {{"sign", "--key", key, "--releases", releases, "--keep", "three", inf, update}, "--keep three: give how many"},
        {{"sign", "--key", key, "--releases", releases, "--keep", "-1", inf, update}, "--keep -1: give how many"},
        {{"sign", "--for-old-agents", "--key", key, "--releases", releases, inf, update},
         "--releases cannot go with --for-old-agents"},
    };
    // Each refusal exits 1 before anything is written: there is no signature file, and the
    // releases folder is never created.
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(inf + ".sig"));
        EXPECT_FALSE(fs::exists(releases));
    }
}

}  // namespace
}  // namespace vellum
