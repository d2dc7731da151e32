// The main window's pages, links and buttons, the changed flag and the close question.
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOption>
#include <QToolButton>
#include <functional>

#include "dialogs/HelpBubble.h"
#include "dialogs/TfmCFiles.h"
#include "manager/pages/ProductPage.h"
#include "manager/resources/Glyphs.h"
#include "WindowFixture.h"

namespace vellum::test {
namespace {

using platform::MsgKind;
using platform::MsgResult;

// The question asked both before the window closes and before the Start page begins another
// project, always with Yes, No and Cancel. Tests compare the recorded message with it exactly, so
// the CR LF pair between the two sentences is part of what is checked.
const char* const kCloseQuestion = "Information in the Vellum file has changed.\r\nDo you want to save the changes?";

// Adds readers of the window's visible state to the WindowTest fixture, so that tests can compare
// the shown sheet, the marked link and the header labels with the page number the window reports.
class NavigationTest : public WindowTest {
protected:
    // Returns the label's text as a std::string, so that EXPECT_EQ can compare it with a string
    // literal and print both sides when they differ.
    std::string Label(const char* name) const { return Find<QLabel>(name)->text().toStdString(); }

    // Which links carry the arrow and a bold caption; every other one must carry the dot.
    std::vector<int> MarkedLinks() const
    {
        // The links visited are those of pages 0 to 9 and 11. No link 10 is read, so a result such
        // as {4} means that exactly the Wizard Options link is marked.
        std::vector<int> marked;
        for (int page : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
            auto* link = Find<manager::LinkView>(LinkName(page).c_str());
            // Reads the glyph the link shows now, whether it is the arrow or the dot, as an image
            // that can be compared pixel by pixel.
            const QImage glyph = link->glyph()->pixmap().toImage();
            // The glyph is converted to the arrow's format before the comparison. QImage equality
            // also compares the format, so a pixmap that came back in another format would never
            // match, even with the same pixels.
            const bool arrow = glyph.convertToFormat(manager::ArrowGlyph().format()) == manager::ArrowGlyph();
            const bool bold = link->captionLabel()->font().bold();
            // The arrow and the bold caption must agree for every link. A link that is bold
            // without its arrow, or the reverse, fails here even when the returned list is right.
            EXPECT_EQ(arrow, bold) << "link " << page;
            if (arrow)
                marked.push_back(page);
        }
        // Pages are returned in the order visited, so a window with only Start marked gives {0}.
        return marked;
    }

    std::string ShownSheet() const
    {
        // Gives the object name of the stacked widget's current sheet. For page N it is "pgN", so
        // it can be compared with "pg" plus CurrentPage.
        return Find<QStackedWidget>("pgwPages")->currentWidget()->objectName().toStdString();
    }
};

// A fresh window is on Start with only link 0 marked. Back is off and Next is on, nothing is
// changed, no project file is named and no question has been asked.
TEST_F(NavigationTest, StartsOnTheStartPageWithNothingChanged)
{
    EXPECT_EQ(window->windowTitle().toStdString(), "Vellum Manager");
    EXPECT_EQ(window->CurrentPage(), 0);
    EXPECT_EQ(ShownSheet(), "pg0");
    EXPECT_EQ(MarkedLinks(), std::vector<int>{0});
    EXPECT_FALSE(Find<QPushButton>("btnBack")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("btnNext")->isEnabled());
    // The leading blank and the & mnemonic are part of the caption that is compared.
    EXPECT_EQ(Find<QPushButton>("btnNext")->text().toStdString(), " &Next >");
    EXPECT_EQ(Label("hdrGroup"), "General");
    EXPECT_EQ(Label("Label1"), "Start");
    EXPECT_EQ(Label("Label2"), "Start a new project, or open an existing project. Click <Next> to continue.");
    EXPECT_TRUE(Find<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_FALSE(window->Modified());
    EXPECT_TRUE(window->FormReady());
    EXPECT_TRUE(window->ProjectFileName().empty());
    // The prompter records every question the window puts, so an empty list means nothing was
    // asked of the user.
    EXPECT_TRUE(prompter.asked.empty());
    // The help bubbles reach the window's own page too.
    EXPECT_FALSE(dialogs::BubbleText(Find<QLabel>("lblStart")).isEmpty());
}

TEST_F(NavigationTest, EachLinkShowsItsPageWithItsButtonsAndTexts)
{
    // In this order: the Finish caption must outlive the Finish page on Options and About.
    struct Case {
        int page;
        bool back, next;
        const char* nextCaption;
        const char* group;
        const char* title;
    };
    // Back is disabled only on Start (0), Options (9) and About (11). Next is off on 8 because no
    // product exists yet, and off on 9 and 11 as well. The list ends with 1 and then 0, so the
    // window is left on Start with its Next caption.
    const Case cases[] = {
        {2, true, true, " &Next >", "Client", "Agent"},
        {3, true, true, " &Next >", "Client", "Schedule"},
        {4, true, true, " &Next >", "Client", "Wizard Options"},
        {5, true, true, " &Next >", "Client", "Internet Options"},
        {6, true, true, " &Next >", "Client", "Custom Messages"},
        {7, true, true, " &Next >", "Server", "Server Files"},
        {8, true, false, " &Finish", "Server", "Finish"},  // no product yet: Finish stays disabled
        {9, false, false, " &Finish", "About", "Options"},
        {11, false, false, " &Finish", "About", "About"},
        {1, true, true, " &Next >", "General", "Product"},
        {0, false, true, " &Next >", "General", "Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        // Each click must leave exactly one marked link, the clicked one, and show the sheet named
        // after the page.
        ClickLink(c.page);
        EXPECT_EQ(window->CurrentPage(), c.page);
        EXPECT_EQ(ShownSheet(), "pg" + std::to_string(c.page));
        EXPECT_EQ(MarkedLinks(), std::vector<int>{c.page});
        EXPECT_EQ(Find<QPushButton>("btnBack")->isEnabled(), c.back);
        EXPECT_EQ(Find<QPushButton>("btnNext")->isEnabled(), c.next);
        EXPECT_EQ(Find<QPushButton>("btnNext")->text().toStdString(), c.nextCaption);
        EXPECT_EQ(Label("hdrGroup"), c.group);
        EXPECT_EQ(Label("Label1"), c.title);
        EXPECT_FALSE(Label("Label2").empty());
    }
    // Only links are clicked on an unchanged project, so no question may come up during the whole
    // walk.
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(NavigationTest, ShowingAPageFocusesItsFirstControl)
{
    // Focus checks need an active window. Until it is active, focusWidget may not yet name the
    // page's control.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The first control of Product, Wizard Options and Start, visited in this order so that the
    // last case returns to Start.
    const std::pair<int, const char*> cases[] = {{1, "eProduct1"}, {4, "cbMode"}, {0, "RadioButton1"}};
    for (const auto& [page, control] : cases) {
        ClickLink(page);
        EXPECT_EQ(window->focusWidget(), Find<QWidget>(control)) << "page " << page;
        // As after Tab: the style draws the focus, also when the page was reached by mouse.
        QStyleOption seen;
        // initFrom copies the widget's state flags into the option, which is how a style decides
        // whether to draw a focus frame.
        seen.initFrom(window->focusWidget());
        EXPECT_TRUE(seen.state & QStyle::State_HasFocus) << "page " << page;
        EXPECT_TRUE(seen.state & QStyle::State_KeyboardFocusChange) << "page " << page;
    }

    // A group of radio buttons is entered at its checked button, as by Tab.
    ClickLink(3);
    // Checking the second schedule button makes it the group's entry point. Leaving for Product
    // and coming back must then focus it, not the group's first button.
    Find<QRadioButton>("rbSchedule2")->click();
    ClickLink(1);
    ClickLink(3);
    EXPECT_EQ(window->focusWidget(), Find<QWidget>("rbSchedule2"));
}

TEST_F(NavigationTest, ALinkUnderThePointerIsUnderlinedAndShowsAHand)
{
    auto* link = Find<manager::LinkView>(LinkName(7).c_str());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(link->captionLabel()->font().underline());
    // A synthetic enter event with local, window and global positions. Sending it directly reaches
    // the link without moving the real pointer.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->captionLabel()->font().underline());
    // Marking the link while it is hovered must keep the underline and add the bold.
    ClickLink(7);  // marked and hovered at once
    EXPECT_TRUE(link->captionLabel()->font().underline());
    EXPECT_TRUE(link->captionLabel()->font().bold());
    QEvent leave(QEvent::Leave);
    // Leaving removes only the hover underline. The bold of the marked link stays until another
    // link is marked.
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->captionLabel()->font().underline());
    EXPECT_TRUE(link->captionLabel()->font().bold());
}

TEST_F(NavigationTest, GroupsFoldAwayUnderTheirHeading)
{
    // Collects the links that are visible, in page order, over the same eleven pages as
    // MarkedLinks.
    auto visibleLinks = [&] {
        std::vector<int> visible;
        for (int page : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11})
            if (Find<manager::LinkView>(LinkName(page).c_str())->isVisible())
                visible.push_back(page);
        return visible;
    };
    // A click on a heading, aimed at its group, leaves every group as it is; the arrow folds.
    for (const char* heading : {"lblGroupAbout", "lblGroupClient"})
        QTest::mouseClick(Find<QLabel>(heading), Qt::LeftButton);
    // Clicking either heading label leaves all eleven links visible.
    EXPECT_EQ(visibleLinks(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
    auto* client = Find<QToolButton>("grpClient");
    // Folding Client hides pages 2 to 6. Product and Start, Server's 7 and 8, and About's 9 and 11
    // stay.
    client->click();
    EXPECT_EQ(visibleLinks(), (std::vector<int>{0, 1, 7, 8, 9, 11}));
    // A second click unfolds Client again, so the arrow toggles rather than only folding.
    client->click();
    EXPECT_EQ(visibleLinks(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
}

TEST_F(NavigationTest, NextAndBackWalkThePagesInOrder)
{
    // With a product entered, the Finish page's button is enabled, unlike in the empty window of
    // the link test.
    NewProject("MyApp.exe");
    // Next starts on Product (page 1) and moves one page per click up to Finish (page 8).
    for (int page = 2; page <= 8; ++page) {
        Click("btnNext");
        EXPECT_EQ(window->CurrentPage(), page);
    }
    EXPECT_TRUE(Find<QPushButton>("btnNext")->isEnabled());
    EXPECT_EQ(Find<QPushButton>("btnNext")->text().toStdString(), " &Finish");
    // Back then walks down one page per click, from 7 to Start.
    for (int page = 7; page >= 0; --page) {
        Click("btnBack");
        EXPECT_EQ(window->CurrentPage(), page);
    }
    // Back to the start page by Back begins nothing: the product is still there.
    EXPECT_EQ(Text("eProduct2"), "MyApp.exe");
}

TEST_F(NavigationTest, OnlyStartToProductBeginsANewProject)
{
    NewProject("MyApp.exe");
    // Clicking the link of the page already shown must not begin a new project.
    ClickLink(1);  // Product again while it is shown
    EXPECT_EQ(Text("eProduct2"), "MyApp.exe");
    ClickLink(0);
    // Jumping from Start straight to Agent by its link keeps the project too.
    ClickLink(2);  // Start -> Agent directly
    EXPECT_EQ(Text("eProduct2"), "MyApp.exe");
    EXPECT_TRUE(prompter.asked.empty());
    ClickLink(0);
    // The project is changed, so Next from Start asks the close question. No discards the changes
    // and begins an empty project.
    prompter.messageAnswers = {MsgResult::No};
    Click("btnNext");  // Start -> Product by Next, the changes discarded
    EXPECT_EQ(window->CurrentPage(), 1);
    EXPECT_EQ(Text("eProduct2"), "");
    EXPECT_FALSE(window->Modified());
}

// Leaving the Start page for a new project, or to open one, offers to save a changed project
// first, as closing does: Yes saves, No discards, Cancel (or cancelling the save dialog) stays.
TEST_F(NavigationTest, BeginningAnotherProjectAsksToSaveTheChangedOne)
{
    // One row per answer. change picks a changed or an unchanged project, and answers are queued
    // for the questions in order.
    struct Case {
        const char* what;
        bool change;
        std::vector<MsgResult> answers;
        std::optional<std::string> saveAs;  // the save dialog's answer
        int page;                           // where the window is then
        bool saved;
        bool kept;  // the changed project still in the window
    };
    // Cancel, and Yes followed by a cancelled save dialog, both stay on Start with the project
    // kept. Plain Yes has an extra Ok queued for a message that follows the question, and it saves
    // before moving to Product.
    const Case cases[] = {
        {"unchanged", false, {}, std::nullopt, 1, false, false},
        {"No", true, {MsgResult::No}, std::nullopt, 1, false, false},
        {"Cancel", true, {MsgResult::Cancel}, std::nullopt, 0, false, true},
        {"Yes, then the save dialog cancelled", true, {MsgResult::Yes}, std::nullopt, 0, false, true},
        {"Yes", true, {MsgResult::Yes, MsgResult::Ok}, "MyApp.dat", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first runs the fixture's SetUp again, then builds its own changed or reset
        // project.
        SetUp();
        NewProject("MyApp.exe");
        if (!c.change)
            window->ResetProject();
        ClickLink(0);
        // The queue is cleared after the link click, so the messages checked below come only from
        // Next.
        prompter.asked.clear();
        prompter.messageAnswers.assign(c.answers.begin(), c.answers.end());
        // A single save-dialog answer is queued: a path in the manager's folder, or nullopt, which
        // stands for a cancelled dialog.
        prompter.pathAnswers = {c.saveAs ? std::optional((ManagerDir() / *c.saveAs).string()) : std::nullopt};

        Click("btnNext");
        const auto messages = Messages();
        if (c.change) {
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0], kCloseQuestion);
            EXPECT_EQ(prompter.asked[0].buttons, platform::MsgButtons::YesNoCancel);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        EXPECT_EQ(window->CurrentPage(), c.page);
        EXPECT_EQ(window->Modified(), c.kept);
        // A save writes the project file in the manager's folder and vl.inf in a folder named
        // after the executable without its extension, for example MyApp.exe giving MyApp.
        EXPECT_EQ(std::filesystem::exists(ManagerDir() / "MyApp.dat"), c.saved);
        EXPECT_EQ(std::filesystem::exists(ManagerDir() / "MyApp" / "vl.inf"), c.saved);
        // If the changed project was kept, its executable name is still there. Otherwise a new
        // empty project has replaced it.
        EXPECT_EQ(window->productPage().ExecName(), c.kept ? "MyApp.exe" : "");
    }
}

// At start only the Start page exists: every other page, its help texts and the client file
// dialog are built when first needed.
TEST_F(NavigationTest, OnlyTheStartPageIsBuiltAtStart)
{
    // Pages 1 to 9 and 11 are not built at start.
    for (int page : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11})
        EXPECT_FALSE(window->PageBuilt(page)) << "page " << page;
    EXPECT_TRUE(window->PageBuilt(0));
    // The Start sheet exists, while Product's first control is not yet anywhere under the window.
    EXPECT_NE(window->findChild<QWidget*>("pg0"), nullptr);
    EXPECT_EQ(window->findChild<QWidget*>("eProduct1"), nullptr);
    // No top-level widget is the client file dialog yet.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<dialogs::TfmCFiles*>(top), nullptr) << "the client file dialog";

    // Showing Wizard Options builds that page and its help texts only. Schedule, page 3, stays
    // unbuilt.
    ClickLink(4);
    EXPECT_TRUE(window->PageBuilt(4));
    EXPECT_FALSE(dialogs::BubbleText(Find<QLabel>("lblMode")).isEmpty());
    EXPECT_FALSE(window->PageBuilt(3));
}

TEST_F(NavigationTest, OpeningFromTheStartPageAsksForTheProjectFile)
{
    NewProject("MyApp.exe");
    ClickLink(0);
    // The second radio button chooses to open a project instead of beginning one.
    Find<QRadioButton>("RadioButton2")->setChecked(true);
    window->ResetProject();  // nothing to save
    Click("btnNext");  // the dialog is cancelled: the reset has happened, nothing is opened
    // The reset left nothing to save, so the only question is the open dialog. No path answer is
    // queued, so it comes back cancelled.
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].what, "open");
    // The open dialog starts in the manager's folder, passed as the question's text.
    EXPECT_EQ(std::filesystem::path(prompter.asked[0].text), ManagerDir());
    // The window still moves on to Product, now with an empty project and no file name.
    EXPECT_EQ(window->CurrentPage(), 1);
    EXPECT_EQ(Text("eProduct2"), "");
    EXPECT_TRUE(window->ProjectFileName().empty());

    ClickLink(0);
    // A double-click on the open button behaves as Next: it asks again and lands on Product.
    QTest::mouseDClick(Find<QRadioButton>("RadioButton2"), Qt::LeftButton);  // acts as Next
    EXPECT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(window->CurrentPage(), 1);
}

TEST_F(NavigationTest, FinishNeedsNameVersionAndDateStamp)
{
    for (const char* field : {"eProduct2", "eProduct3", "eProduct4"}) {
        SCOPED_TRACE(field);
        // Each round returns to Start first, so that NewProject begins afresh.
        ClickLink(0);
        NewProject("MyApp.exe");
        SetText(field, "");
        // With the name, the version or the date stamp empty, Finish stays disabled. Back still
        // leads from Finish to Server Files.
        ClickLink(8);
        EXPECT_FALSE(Find<QPushButton>("btnNext")->isEnabled());
        Click("btnBack");
        EXPECT_EQ(window->CurrentPage(), 7);
    }
}

TEST_F(NavigationTest, EditsMarkTheProjectChanged)
{
    struct Case {
        const char* what;
        int page;
        std::function<void()> edit;
    };
    // Each edit is made on the page that holds its control, and exactly one edit is tried per
    // case.
    const Case cases[] = {
        {"product title", 1, [&] { SetText("eProduct1", "x"); }},
        {"executable name", 1, [&] { SetText("eProduct2", "x.exe"); }},
        {"wizard option", 4, [&] { Find<QCheckBox>("cbHideLocation")->click(); }},
        {"proxy port", 4, [&] { SetText("eProxyPort", "81"); }},
        {"schedule", 3, [&] { Find<QRadioButton>("rbSchedule2")->click(); }},
        {"mode", 4, [&] { Find<QComboBox>("cbMode")->setCurrentIndex(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClickLink(c.page);
        // The flag is cleared after the page is shown, so that only the edit below can set it
        // again.
        window->ResetProject();
        EXPECT_FALSE(window->Modified());
        c.edit();
        EXPECT_TRUE(window->Modified());
    }
}

TEST_F(NavigationTest, CloseAsksToSaveOnlyAChangedProject)
{
    struct Case {
        const char* what;
        bool change;
        std::vector<MsgResult> answers;
        std::optional<std::string> saveAs;  // the save dialog's answer
        bool saved;
    };
    const Case cases[] = {
        {"unchanged", false, {}, std::nullopt, false},
        {"No", true, {MsgResult::No}, std::nullopt, false},
        {"Yes, then the save dialog cancelled", true, {MsgResult::Yes}, std::nullopt, false},
        {"Yes", true, {MsgResult::Yes, MsgResult::Ok}, "MyApp.dat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again for each case, and the answers are queued before the project is changed
        // or the close is made.
        SetUp();
        prompter.asked.clear();
        prompter.messageAnswers.assign(c.answers.begin(), c.answers.end());
        prompter.pathAnswers.clear();
        // A nullopt path stands for the save dialog being cancelled.
        prompter.pathAnswers.push_back(c.saveAs ? std::optional((ManagerDir() / *c.saveAs).string()) : std::nullopt);
        if (c.change)
            NewProject("MyApp.exe");

        // Every case here closes the window, even Yes followed by a cancelled save dialog, which
        // discards nothing on disk but does not keep the window open.
        EXPECT_TRUE(window->close());
        const auto messages = Messages();
        if (c.change) {
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0], kCloseQuestion);
            EXPECT_EQ(prompter.asked[0].buttons, platform::MsgButtons::YesNoCancel);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        EXPECT_EQ(std::filesystem::exists(ManagerDir() / "MyApp.dat"), c.saved);
        EXPECT_EQ(std::filesystem::exists(ManagerDir() / "MyApp" / "vl.inf"), c.saved);
    }
}

TEST_F(NavigationTest, CloseKeepsTheWindowWhenTheSaveFails)
{
    NewProject("MyApp.exe");
    ClickLink(4);
    // A proxy port that is not a whole number makes the save fail.
    SetText("eProxyPort", "80x");
    prompter.messageAnswers = {MsgResult::Yes};
    // Yes and a valid path are queued, so the save is attempted and then stopped by the bad port.
    prompter.pathAnswers = {(ManagerDir() / "MyApp.dat").string()};

    // A failed save keeps the window open: close returns false, the error is the last message, and
    // the project stays changed with its product.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Messages().back(), "'80x' is not a valid integer value");
    EXPECT_EQ(prompter.asked.back().kind, MsgKind::Error);
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(Text("eProduct2"), "MyApp.exe");
}

}  // namespace
}  // namespace vellum::test
