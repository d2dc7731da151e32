// Updates the engine refuses before anything is fetched or handed over: server information texts
// with control characters, an installation information file that would gain lines, and no
// private temporary folder to work in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "EngineFixture.h"
#include "utils/Utils.h"
#include "platform/Folders.h"
#include "support/ScopedEnv.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using platform::MsgResult;
using Lines = std::vector<std::string>;

class RefusedUpdateTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UseFileProtocol();
        tmp = GetTempDir();
        app = platform::AppDir();
    }
    std::string tmp;
    std::string app;
};

TEST_F(RefusedUpdateTest, ControlCharactersInTheServerInformationAreRefusedBeforeAnyDownload)
{
    struct Case {
        const char* field;
        std::string value;
        std::function<void(TvlServer&, const std::string&)> set;
        const char* shown;
    };
    const auto fileName = [](TvlServer& s, const std::string& v) { s.ServerFiles.Item(1).FileName = v; };
    const auto subDir = [](TvlServer& s, const std::string& v) { s.ServerFiles.Item(1).SubDir = v; };
    const Case cases[] = {
        {"SubDir", "x\r\n/tmp/a\r\n/home/u/.ssh", subDir, "x\\x0D\\x0A/tmp/a\\x0D\\x0A/home/u/.ssh"},
        {"SubDir", "tab\there", subDir, "tab\\x09here"},
        {"FileName", "b.bin\n", fileName, "b.bin\\x0A"},
        {"FileName", std::string("b\0.bin", 6), fileName, "b\\x00.bin"},
        {"FileName", "b\x7f.bin", fileName, "b\\x7F.bin"},
        {"ExeFile", "setup\r.sh", [](TvlServer& s, const std::string& v) { s.ExeFile = v; }, "setup\\x0D.sh"},
        {"VersionNumber", "1.02.00\r\n/tmp/a", [](TvlServer& s, const std::string& v) { s.VersionNumber = v; },
         "1.02.00\\x0D\\x0A/tmp/a"},
        {"VersionDate", "2006-11-01\x1b", [](TvlServer& s, const std::string& v) { s.VersionDate = v; },
         "2006-11-01\\x1B"},
        {"FilePath", filesDir.path().string() + "/\n", [](TvlServer& s, const std::string& v) { s.FilePath = v; },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        fs::remove(app + "vl.log");
        WriteServer("1.02.00", {{"a.bin", "a"}, {"b.bin", "b"}}, TvlUpgradeMethod::umSelfUpgrade, true,
                    [&](TvlServer& server) { c.set(server, c.value); });
        engine->CheckForUpdate(false);
        const Lines log = LogAfterCheckStart();
        ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
        const std::string refusal =
            std::string("Update refused. The server information holds a control character in ") + c.field + ": ";
        if (*c.shown)
            EXPECT_EQ(log[1], refusal + c.shown);
        else
            EXPECT_EQ(log[1].rfind(refusal, 0), 0u) << log[1];
        // Told in a normal run, as every refusal.
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Warning) << "a refusal";
        EXPECT_EQ(prompter.asked[0].text, log[1]);
        prompter.asked.clear();
        EXPECT_FALSE(fs::exists(tmp + "a.bin"));
        EXPECT_FALSE(fs::exists(InfoPath()));
        EXPECT_FALSE(launchAsked);
    }
}

TEST_F(RefusedUpdateTest, AnInstallationInformationLineWithALineBreakIsNotWritten)
{
    // The server information is plain, but the temporary folder's own path holds a line break.
    TempFolder parent;
    const std::string odd = parent.file("line\nbreak");
    fs::create_directory(odd);
    ScopedEnv env("TMPDIR", odd.c_str());
    WriteServer("1.02.00", {{"a.bin", "a"}});
    engine->SetShowMessages(0);
    engine->SetWarnOnRestart(false);
    engine->CheckForUpdate(false);
    const Lines log = LogAfterCheckStart();
    EXPECT_NE(std::find(log.begin(), log.end(), "Installation information file not written: a line of it holds a line break."),
              log.end())
        << ::testing::PrintToString(log);
    EXPECT_FALSE(fs::exists(InfoPath()));
    EXPECT_FALSE(launchAsked);
}

// Takes every place the private temporary folder could be had: a link where the folder below
// TMPDIR goes, a link where the application's Temp folder goes, no runtime folder and a cache
// folder below a file. The current folder is an empty one of its own, to see that nothing lands
// there instead.
class NoTempFolder {
public:
    explicit NoTempFolder(const std::string& app)
        : tmpdir_("TMPDIR", planted_.path().c_str()),
          runtime_("XDG_RUNTIME_DIR", nullptr),
          cache_("XDG_CACHE_HOME", planted_.file("file/cache").c_str())
    {
        fs::create_directory(Elsewhere());
        fs::create_symlink(Elsewhere(), planted_.file("vellum-" + std::to_string(::geteuid())));
        fs::create_symlink(Elsewhere(), app + "Temp");
        WriteFile(planted_.file("file"), "a file where a folder would go");
        saved_ = fs::current_path();
        fs::current_path(current_.path());
    }
    ~NoTempFolder() { fs::current_path(saved_); }
    NoTempFolder(const NoTempFolder&) = delete;
    NoTempFolder& operator=(const NoTempFolder&) = delete;

    std::string Elsewhere() const { return planted_.file("elsewhere"); }
    const fs::path& Current() const { return current_.path(); }

private:
    TempFolder planted_;
    TempFolder current_;
    ScopedEnv tmpdir_;
    ScopedEnv runtime_;
    ScopedEnv cache_;
    fs::path saved_;
};

constexpr const char* kNoTempFolder = "Error: no private temporary folder for the update. Nothing was fetched.";

TEST_F(RefusedUpdateTest, WithoutAPrivateTemporaryFolderTheCheckWritesNothing)
{
    WriteServer("1.02.00", {{"a.bin", "a"}});
    prompter.messageAnswers = {MsgResult::Yes, MsgResult::Ok};
    NoTempFolder none(app);
    ASSERT_EQ(GetTempDir(), "");
    engine->CheckForUpdate(false);
    EXPECT_EQ(LogAfterCheckStart(), Lines{kNoTempFolder});
    EXPECT_TRUE(fs::is_empty(none.Current()));
    EXPECT_TRUE(fs::is_empty(none.Elsewhere()));
    EXPECT_FALSE(launchAsked);
}

// A prompter that takes the temporary folder away while the update question is asked.
class TakingPrompter : public ScriptedPrompter {
public:
    explicit TakingPrompter(std::string app) : app_(std::move(app)) {}
    MsgResult Message(platform::MsgKind kind, const std::string& title, const std::string& text,
                      platform::MsgButtons buttons) override
    {
        if (!none)
            none = std::make_unique<NoTempFolder>(app_);
        return ScriptedPrompter::Message(kind, title, text, buttons);
    }
    std::unique_ptr<NoTempFolder> none;

private:
    std::string app_;
};

TEST_F(RefusedUpdateTest, WithoutAPrivateTemporaryFolderTheInstallFetchesNothing)
{
    for (const TvlUpgradeMethod method : {TvlUpgradeMethod::umSelfUpgrade, TvlUpgradeMethod::umUseExternalSetup}) {
        SCOPED_TRACE(static_cast<int>(method));
        fs::remove(app + "vl.log");
        fs::remove(app + "Temp");
        WriteServer("1.02.00", {{"a.bin", "a"}}, method, true, [](TvlServer& server) { server.ExeFile = "a.bin"; });
        TakingPrompter taking(app);
        taking.messageAnswers = {MsgResult::Yes, MsgResult::Ok};
        engine->SetPrompter(taking);
        engine->CheckForUpdate(false);
        engine->SetPrompter(prompter);
        ASSERT_TRUE(taking.none);
        EXPECT_EQ(LogAfterCheckStart(), (Lines{"Update file downloaded successfully: update_01.inf",
                                               "New version found.", kNoTempFolder}));
        EXPECT_TRUE(fs::is_empty(taking.none->Current()));
        EXPECT_TRUE(fs::is_empty(taking.none->Elsewhere()));
        EXPECT_FALSE(launchAsked);
    }
}

}  // namespace
}  // namespace vellum::test
