#pragma once
// A real main window, shown offscreen, whose own update component looks for the manager's server
// information file on nginx (127.0.0.1) below a folder of the test's own; a scripted user; the
// settings store emptied for every test.
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/GuiTestApp.h"
#include "dialogs/HelpBubble.h"
#include "engine/EngineRegistry.h"
#include "engine/TtqVellum.h"
#include "engine/UpdateJob.h"
#include "manager/ManagerOptions.h"
#include "manager/SideBar.h"
#include "manager/TForm1.h"
#include "model/TvlServer.h"
#include "platform/Folders.h"
#include "platform/SaveModelFile.h"
#include "support/ScriptedPrompter.h"
#include "platform/Settings.h"
#include "servers/TestServers.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace vellum::test {

class OptionsTest : public WithGuiApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(platform::SettingsFilePath());
        std::filesystem::remove_all(platform::GetTempDir());
        dialogs::SetHelpEnabled(true);
        folder = std::string("mgr-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        PointAt("http://127.0.0.1:" + std::to_string(servers.HttpPort()) + "/" + folder);
    }
    void TearDown() override
    {
        window.reset();
        dialogs::SetHelpEnabled(true);
    }

    void PointAt(const std::string& url)
    {
        updateUrl.reset();  // the value before the test comes back first
        updateUrl = std::make_unique<ScopedEnv>("VELLUM_UPDATE_URL", url.c_str());
    }
    static void Store(const char* name, const char* value) { platform::WriteSetting(manager::kOptionsKey, name, value); }
    static std::string Stored(const char* name) { return platform::ReadSetting(manager::kOptionsKey, name); }

    manager::TForm1& Open()
    {
        window = std::make_unique<manager::TForm1>(prompter);
        window->show();
        return *window;
    }

    // The manager's server information file of `version`, with one file, on nginx.
    void Publish(const std::string& version)
    {
        TvlServer server;
        server.Protocol = "http:";
        server.FilePath = "127.0.0.1/" + folder + "files/";
        server.Port = servers.HttpPort();
        server.VersionNumber = version;
        server.VersionDate = "2006-11-01 10:00:00";
        server.UpgradeMsg = "A better manager.";
        auto& file = server.ServerFiles.Add();
        file.FileName = "notes.txt";
        file.FileSize = 5;
        TempFolder scratch;
        platform::SaveModelFile(scratch.file("update_01.inf"), server);
        servers.PutFile(folder + "update_01.inf", ReadFile(scratch.file("update_01.inf")));
        servers.PutFile(folder + "files/notes.txt", "notes");
    }
    // Requests nginx answered for the server information file (waiting for `atLeast`).
    size_t Checks(size_t atLeast = 0) const { return servers.HttpLog("/" + folder + "update_01.inf", atLeast).size(); }

    template <class T>
    T* Find(const char* name) const
    {
        T* widget = window->findChild<T*>(name);
        if (!widget)
            ADD_FAILURE() << "no control " << name;
        return widget;
    }
    void ClickLink(int page)
    {
        QTest::mouseClick(Find<manager::LinkView>(("lv" + std::to_string(page)).c_str()), Qt::LeftButton);
    }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); }

    static bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(10);
        return done();
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : prompter.asked)
            texts.push_back(asked.text);
        return texts;
    }

    TestServers& servers = SharedServers();
    std::string folder;  // below nginx's root, ends with "/"
    std::unique_ptr<ScopedEnv> updateUrl;
    ScriptedPrompter prompter;
    std::unique_ptr<manager::TForm1> window;
};

}  // namespace vellum::test
