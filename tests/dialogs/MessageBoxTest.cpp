// The message boxes of the GUI programs as Qt shows them: the icon of each kind, the question icon
// for every box that offers a choice, and the title as given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include "dialogs/GuiTestApp.h"
#include "platform/gui/QtPrompter.h"

namespace vellum::platform {
namespace {

TEST(MessageBoxes, EachKindShowsItsIconAndEveryChoiceAsksWithTheQuestionIcon)
{
    // The QApplication must exist before the prompter and any box.
    test::GuiApp();
    struct Case {
        const char* name;
        MsgKind kind;
        MsgButtons buttons;
        QMessageBox::Icon icon;
    };
    // Plain uses the information icon; any button set other than Ok gets the question icon,
    // whatever kind is given.
    const Case cases[] = {
        {"information", MsgKind::Information, MsgButtons::Ok, QMessageBox::Information},
        {"plain", MsgKind::Plain, MsgButtons::Ok, QMessageBox::Information},
        {"refusal", MsgKind::Warning, MsgButtons::Ok, QMessageBox::Warning},
        {"failure", MsgKind::Error, MsgButtons::Ok, QMessageBox::Critical},
        {"question", MsgKind::Confirmation, MsgButtons::YesNo, QMessageBox::Question},
        {"question given as information", MsgKind::Information, MsgButtons::YesNo, QMessageBox::Question},
        {"Ok or Cancel given as information", MsgKind::Information, MsgButtons::OkCancel, QMessageBox::Question},
        {"three answers given as a warning", MsgKind::Warning, MsgButtons::YesNoCancel, QMessageBox::Question},
    };
    QtPrompter prompter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QString shownTitle;
        // The zero-delay timer runs once Message's modal box is up; it reads the icon and title
        // from the active modal widget, then calls done(Cancel) so that Message returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownIcon = box->icon();
            shownTitle = box->windowTitle();
            box->done(QMessageBox::Cancel);
        });
        // "Vellum" is passed as the title and must appear unchanged as the window title.
        prompter.Message(c.kind, "Vellum", "Text", c.buttons);
        EXPECT_EQ(shownIcon, c.icon);
        EXPECT_EQ(shownTitle, "Vellum");
    }
}

}  // namespace
}  // namespace vellum::platform
