/*
 * Tests the server files page against real files: the fixture writes server updates into a
 * temporary folder, and the page reads the selected entry's file from there and shows its method,
 * location, date, version and file list. A scripted prompter records every message, and the setup
 * dialog is driven by a timer queued before the click that opens it. The tests cover selection,
 * unreadable and missing files, an empty list, opening setup by button or double click, and the
 * per-entry channel that picks which file is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/GuiTestApp.h"
#include "dialogs/TfmSFiles.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/ServerFilesPage.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "support/ScriptedPrompter.h"
#include "support/TempFolder.h"

namespace vellum::manager {
namespace {

// What the page shows of the selected entry's server update.
struct Details {
    std::string method;
    std::string fileDir;
    std::string date;
    std::string version;
    std::string files;

    // The defaulted comparison lets `EXPECT_EQ` compare all five fields at once; `PrintTo` below
    // makes gtest print them when a check fails.
    bool operator==(const Details&) const = default;
};

void PrintTo(const Details& d, std::ostream* os)
{
    *os << "{" << d.method << " | " << d.fileDir << " | " << d.date << " | " << d.version << " | " << d.files << "}";
}

// Expected for an entry whose file is missing or unreadable: all five fields empty.
const Details kEmpty{};

class ServerFilesPageTest : public test::WithGuiApp, public ::testing::Test {
protected:
    ServerFilesPageTest()
    {
        product.SetExecName("MyApp.exe");
        // The page is shown so that clicks land on real cell positions and focus checks mean
        // something.
        page.show();
    }

    void Write(const std::string& name, TvlUpgradeMethod method, const std::string& protocol, const std::string& path,
               const std::string& date, const std::string& version, const std::vector<std::string>& files)
    {
        TvlServer update;
        update.UpgradeMethod = method;
        update.Protocol = protocol;
        update.FilePath = path;
        update.VersionDate = date;
        update.VersionNumber = version;
        for (const std::string& file : files)
            update.ServerFiles.Add().FileName = file;
        platform::SaveModelFile(folder.path() / name, update);
    }

    template <class W>
    W* Find(const char* name)
    {
        // A missing control is a non-fatal failure, and the null result is returned anyway.
        W* widget = page.findChild<W*>(name);
        if (!widget)
            ADD_FAILURE() << "no control " << name;
        return widget;
    }
    std::string Label(const char* name) { return Find<QLabel>(name)->text().toStdString(); }
    QTableView* List() { return Find<QTableView>("GridView2"); }

    Details Shown()
    {
        return {Label("lblUpdateMethod"), Label("elFileDir"), Label("lblVerDate"), Label("lblVerNum"),
                Find<QPlainTextEdit>("reFileList")->toPlainText().toStdString()};
    }

    // Keeps only error messages, so warnings and other prompts do not count.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : prompter.asked)
            if (asked.what == "message" && asked.kind == platform::MsgKind::Error)
                texts.push_back(asked.text);
        return texts;
    }

    // Runs `step` once the server file setup dialog is up, then closes it as Cancel would.
    void WhileDialogIsOpen(std::function<void()> step)
    {
        // The click that opens the dialog blocks in the dialog's own loop, so this zero-delay
        // timer fires while the dialog is up. If the dialog never opens, the timer fires at the
        // next event processing and `dialogOpened` stays false.
        QTimer::singleShot(0, &dialog, [this, step = std::move(step)] {
            dialogOpened = dialog.isVisible();
            step();
            dialog.reject();
        });
    }

    test::TempFolder folder;
    test::ScriptedPrompter prompter;
    TvlServer server;
    ProductPage product{prompter};
    dialogs::TfmSFiles dialog{prompter};
    // The page gets the dialog and the folder path through callbacks. It relies on `prompter`,
    // `server`, `product` and `dialog`, which are declared above it and so are built first.
    ServerFilesPage page{prompter, server, product, [this]() -> dialogs::TfmSFiles& { return dialog; },
                         [this] { return folder.path().string(); }};
    bool dialogOpened = false;
};

TEST_F(ServerFilesPageTest, DetailsAreReadFromTheSelectedEntrysFileOnly)
{
    Write("full.inf", TvlUpgradeMethod::umSelfUpgrade, "http:", "www.example.com/files/", "2026-12-01 10:00:00",
          "1.01", {"MyApp.exe", "data/help.txt"});
    Write("setup.inf", TvlUpgradeMethod::umUseExternalSetup, "file:", "/srv/updates/files/", "2026-12-02 11:00:00",
          "2.0", {"setup.sh"});
    Write("redirect.inf", TvlUpgradeMethod::umRedirectToURL, "ftp:", "ftp.example.com/pub/", "", "", {});
    // No `none.inf` is written, so that row has no file behind it and shows nothing.
    page.OnShow({"full.inf", "none.inf", "setup.inf", "redirect.inf"});

    ASSERT_EQ(page.RowCount(), 4);
    EXPECT_EQ(page.RowText(2), "setup.inf");
    EXPECT_EQ(List()->currentIndex().row(), 0);
    EXPECT_TRUE(Find<QPushButton>("btnServerFileSetup")->isEnabled());

    const Details full{"Self Upgrade", "http://www.example.com/files/", "2026-12-01 10:00:00", "1.01",
                       "MyApp.exe\ndata/help.txt"};
    const Details setup{"External Setup", "/srv/updates/files/", "2026-12-02 11:00:00", "2.0", "setup.sh"};
    const Details redirect{"Redirection to URL", "ftp://ftp.example.com/pub/", "", "", ""};
    EXPECT_EQ(Shown(), full);

    // In this order: an entry without a file comes right after each full one.
    const struct {
        int row;
        const Details& shown;
    } steps[] = {{1, kEmpty}, {2, setup}, {1, kEmpty}, {3, redirect}, {0, full}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualRect(List()->model()->index(step.row, 0)).center());
        EXPECT_EQ(List()->currentIndex().row(), step.row);
        EXPECT_EQ(Shown(), step.shown);
    }
    // A missing file is shown as empty and is not reported.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ServerFilesPageTest, AFileThatCannotBeReadIsReportedOnceAndShowsNothing)
{
    Write("full.inf", TvlUpgradeMethod::umSelfUpgrade, "http:", "h/", "d", "1", {"a"});
    // The content is not a server update, so reading it must fail.
    test::WriteFile(folder.path() / "bad.inf", "TPF0 but not a server update");
    page.OnShow({"full.inf", "bad.inf"});
    ASSERT_NE(Shown(), kEmpty);

    page.SelectRow(1);
    EXPECT_EQ(Shown(), kEmpty);
    // Exactly one error for a single selection of the bad row.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_FALSE(Errors()[0].empty());

    // Entering the page with the bad entry first reads it once as well.
    prompter.asked.clear();
    // The first row is selected on entry, so a bad first file is read and reported on show, also
    // once.
    page.OnShow({"bad.inf"});
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Shown(), kEmpty);
}

TEST_F(ServerFilesPageTest, WithoutEntriesNothingIsSelectedAndSetupStaysShut)
{
    Write("full.inf", TvlUpgradeMethod::umSelfUpgrade, "http:", "h/", "d", "1", {"a"});
    page.OnShow({"full.inf"});
    // The second show replaces the earlier rows and clears the details of `full.inf`.
    page.OnShow({});

    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_EQ(List()->currentIndex().row(), -1);
    EXPECT_FALSE(Find<QPushButton>("btnServerFileSetup")->isEnabled());
    EXPECT_EQ(Shown(), kEmpty);

    // Double-clicking an empty list must not open setup; processing events lets the queued step
    // run, with the dialog still hidden.
    WhileDialogIsOpen([] {});
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dialogOpened);
}

TEST_F(ServerFilesPageTest, SetupOpensTheDialogForTheRowAndShowsWhatItWrote)
{
    Write("a.inf", TvlUpgradeMethod::umSelfUpgrade, "http:", "h/", "d", "1", {"a"});
    page.OnShow({"a.inf", "b.inf"});
    // `b.inf` is not written yet, so the row shows nothing until setup writes it.
    page.SelectRow(1);
    ASSERT_EQ(Shown(), kEmpty);

    std::string nameShown;
    WhileDialogIsOpen([&] {
        nameShown = dialog.findChild<QLabel*>("lblFName1")->text().toStdString();
        // What a Finish in the dialog leaves behind.
        Write("b.inf", TvlUpgradeMethod::umUseExternalSetup, "https:", "secure.example.com/b/", "2026-12-03 09:00:00",
              "3.1", {"setup.run"});
    });
    QTest::mouseClick(Find<QPushButton>("btnServerFileSetup"), Qt::LeftButton);

    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(nameShown, "b.inf");
    EXPECT_EQ(List()->currentIndex().row(), 1);
    // After the dialog closes, the row stays selected, focus goes back to the list, and the file
    // is read again.
    EXPECT_EQ(page.focusWidget(), List());
    EXPECT_EQ(Shown(), (Details{"External Setup", "https://secure.example.com/b/", "2026-12-03 09:00:00", "3.1",
                                "setup.run"}));

    // A double click on the list does the same for the row under the mouse.
    dialogOpened = false;
    WhileDialogIsOpen([&] {
        nameShown = dialog.findChild<QLabel*>("lblFName1")->text().toStdString();
        Write("a.inf", TvlUpgradeMethod::umSelfUpgrade, "ftp:", "f/", "d2", "2", {"x", "y"});
    });
    // The row is clicked first, so the double click acts on the row under the mouse.
    const QPoint first = List()->visualRect(List()->model()->index(0, 0)).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, first);
    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(nameShown, "a.inf");
    EXPECT_EQ(Shown(), (Details{"Self Upgrade", "ftp://f/", "d2", "2", "x\ny"}));
}

// The Channel field picks which of an entry's server files the page shows and Setup opens: the
// stable one, or the channel's beside it.
TEST_F(ServerFilesPageTest, AnEntrysChannelPicksItsServerFile)
{
    Write("a.inf", TvlUpgradeMethod::umSelfUpgrade, "http:", "h/", "d", "1.0", {"a"});
    // A channel's file sits beside the stable one, with "-" and the channel name before the
    // extension.
    Write("a-beta.inf", TvlUpgradeMethod::umSelfUpgrade, "http:", "h/beta/", "d", "2.0-beta", {"a"});
    auto* channel = Find<QComboBox>("cbChannel");
    page.OnShow({"a.inf"});
    // Without a place to keep channels every entry is on stable.
    EXPECT_EQ(channel->currentText().toStdString(), "stable");
    EXPECT_FALSE(channel->isEnabled());

    std::map<std::string, std::string> kept;
    // Entries that were never set read as "stable"; the setter records each choice in `kept`.
    page.SetChannelStore({[&](const std::string& entry) { return kept.count(entry) ? kept[entry] : "stable"; },
                          [&](const std::string& entry, const std::string& name) { kept[entry] = name; }});
    // Showing again after the store is set enables the channel field.
    page.OnShow({"a.inf"});
    ASSERT_TRUE(channel->isEnabled());
    EXPECT_EQ(Shown().version, "1.0");

    channel->setEditText("beta");
    // Return in the combo's line edit commits the typed channel.
    QTest::keyClick(channel->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(kept["a.inf"], "beta");
    EXPECT_EQ(page.FileOf(0), "a-beta.inf");
    EXPECT_EQ(Shown().version, "2.0-beta");

    std::string nameShown;
    WhileDialogIsOpen([&] { nameShown = dialog.findChild<QLabel*>("lblFName1")->text().toStdString(); });
    QTest::mouseClick(Find<QPushButton>("btnServerFileSetup"), Qt::LeftButton);
    EXPECT_EQ(nameShown, "a-beta.inf");

    // A name that no server file may carry is refused; the entry keeps its channel.
    for (const char* bad : {"be ta", "../x", ""}) {
        SCOPED_TRACE(bad);
        prompter.asked.clear();
        channel->setEditText(bad);
        QTest::keyClick(channel->lineEdit(), Qt::Key_Return);
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Warning);
        EXPECT_EQ(kept["a.inf"], "beta");
        EXPECT_EQ(channel->currentText().toStdString(), "beta");
    }

    // Back to stable from the list.
    channel->setCurrentIndex(channel->findText("stable"));
    // `setCurrentIndex` alone does not emit `activated`, so it is emitted as a pick from the list
    // would.
    emit channel->activated(channel->currentIndex());
    EXPECT_EQ(kept["a.inf"], "stable");
    EXPECT_EQ(Shown().version, "1.0");
}

}  // namespace
}  // namespace vellum::manager
