// Round trips: whatever the model writes reads back to an equal object and rewrites to the same
// bytes; the fuzz corpus replays through the same check as the fuzz target.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/StreamCheck.h"
#include "model/ObjectStream.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "support/TempFolder.h"

namespace vellum {
namespace {

// Every property away from its constructor value, texts of every encoding rule.
void Populate(TvlClient& c)
{
    // A negative Tag checks that signed values survive the stream.
    c.Tag = -5;
    // 35 messages plus an empty one at the end: every third holds a CR LF line break, and the
    // others hold non-ASCII UTF-8 bytes.
    for (int i = 0; i < 35; ++i)
        c.MsgStrs.push_back(i % 3 == 0 ? "Message " + std::to_string(i) + "\r\nline" : "\xC3\xA9t\xC3\xA9");
    c.MsgStrs.push_back("");
    for (int i = 0; i < 2; ++i) {
        TInfoFile& e = c.InfoFiles.Add();
        e.URL = "example.org/updates";
        e.UserName = "user";
        // Passwords are stored already scrambled, so the stream carries ScrambleText output rather
        // than the plain text.
        e.Password = ScrambleText("p\xC3\xA4ss");
        e.VersionControl = TvlVersionControl::byVersion;
        // An empty VersionDate differs from the constructor's, which stamps the current moment, so
        // a reader that restamped it would fail the comparison.
        e.VersionDate = "";
        e.VersionDateAutoSet = false;
        e.VersionNumber = "2.0." + std::to_string(i);
        // 300 bytes cannot fit a single length byte, so this text needs an encoding other than the
        // short string.
        e.UpgradeMsg = std::string(300, 'u');
        e.FileName = "app" + std::to_string(i) + ".inf";
        e.FileDesc = "\xE2\x82\xAC description";
        e.URLPrefix = "ftp:";
        e.Login = true;
        e.Port = 2121;
        e.FTPPassive = true;
    }
    c.AutoCheckDelay = 5000;
    c.WizEnabled = false;
    c.HideFileLocation = true;
    c.StayOnTop = false;
    c.ShowMessages = 0x7F;
    c.AccessType = TvlAccessType::atUseProxy;
    c.ProxyPort = 3128;
    c.ProxyServer = "proxy.example.org";
    c.ProxyBypass = "";
    c.ProxyUsername = "proxyuser";
    c.ProxyPassword = ScrambleText("s3cret");
    c.CacheOptions = 0x7F;
    c.InternetOptions = 0x3FF;
    c.ThreadPriority = TThreadPriority::tpHigh;
    // 2147483647 is the largest signed 32-bit value.
    c.TransferBufferSize = 2147483647;
    c.WarnOnCancel = true;
    c.WarnOnRestart = false;
    c.LogFile = false;
    c.CreateBackup = true;
    c.RunComplete = false;
    c.RunMode = TvlRunMode::rmHide;
    c.CheckSecurityCode = true;
    c.SecurityCode = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    c.CheckSelf = true;
    c.TrayIcon = false;
    c.AppName = "Product \xE4\xB8\xAD";
    c.AppFile = "product.exe";
    c.VerDate = "12/15/26";
    c.VerNumber = "1.2.3";
    c.Schedule = TvlSchedule::schWeek;
    c.CheckDay = TvlDay::Saturday;
    c.CheckTime = 46006.75;
    c.CloseEXE = false;
    c.PromptCloseEXE = false;
    c.LaunchApp = false;
    c.LaunchParams = "-updated";
}

void Populate(TvlServer& s)
{
    s.Tag = 100000;
    for (int i = 0; i < 9; ++i) {
        TServerFile& f = s.ServerFiles.Add();
        f.FileName = "sub\\file" + std::to_string(i) + ".dll";
        // FileSize runs from -1 at i = 0 to 559999 at i = 8, covering a negative value and values
        // beyond 16 bits.
        f.FileSize = i * 70000 - 1;
        f.TargetDir = static_cast<TvlTargetDir>(i);
        f.SubDir = i % 2 ? "plugins" : "";
    }
    s.Protocol = "https:";
    s.FilePath = "example.org/app";
    s.Port = 443;
    s.Login = true;
    s.UserID = "uploader";
    s.Password = ScrambleText("pw");
    s.VersionDate = "12/15/26 10:57:04";
    s.VersionNumber = "2.0.0";
    s.UpgradeMsg = "What's new:\r\n- \xC3\xBC";
    s.UpgradeMethod = TvlUpgradeMethod::umUseExternalSetup;
    s.ExeFile = "setup.exe";
    s.ExtractParams = "/S";
    // 3000000000 lies above 2147483647, so ExitCode must keep its full unsigned 32-bit range.
    s.ExitCode = 3000000000u;
    s.CloseVellum = true;
    s.MiscFilesUpgrade = TvlMiscFilesUpgradeBehavior::mfuOnlyIfSizeDifferent;
    s.SecurityCode = "{code}";
}

// Writes the object and reads the bytes into a default-constructed Root, which must then equal the
// original. The reread object must rewrite to identical bytes, and the same bytes also pass the
// fuzz target's own check.
template <class Root>
void ExpectRoundTrip(const Root& original)
{
    const Bytes bytes = WriteObjectStream(original);
    Root read;
    ReadObjectStream(bytes, read);
    EXPECT_EQ(read, original);
    EXPECT_EQ(WriteObjectStream(read), bytes);
    fuzz::CheckStream(bytes);
}

TEST(RoundTrip, FreshAndPopulatedObjects)
{
    // Fresh objects come first, so constructor values alone also round trip.
    ExpectRoundTrip(TvlClient());
    ExpectRoundTrip(TvlServer());
    TvlClient client;
    Populate(client);
    ExpectRoundTrip(client);
    TvlServer server;
    Populate(server);
    ExpectRoundTrip(server);
}

// The same round trip through disk: SaveModelFile writes and LoadFromFile reads. Saving the loaded
// object must then reproduce the first file byte for byte.
TEST(RoundTrip, ThroughFiles)
{
    test::TempFolder folder;
    TvlClient client;
    Populate(client);
    platform::SaveModelFile(folder.file("vl.inf"), client);
    TvlClient loaded;
    loaded.LoadFromFile(folder.file("vl.inf"));
    EXPECT_EQ(loaded, client);
    platform::SaveModelFile(folder.file("again.inf"), loaded);
    EXPECT_EQ(test::ReadFile(folder.file("again.inf")), test::ReadFile(folder.file("vl.inf")));
}

// Every corpus file of the reader's fuzz target, replayed through the target's own check.
TEST(RoundTrip, FuzzCorpusReplay)
{
    // VELLUM_SOURCE_DIR is a macro the test expects the build to define; the corpus is read from
    // below it.
    const std::filesystem::path corpus =
        std::filesystem::path(VELLUM_SOURCE_DIR) / "fuzz" / "corpus" / "object_stream";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string bytes = test::ReadFile(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        fuzz::CheckStream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ++files;
    }
    // An empty or misplaced corpus would otherwise let the test pass without checking anything.
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace vellum
