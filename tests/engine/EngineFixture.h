#pragma once
// What the engine tests share: the application object, a component whose start-up tick has run,
// server information files written into a folder, and the engine log read back line by line.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/TtqVellum.h"
#include "engine/UpdateJob.h"
#ifdef VELLUM_TEST_WIZARD
#include "wizard/Wizard.h"
#endif
#include "model/TvlServer.h"
#include "support/ScriptedPrompter.h"
#include "support/TempFolder.h"

namespace vellum::test {

// A QApplication where the wizard is built, a QCoreApplication in a build without widgets.
QCoreApplication& App();

// The lines of the engine log of this run (without their CR LF).
std::vector<std::string> LogLines();
// Lines of the log from the first one that starts with "Update file downloaded successfully",
// so that the two time-stamped lines of a check stay out of comparisons.
std::vector<std::string> LogAfterCheckStart();

std::vector<std::string> FileLines(const std::string& path);

// One file entry for a server information file.
struct ServerFileSpec {
    ServerFileSpec(std::string name, std::string bytes, std::string sub = {},
                   TvlTargetDir target = TvlTargetDir::tdApp)
        : fileName(std::move(name)), content(std::move(bytes)), subDir(std::move(sub)), targetDir(target)
    {
    }
    std::string fileName;
    std::string content;
    std::string subDir;
    TvlTargetDir targetDir = TvlTargetDir::tdApp;
};

// A component as its host sets it up, with its start-up tick done (schedule schNone, so the check
// timer stays off) and the updater hand-over vetoed unless a test allows it. Where the wizard is
// built, the component has it as its view, as in a host with widgets; elsewhere it has none, as in
// a program without a display.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a server information file named update_01.inf into `serverDir` whose files lie in
    // `filesDir` (written there too, unless `writeFiles` is false).
    // `adjust` changes the server information before it is saved.
    void WriteServer(const std::string& version, const std::vector<ServerFileSpec>& files,
                     TvlUpgradeMethod method = TvlUpgradeMethod::umSelfUpgrade, bool writeFiles = true,
                     const std::function<void(TvlServer&)>& adjust = {});
    // The component looks for update_01.inf in serverDir through the file protocol.
    void UseFileProtocol();

#ifdef VELLUM_TEST_WIZARD
    TfmWizard& Wizard() { return *WizardOf(*engine); }
#endif
    UpdateJob& Job() { return engine->Job(); }
    std::string InfoPath() { return Job().InstallInfoPath(); }

    TempFolder serverDir;
    TempFolder filesDir;
    ScriptedPrompter prompter;
    std::unique_ptr<TtqVellum> engine;
    bool launchAsked = false;
};

}  // namespace vellum::test
