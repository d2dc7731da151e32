/*
 * Test fixture that drives the server file dialog through its real widgets, found by object name,
 * with every message box and file picker answered by a scripted prompter that also records each
 * request. Open hands the fixture's `server` and `target` to the dialog, so any change to `target`
 * or any file written by Store must come before Open. The helpers build on one another: AddFile
 * fills the files page and clicks Add, ToOptionsPage walks the four pages with Next, and Column
 * and ExecuteItems read back what the lists show. TearDown checks the title of every recorded
 * message, so one wrong caption fails the test that raised it.
 */
#pragma once
// The server file setup dialog as the tests drive it: the real widgets offscreen, the user's
// answers scripted, the output folder in a fresh temporary folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/GuiTestApp.h"
#include "dialogs/TfmSFiles.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "support/ScriptedPrompter.h"
#include "support/TempFolder.h"

namespace vellum::dialogs {

class ServerFileDialogTest : public test::WithGuiApp, public ::testing::Test {
protected:
    // The stamp the dialog writes as SecurityCode. Tests that compare written bytes set it on
    // their expected model.
    static constexpr const char* kStamp = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

    ServerFileDialogTest()
    {
        target.fileName = "myapp_01.inf";
        // A sub-folder of the temporary folder, ending in "/", so FilePath is a plain
        // concatenation. Finish has to create it.
        target.outputFolder = (folder.path() / "MyApp").string() + "/";
        target.securityStamp = kStamp;
    }
    // Every box the dialog shows carries the program's name.
    void TearDown() override
    {
        // Only "message" records have a title to check. Picker requests are skipped.
        for (const auto& asked : prompter.asked) {
            if (asked.what == "message") {
                EXPECT_EQ(asked.title, "Vellum") << asked.text;
            }
        }
    }

    template <class W>
    W* Find(const char* name)
    {
        // findChild searches every descendant by object name and type. A missing or wrongly typed
        // widget fails the check with its name and returns nullptr.
        auto* widget = dialog.findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    QComboBox* List(const char* name) { return Find<QComboBox>(name); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    // GridView1 is the files list. Its model carries the file, target, token, sub-directory and
    // size columns, 0 to 4.
    QTreeView* Files() { return Find<QTreeView>("GridView1"); }
    int FileCount() { return Files()->model()->rowCount(); }
    QString FileCell(int row, int column, int role = Qt::DisplayRole)
    {
        // A row or column outside the model gives an invalid index, whose data reads as an empty
        // string.
        return Files()->model()->index(row, column).data(role).toString();
    }
    // Making the row current also selects it, which is what turns Delete on.
    void SelectFile(int row) { Files()->setCurrentIndex(Files()->model()->index(row, 0)); }
    QString Title() { return Find<QLabel>("Label1")->text(); }
    void Click(const char* name) { Button(name)->click(); }
    void Next() { Click("btnNext"); }
    void Back() { Click("btnBack"); }

    std::string FilePath() const { return target.outputFolder + target.fileName; }
    // Load resets the pages, keeps the few values that carry over, and reads the file at FilePath
    // when one is there.
    void Open() { dialog.Load(server, target); }
    // Writes `stored` where the dialog looks for its file.
    void Store(const TvlServer& stored)
    {
        // The output folder is created first, so the stored file has a place to go.
        std::filesystem::create_directories(target.outputFolder);
        platform::SaveModelFile(FilePath(), stored);
    }

    // One row added through the page: file text, target token index, sub-directory, size.
    void AddFile(const std::string& file, int token = 0, const std::string& subDir = {},
                 const std::string& size = "0")
    {
        Edit("eFiles1")->setText(QString::fromStdString(file));
        // setCurrentIndex works on a disabled combo box too, so the token is set even under a
        // redirection.
        List("cbFiles1")->setCurrentIndex(token);
        Edit("eFiles2")->setText(QString::fromStdString(subDir));
        // The size defaults to "0", so Add always sees a number unless a test passes something
        // else.
        Edit("eFileSize")->setText(QString::fromStdString(size));
        Click("btnFilesAdd");
    }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < FileCount(); ++i)
            texts.push_back(FileCell(i, column).toStdString());
        return texts;
    }
    std::vector<std::string> ExecuteItems()
    {
        std::vector<std::string> items;
        for (int i = 0; i < List("eOptions2")->count(); ++i)
            items.push_back(List("eOptions2")->itemText(i).toStdString());
        return items;
    }
    // From the location page to the options page, adding `files` on the way.
    void ToOptionsPage(const std::vector<std::string>& files = {"app.bin"})
    {
        Next();
        for (const std::string& file : files)
            AddFile(file);
        Next();
        if (Edit("eVersion2")->text().isEmpty())
            Edit("eVersion2")->setText("1.01");
        Next();
    }
    // Only message boxes are returned, in the order shown. Picker requests are left out.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : prompter.asked)
            if (asked.what == "message")
                texts.push_back(asked.text);
        return texts;
    }

    test::TempFolder folder;
    test::ScriptedPrompter prompter;
    TvlServer server;
    TfmSFiles::Target target;
    // Declared last, the dialog is built after the prompter it uses and destroyed before it.
    TfmSFiles dialog{prompter};
};

}  // namespace vellum::dialogs
