// Signing an update and verifying it: the round trip, and every kind of change after signing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "model/Errors.h"
#include "model/ObjectStream.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "sign/SignedLines.h"
#include "sign/UpdateFolder.h"
#include "support/TempFolder.h"
#include "support/TextChecks.h"

namespace vellum::sign {
namespace {

using test::ErrorOf;

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// A signed update: X.inf listing two files (one in a sub-folder, with a blank in its name), the
// files in `update/`, X.inf.sig made with `key`.
class SignedUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.VersionNumber = "2.0";
        server.VersionDate = "2024-05-01";
        server.SecurityCode = "{1234}";
        server.ServerFiles.Add().FileName = "app.exe";
        TServerFile& data = server.ServerFiles.Add();
        data.FileName = "sub\\my data.dat";
        data.FileSize = 9;
        fs::create_directories(folder.path() / "update/sub");
        WriteFile(folder.path() / "update/app.exe", "program bytes");
        WriteFile(folder.path() / "update/sub/my data.dat", "data file");
        SaveServer();
        SignServerFile(inf, update, key);
    }

    void SaveServer() { platform::SaveModelFile(inf, server); }
    std::string Sig() const { return ReadFile(SignaturePath(inf)); }
    void SetSig(const std::string& text) const { WriteFile(SignaturePath(inf), text); }
    // The signed manifest changed by `change`, signed again with `with`.
    void Resign(const std::function<void(Manifest&)>& change, const PrivateKey& with) const
    {
        Manifest m = BuildManifest(ReadFile(inf), update);
        change(m);
        SetSig(SignManifest(m, with));
    }
    std::string VerifyError() const { return ErrorOf([&] { VerifyServerFile(inf, update, PublicKeyOf(key)); }); }

    TempFolder folder;
    TvlServer server;
    PrivateKey key = GenerateKey();
    std::string inf = folder.file("app.inf");
    std::string update = folder.file("update");
};

TEST_F(SignedUpdate, VerifiesAndGivesTheSignedFilesStampAndVersion)
{
    const Manifest m = VerifyServerFile(inf, update, PublicKeyOf(key)).manifest;
    EXPECT_EQ(m.securityCode, "{1234}");
    EXPECT_EQ(m.versionNumber, "2.0");
    EXPECT_EQ(m.versionDate, "2024-05-01");
    EXPECT_EQ(m.serverInfo.sha256, DigestOf(ReadFile(inf)).sha256);
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0].fileName, "app.exe");
    EXPECT_EQ(m.files[0].digest.sha256, DigestOf("program bytes").sha256);
    EXPECT_EQ(m.files[0].digest.size, 13u);
    EXPECT_EQ(m.files[1].fileName, "sub\\my data.dat");
    EXPECT_EQ(m.files[1].digest.size, 9u);

    const std::string sig = Sig();
    EXPECT_TRUE(sig.starts_with("vellum-signature 2\nsecurity-code\t{1234}\nchannel\tstable\nplatform\t" +
                                ThisPlatform() + "\nminimum-version\t\nversion\t2.0\ndate\t2024-05-01\ninfo\t"))
        << sig;
    EXPECT_EQ(m.channel, "stable");
    EXPECT_EQ(m.platform, ThisPlatform());
    EXPECT_EQ(m.minimumVersion, "");
    EXPECT_NE(sig.find("\t9\tsub\\my data.dat\nsignature\t"), std::string::npos) << sig;
}

TEST_F(SignedUpdate, EveryChangeAfterSigningIsRefusedWithItsReason)
{
    const std::string sig = Sig();
    const std::string infBytes = ReadFile(inf);
    const PrivateKey other = GenerateKey();
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const auto signatureStart = sig.find("signature\t") + 10;
    const auto withSigChar = [&](char c) {
        std::string s = sig;
        s[signatureStart] = c;
        return s;
    };
    const struct {
        const char* what;
        std::function<void()> change;
        const char* reason;
    } cases[] = {
        {"a byte of X.inf", [&] { WriteFile(inf, replaced(infBytes, "2.0", "2.1")); },
         "server information file differs from the one that was signed"},
        {"X.inf one byte longer", [&] { WriteFile(inf, infBytes + "x"); }, "differs from the one that was signed"},
        // The line no longer parses; the signature is what refuses it, as it is checked first.
        {"a manifest line", [&] { SetSig(replaced(sig, "version\t2.0", "version\t9.0")); }, "signature does not match"},
        {"a manifest line made unreadable", [&] { SetSig(replaced(sig, "date\t", "dat\t")); }, "signature does not match"},
        {"a byte of the signature", [&] { SetSig(withSigChar(sig[signatureStart] == 'A' ? 'B' : 'A')); },
         "signature does not match"},
        {"the signature cut short", [&] { SetSig(sig.substr(0, sig.size() - 6) + "\n"); }, "no Ed25519 signature"},
        {"the signature line gone", [&] { SetSig(sig.substr(0, sig.find("signature\t"))); },
         "does not end with a signature line"},
        {"no line break at the end", [&] { SetSig(sig.substr(0, sig.size() - 1)); }, "does not end with a signature line"},
        {"an empty signature file", [&] { SetSig(""); }, "does not end with a signature line"},
        {"a lone line break", [&] { SetSig("\n"); }, "does not end with a signature line"},
        {"the signature line alone", [&] { SetSig(sig.substr(sig.find("signature\t"))); },
         "does not end with a signature line"},
        {"no signature file", [&] { fs::remove(SignaturePath(inf)); }, "No signature file"},
        {"signed with another key", [&] { SignServerFile(inf, update, other); }, "signature does not match"},
        {"a file line more than X.inf lists",
         [&] { Resign([](Manifest& m) { m.files.push_back(m.files[0]); m.files[2].fileName = "extra.exe"; }, key); },
         "The signature lists extra.exe, which the server information does not list"},
        {"a file line less than X.inf lists", [&] { Resign([](Manifest& m) { m.files.pop_back(); }, key); },
         "The server information lists sub\\my data.dat, which is not signed"},
        {"another name", [&] { Resign([](Manifest& m) { m.files[0].fileName = "App.exe"; }, key); },
         "lists app.exe where the signature lists App.exe"},
        {"another security stamp", [&] { Resign([](Manifest& m) { m.securityCode = "{9999}"; }, key); },
         "SecurityCode \"{1234}\" differs from the signed \"{9999}\""},
        {"another version", [&] { Resign([](Manifest& m) { m.versionNumber = "1.0"; }, key); }, "VersionNumber"},
        {"a FileSize other than the signed size", [&] { Resign([](Manifest& m) { m.files[1].digest.size = 10; }, key); },
         "gives sub\\my data.dat a size of 9 bytes, the signature 10"},
        {"an update file one byte longer", [&] { WriteFile(folder.path() / "update/app.exe", "program bytes!"); },
         "app.exe differs: 14 bytes, signed 13"},
        {"an update file truncated", [&] { WriteFile(folder.path() / "update/app.exe", "program"); },
         "app.exe differs: 7 bytes, signed 13"},
        {"an update file of the same size", [&] { WriteFile(folder.path() / "update/app.exe", "PROGRAM bytes"); },
         "app.exe differs: its SHA-256 is not the signed one"},
        {"an update file missing", [&] { fs::remove(folder.path() / "update/sub/my data.dat"); },
         "sub\\my data.dat is missing"},
        {"an update file replaced by a link",
         [&] {
             fs::rename(folder.path() / "update/app.exe", folder.path() / "real.exe");
             fs::create_symlink(folder.path() / "real.exe", folder.path() / "update/app.exe");
         },
         "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_NE(VerifyError().find(c.reason), std::string::npos) << VerifyError();
        // Back to the signed state, which verifies again.
        fs::remove_all(update);
        fs::create_directories(folder.path() / "update/sub");
        WriteFile(folder.path() / "update/app.exe", "program bytes");
        WriteFile(folder.path() / "update/sub/my data.dat", "data file");
        WriteFile(inf, infBytes);
        SetSig(sig);
        ASSERT_EQ(VerifyError(), "(no error)");
    }
}

TEST_F(SignedUpdate, WhatAReleaseIsForIsSignedAndReadBack)
{
    SignServerFile(inf, update, key, {}, {"beta", "linux-aarch64", "1.5"});
    const Manifest m = VerifyServerFile(inf, update, PublicKeyOf(key)).manifest;
    EXPECT_EQ(m.channel, "beta");
    EXPECT_EQ(m.platform, "linux-aarch64");
    EXPECT_EQ(m.minimumVersion, "1.5");
}

TEST_F(SignedUpdate, ASignatureFileThatDoesNotSayWhatTheReleaseIsForIsRefused)
{
    // Lines as the first form wrote them, signed with the right key: the check must still refuse
    // them, as they name no channel or platform.
    const auto resigned = [&](const std::string& from, const std::string& to) {
        std::string lines = Sig().substr(0, Sig().find("signature\t"));
        lines.replace(lines.find(from), from.size(), to);
        SetSig(AppendSignature(lines, key));
    };
    const struct {
        const char* what;
        std::string from, to;
        const char* reason;
    } cases[] = {
        {"the first form", "vellum-signature 2\nsecurity-code\t{1234}\nchannel\tstable\nplatform\t" + ThisPlatform() +
                               "\nminimum-version\t\n",
         "vellum-signature 1\nsecurity-code\t{1234}\n", "old form \"vellum-signature 1\""},
        {"no channel line", "channel\tstable\n", "", "channel expected"},
        {"an empty platform", "platform\t" + ThisPlatform(), "platform\t", "empty channel or platform"},
        {"no minimum-version line", "minimum-version\t\n", "", "minimum-version expected"},
    };
    const std::string sig = Sig();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resigned(c.from, c.to);
        EXPECT_NE(VerifyError().find(c.reason), std::string::npos) << VerifyError();
        SetSig(sig);
    }
}

TEST_F(SignedUpdate, AnOversizedSignatureFileIsRefusedUnread)
{
    SetSig(std::string(kMaxSignatureFileSize + 1, 'x'));
    EXPECT_NE(VerifyError().find("is larger than"), std::string::npos) << VerifyError();
    EXPECT_NE(ErrorOf([&] { VerifyManifest(PublicKeyOf(key), Sig(), ReadFile(inf)); }).find("is larger than"),
              std::string::npos);
}

TEST_F(SignedUpdate, SigningRefusesWhatTheManifestCannotHoldOrTheFolderLacks)
{
    ReleaseBinding binding;
    const struct {
        const char* what;
        std::function<void()> change;
        const char* reason;
    } cases[] = {
        {"a tab in a name", [&] { server.ServerFiles.Item(0).FileName = "a\tb"; }, "holds a control character"},
        {"a line break in a name", [&] { server.ServerFiles.Item(0).FileName = "a\nfile\tx"; }, "control character"},
        {"a line break in the version", [&] { server.VersionNumber = "2.0\nfile"; }, "VersionNumber holds a control"},
        {"an empty name", [&] { server.ServerFiles.Item(0).FileName.clear(); }, "file 1 of the server information has no name"},
        {"a name outside the folder", [&] { server.ServerFiles.Item(0).FileName = "..\\app.exe"; },
         "does not name a file inside the update's folder"},
        {"a listed file missing", [&] { server.ServerFiles.Add().FileName = "readme.txt"; },
         "readme.txt is missing in "},
        {"a FileSize that is not the file's", [&] { server.ServerFiles.Item(1).FileSize = 8; },
         "gives sub\\my data.dat a size of 8 bytes, the file has 9"},
        {"a minimum version above the release's", [&] { binding.minimumVersion = "2.1"; },
         "the minimum version 2.1 is above the release's own 2.0"},
        {"no channel", [&] { binding.channel.clear(); }, "names its channel and platform"},
        {"a line break in the platform", [&] { binding.platform = "linux\nfile"; }, "the platform holds a control"},
    };
    const std::string sig = Sig();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TvlServer saved;
        saved.LoadFromFile(inf);
        c.change();
        SaveServer();
        EXPECT_NE(ErrorOf([&] { SignServerFile(inf, update, key, {}, binding); }).find(c.reason), std::string::npos)
            << ErrorOf([&] { SignServerFile(inf, update, key, {}, binding); });
        EXPECT_EQ(Sig(), sig) << "the signature file was changed";
        binding = {};
        server.ServerFiles = saved.ServerFiles;
        server.VersionNumber = saved.VersionNumber;
        SaveServer();
    }
}

TEST(LocalFilePath, KeepsEveryNameInsideTheFolder)
{
    EXPECT_EQ(LocalFilePath("/up", "app.exe"), "/up/app.exe");
    EXPECT_EQ(LocalFilePath("/up", "sub\\a b.dat"), "/up/sub/a b.dat");
    EXPECT_EQ(LocalFilePath("/up", "..app"), "/up/..app");
    for (const char* name : {"", "/etc/passwd", "\\etc\\passwd", "..", "../x", "sub\\..\\..\\x", "a/../../x"})
        EXPECT_NE(ErrorOf([&] { LocalFilePath("/up", name); }).find("inside the update's folder"), std::string::npos)
            << name;
}

}  // namespace
}  // namespace vellum::sign
