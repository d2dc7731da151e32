/*
 * Checks that `LoadHelpTexts` gives help bubbles to the labels and check boxes of the six manager
 * pages held in one window, and only to those whose object name has a `HelpText` entry. Hint
 * titles are checked by sending enter events to labels and a mouse-move event to a check box, then
 * reading the global `HintTitle`. The client file dialog is a child of the same window but keeps
 * its own help. Because a dialog is its own top-level window, the first test tells the dialog's
 * widgets apart from the pages' widgets by `window()`.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "dialogs/GuiTestApp.h"
#include "dialogs/HelpBubble.h"
#include "dialogs/TfmCFiles.h"
#include "manager/pages/AgentPage.h"
#include "manager/pages/HelpTexts.h"
#include "manager/pages/InternetOptionsPage.h"
#include "manager/pages/MessagesPage.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/SchedulePage.h"
#include "manager/pages/WizardOptionsPage.h"
#include "model/TvlClient.h"
#include "support/ScriptedPrompter.h"

namespace vellum::manager {
namespace {

// A window holding the six pages, with the client file dialog as its child.
class HelpTextsTest : public test::WithGuiApp, public ::testing::Test {
protected:
    HelpTextsTest()
    {
        // The layout and the pages become children of `window`, so `findChildren` and
        // `LoadHelpTexts` reach every page control.
        auto* layout = new QVBoxLayout(&window);
        auto* product = new ProductPage(prompter);
        layout->addWidget(product);
        layout->addWidget(
            new AgentPage(prompter, client, *product, [this]() -> dialogs::TfmCFiles& { return *dialog; }));
        layout->addWidget(new SchedulePage);
        layout->addWidget(new WizardOptionsPage);
        layout->addWidget(new InternetOptionsPage);
        layout->addWidget(new MessagesPage);
        // Help is loaded only after every page has been added, so the walk covers all six pages.
        LoadHelpTexts(&window);
    }

    QWidget* Named(const char* name) { return window.findChild<QWidget*>(name); }

    test::ScriptedPrompter prompter;
    TvlClient client;
    QWidget window;
    dialogs::TfmCFiles* dialog = new dialogs::TfmCFiles(prompter, &window);
};

TEST_F(HelpTextsTest, EveryLabelAndCheckBoxOfThePagesWithHelpGetsItsBubble)
{
    int withHelp = 0;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Skips the dialog's widgets, whose top-level window is the dialog, and every widget that
        // is neither a label nor a check box.
        if (widget->window() != &window || !(qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget)))
            continue;
        const bool listed = !HelpText(widget->objectName()).isEmpty();
        // A bubble must exist exactly when `HelpText` has text for the widget's name, in both
        // directions.
        EXPECT_EQ(!dialogs::BubbleText(widget).isEmpty(), listed) << widget->objectName().toStdString();
        withHelp += listed;
    }
    EXPECT_EQ(withHelp, 59);  // the other 9 live on the start, server files and options pages

    // These controls sit on the pages but deliberately have no help text.
    for (const char* none : {"lLogin", "lFiles5", "lFiles6", "Label35", "ssLabel", "cbFiles1"})
        EXPECT_TRUE(HelpText(none).isEmpty()) << none;
    // These names have help text even though none of the six pages holds them.
    for (const char* elsewhere : {"lblStart", "lblUpdateFiles", "cbHelpBubble", "cbCheckUpdates"})
        EXPECT_FALSE(HelpText(elsewhere).isEmpty()) << elsewhere;
}

TEST_F(HelpTextsTest, TitlesFollowTheLabelAndCheckBoxRules)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(Named("lblSchedule"), &enter);
    EXPECT_EQ(dialogs::HintTitle(), "Check for application update");
    QApplication::sendEvent(Named("lblThreadPriority"), &enter);
    EXPECT_EQ(dialogs::HintTitle(), "Thead Priority");

    // The check box gets a mouse move at x=60, inside the box, instead of an enter event.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 5), QPointF(60, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Named("cbInternet3"), &move);
    EXPECT_EQ(dialogs::HintTitle(), "Use secure transactions (SSL/PCT)");

    QApplication::sendEvent(Named("lLogin"), &enter);  // no help: the title stays
    EXPECT_EQ(dialogs::HintTitle(), "Use secure transactions (SSL/PCT)");
}

TEST_F(HelpTextsTest, TheDialogsControlsKeepTheirOwnHelp)
{
    // `LoadHelpTexts` ran on the window but did not replace the help the dialog set on its own
    // label.
    QWidget* version = dialog->findChild<QWidget*>("lblVersion");
    EXPECT_TRUE(dialogs::BubbleText(version).contains("Version number of the currently installed"));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(dialog->findChild<QWidget*>("lblLogin"), &enter);
    EXPECT_EQ(dialogs::HintTitle(), "Server Login");
}

}  // namespace
}  // namespace vellum::manager
