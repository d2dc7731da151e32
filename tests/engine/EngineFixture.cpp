/*
 * Implements the shared engine fixture: one process-wide application object, log files read back
 * as lines, and per-test set-up and clean-up of the component. SetUp makes sure the application
 * exists before the component is built, vetoes every updater hand-over while recording that it was
 * asked, runs the start-up tick and removes any installation record. TearDown destroys the
 * component first, then wipes the settings file, the temporary folder and the application folder,
 * and recreates the last one empty. WriteServer saves update_01.inf into serverDir, listing files
 * in filesDir, and UseFileProtocol points the component at that folder.
 */
#include "EngineFixture.h"

#include <filesystem>
#include <fstream>

#ifdef VELLUM_TEST_WIZARD
#include <QApplication>
#endif

#include "utils/Utils.h"
#include "platform/Folders.h"
#include "platform/SaveModelFile.h"
#include "platform/Settings.h"

namespace vellum::test {

QCoreApplication& App()
{
    // Qt keeps using argc and argv for the application's whole life, so they are static rather
    // than locals of this call.
    static int argc = 1;
    static char name[] = "engine-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the application must outlive every widget and Qt's own statics.
#ifdef VELLUM_TEST_WIZARD
    static auto* app = new QApplication(argc, argv);
#else
    static auto* app = new QCoreApplication(argc, argv);
#endif
    return *app;
}

std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // The file is opened in binary mode, so getline leaves the CR of a CR LF ending; "abc\r\n"
        // comes out as "abc".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> LogLines() { return FileLines(platform::AppDir() + "vl.log"); }

std::vector<std::string> LogAfterCheckStart()
{
    // The rfind call with start 0 below is a prefix test on the first line only; a log shorter
    // than three lines, or one not opening with a check, is returned whole.
    auto lines = LogLines();
    // A check opens with three lines: two carry the time, the third the priority.
    if (lines.size() >= 3 && lines[0].rfind("Update check started at: ", 0) == 0)
        lines.erase(lines.begin(), lines.begin() + 3);
    return lines;
}

void EngineTest::SetUp()
{
    // The application object must exist before the component is constructed.
    App();
    engine = std::make_unique<TtqVellum>();
    engine->SetPrompter(prompter);
#ifdef VELLUM_TEST_WIZARD
    UseWizard(*engine);
#endif
    engine->SetSchedule(TvlSchedule::schNone);
    // Every hand-over sets launchAsked and is refused through launch = false, so no updater
    // process starts; tests reset launchAsked themselves before a check.
    engine->OnLaunchUpdater = [this](UpdateView*, bool& launch) {
        launchAsked = true;
        launch = false;
    };
    Job().OnCheckTimer();  // start-up housekeeping: an old log and old leftovers go
    // Removed after the tick, so each test starts without an installation record.
    std::filesystem::remove(Job().InstallInfoPath());
}

void EngineTest::TearDown()
{
    // The component goes before the folders it works in are removed; errors are ignored because
    // any of these paths may not exist.
    engine.reset();
    std::error_code ignored;
    std::filesystem::remove(platform::SettingsFilePath(), ignored);
    std::filesystem::remove_all(GetTempDir(), ignored);
    std::filesystem::remove_all(platform::AppDir(), ignored);
    std::filesystem::create_directories(platform::AppDir(), ignored);
}

void EngineTest::WriteServer(const std::string& version, const std::vector<ServerFileSpec>& files,
                             TvlUpgradeMethod method, bool writeFiles, const std::function<void(TvlServer&)>& adjust)
{
    TvlServer server;
    server.Protocol = "file:";
    server.FilePath = filesDir.path().string() + "/";
    server.VersionNumber = version;
    server.VersionDate = "2006-11-01 10:00:00";
    server.UpgradeMsg = "Fixes.";
    server.UpgradeMethod = method;
    for (const auto& file : files) {
        auto& item = server.ServerFiles.Add();
        item.FileName = file.fileName;
        item.SubDir = file.subDir;
        item.TargetDir = file.targetDir;
        // The size is the byte length of the content, narrowed to 32 bits: "bytes of f0.bin" gives
        // 15.
        item.FileSize = static_cast<std::int32_t>(file.content.size());
        if (writeFiles) {
            // A file name may hold folders, such as "sub/b.bin", so its parent folders are made
            // first.
            std::filesystem::create_directories((filesDir.path() / file.fileName).parent_path());
            WriteFile(filesDir.path() / file.fileName, file.content);
        }
    }
    // Runs after every field is set, so it can override protocol, path or port, as for an HTTP
    // server.
    if (adjust)
        adjust(server);
    platform::SaveModelFile(serverDir.path() / "update_01.inf", server);
}

void EngineTest::UseFileProtocol()
{
    engine->SetURLProtocol(TvlProtocol::pFILE);
    // The program's own version is 1.01.00, below the versions the tests write to the server.
    engine->SetURLPath(serverDir.path().string());
    engine->SetVersionNumber("1.01.00");
}

}  // namespace vellum::test
