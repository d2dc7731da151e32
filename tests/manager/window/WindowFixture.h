#pragma once
// A real main window, shown offscreen, with a scripted user answering its questions, and the
// manager's folder emptied for every test.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/SideBar.h"
#include "manager/TForm1.h"
#include "manager/pages/DeploymentWindow.h"
#include "support/ScriptedPrompter.h"

namespace vellum::test {

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "window-test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        // The window's own start-up check, should a test outlast its timer, stays on this machine
        // and finds nothing there.
        ::setenv("VELLUM_UPDATE_URL", "http://127.0.0.1:1/", 1);
    }

    void SetUp() override
    {
        for (const auto& entry : std::filesystem::directory_iterator(ManagerDir()))
            std::filesystem::remove_all(entry.path());
        window = std::make_unique<manager::TForm1>(prompter);
        window->show();
    }

    // Every box of the manager, its dialogs and its own update engine carries the program's name.
    void TearDown() override
    {
        window.reset();
        for (const auto& asked : prompter.asked) {
            if (asked.what == "message") {
                EXPECT_EQ(asked.title, "Vellum") << asked.text;
            }
        }
    }

    static std::filesystem::path ManagerDir() { return std::getenv("VELLUM_APP_DIR"); }

    template <class T>
    T* Find(const char* name) const
    {
        T* widget = window->findChild<T*>(name);
        if (!widget)
            ADD_FAILURE() << "no control " << name;
        return widget;
    }

    void ClickLink(int page) { QTest::mouseClick(Find<manager::LinkView>(LinkName(page).c_str()), Qt::LeftButton); }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    void SetText(const char* edit, const std::string& text) { Find<QLineEdit>(edit)->setText(QString::fromStdString(text)); }
    std::string Text(const char* edit) const { return Find<QLineEdit>(edit)->text().toStdString(); }

    // The four product fields, typed on the Product page.
    void EnterProduct(const std::string& title, const std::string& exe, const std::string& version,
                      const std::string& date)
    {
        SetText("eProduct1", title);
        SetText("eProduct2", exe);
        SetText("eProduct3", version);
        SetText("eProduct4", date);
    }

    // Start -> Product: a new project (changes to the last one are not saved).
    void BeginProject()
    {
        if (window->CurrentPage() == 0 && window->Modified())
            prompter.messageAnswers.push_front(platform::MsgResult::No);
        ClickLink(1);
    }

    // A new project, then the product.
    void NewProject(const std::string& exe)
    {
        BeginProject();
        EnterProduct("My Application", exe, "1.2.3", "2026-12-15 10:00:00");
    }

    // Start -> Product opening `projectFile` (changes to the last project are not saved).
    void Open(const std::filesystem::path& projectFile)
    {
        ClickLink(0);
        Find<QRadioButton>("RadioButton2")->setChecked(true);
        if (window->Modified())
            prompter.messageAnswers.push_front(platform::MsgResult::No);
        prompter.pathAnswers.push_back(projectFile.string());
        Click("btnNext");
    }

    // Goes to the Finish page and presses Finish; the save dialog gets `path` (nullopt: cancel).
    void Finish(std::optional<std::string> path)
    {
        prompter.pathAnswers.push_back(std::move(path));
        ClickLink(8);
        Click("btnNext");
    }

    // Presses Check Deployment on the Finish page and waits until the check, which runs on a
    // thread of its own, is over; its window.
    manager::DeploymentWindow* CheckDeployment()
    {
        Click("btnCheckDeployment");
        auto* shown = window->findChild<manager::DeploymentWindow*>("fmDeployment");
        if (!shown) {
            ADD_FAILURE() << "no deployment window";
            return nullptr;
        }
        QElapsedTimer clock;
        clock.start();
        while (shown->job().Running() && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (shown->job().Running())
            ADD_FAILURE() << "the deployment check did not end";
        return shown;
    }

    static std::string LinkName(int page) { return "lv" + std::to_string(page); }

    // Messages shown so far, "message" questions only.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : prompter.asked)
            if (asked.what == "message")
                texts.push_back(asked.text);
        return texts;
    }

    ScriptedPrompter prompter;
    std::unique_ptr<manager::TForm1> window;
};

}  // namespace vellum::test
