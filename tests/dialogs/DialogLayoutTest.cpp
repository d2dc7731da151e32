// How the entry dialogs lay out their controls with the default font: nothing overlaps or touches
// its neighbour, and nothing is smaller than it needs to show its text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <string>
#include <vector>

#include "dialogs/GuiTestApp.h"
#include "dialogs/ServerFileDialogFixture.h"
#include "dialogs/TfmCFiles.h"
#include "model/TvlClient.h"

namespace vellum::dialogs {
namespace {

// qobject_cast yields null for any other class, so plain containers and frames are never counted
// as controls, only their contents.
bool IsControl(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTreeView*>(w);
}

// Falls back to the meta-object's class name, so failure messages still say which kind of widget
// failed when it has no object name.
std::string Name(const QWidget* w)
{
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString();
}

// The controls `window` shows, each with its place in the window; the parts a control is made of
// (a list's header, a combo box's field) are not counted on their own.
std::vector<std::pair<QWidget*, QRect>> ShownControls(QWidget* window)
{
    std::vector<std::pair<QWidget*, QRect>> controls;
    // findChildren searches the whole tree, and isVisibleTo judges visibility relative to
    // `window`, so controls a state hides (another page, a hidden row) drop out.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!IsControl(w) || !w->isVisibleTo(window))
            continue;
        bool part = false;
        // Walks the ancestors up to, but not including, `window`; one control ancestor is enough
        // to mark `w` as an inner part, such as the line edit of an editable combo box.
        for (QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget())
            part = part || IsControl(up);
        if (!part)
            controls.emplace_back(w, QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
    }
    return controls;
}

void ExpectClearLayout(QWidget* window)
{
    const auto controls = ShownControls(window);
    // Stops here if nothing was found, so an empty window fails instead of passing with no checks.
    ASSERT_FALSE(controls.empty());
    for (const auto& [w, place] : controls) {
        EXPECT_TRUE(window->rect().contains(place)) << Name(w) << " is cut off by the window";
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << Name(w);
        auto* label = qobject_cast<QLabel*>(w);
        // A wrapping label may grow taller rather than wider, so only its height is checked for
        // its current width; other labels, buttons and combo boxes must be as wide as their size
        // hint.
        if (label && label->wordWrap()) {
            EXPECT_GE(w->height(), label->heightForWidth(w->width())) << Name(w);
        } else if (label || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << Name(w) << " cuts its text";
        }
        for (const auto& [other, otherPlace] : controls) {
            if (other != w) {
                // Growing the rectangle one pixel right and down makes neighbours that merely
                // touch count as well: one ending at x=99 and the next starting at x=100 now
                // intersect. Each pair is checked both ways.
                EXPECT_FALSE(place.adjusted(0, 0, 1, 1).intersects(otherPlace))
                    << Name(w) << " touches " << Name(other);
            }
        }
    }
}

// WithGuiApp comes first so the QApplication exists before the widget members; members are built
// in declaration order, so `prompter` exists before `dialog` takes it.
class ClientFileDialogLayoutTest : public test::WithGuiApp, public ::testing::Test {
protected:
    TvlClient client;
    test::ScriptedPrompter prompter;
    TfmCFiles dialog{prompter};
};

TEST_F(ClientFileDialogLayoutTest, CaptionsKeepClearOfTheirControlsInEveryState)
{
    struct Case {
        const char* name;
        int protocol;
        bool login;
    };
    const Case cases[] = {
        {"web address", 0, false},
        {"folder, Browse... for the port", 3, false},
        {"login", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.Load(client, -1, {"MyApp.exe", "1.2.3", "2007-03-02 09:05:03"});
        dialog.show();
        dialog.findChild<QComboBox*>("cbEdit1")->setCurrentIndex(c.protocol);
        dialog.findChild<QCheckBox*>("CheckBox1")->setChecked(c.login);
        // Lets the layout changes queued by the index and the check box run before any geometry is
        // read.
        QApplication::processEvents();
        // The dialog's size is expected to stay the same in every state, so each state's controls
        // must fit in the same space.
        EXPECT_EQ(dialog.size(), QSize(498, 360));
        ExpectClearLayout(&dialog);
        dialog.hide();
    }
}

TEST_F(ServerFileDialogTest, EveryPageKeepsItsCaptionsClearOfTheirControls)
{
    struct Case {
        const char* name;
        int method;
        int protocol;
        int page;
    };
    const Case cases[] = {
        {"location", 0, 0, 0},
        {"location, folder", 1, 3, 0},
        {"update files", 1, 0, 1},
        {"update files, folder", 0, 3, 1},
        {"version", 0, 0, 2},
        {"options, external setup", 1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        dialog.show();
        List("cbUpdateMethod")->setCurrentIndex(c.method);
        List("cbLocation1")->setCurrentIndex(c.protocol);
        Find<QCheckBox>("cbLogin")->setChecked(true);
        // Page 3 takes three presses of Next: the file is added before the second and the version
        // set before the third, so later pages are reached with both in place.
        for (int page = 0; page < c.page; ++page) {
            if (page == 1)
                AddFile("Data/a-rather-long-name-for-an-update-file.dat", 7, "Data", "123456789");
            if (page == 2)
                Edit("eVersion2")->setText("1.01");
            Next();
        }
        QApplication::processEvents();
        ExpectClearLayout(&dialog);
        dialog.hide();
    }
}

// The control a dialog focuses as it opens looks different from the same control unfocused.
TEST_F(ServerFileDialogTest, TheListFocusedAtOpeningShowsItsFocus)
{
    QImage focused;
    QImage unfocused;
    // The zero-delay timer fires inside the event loop that Execute runs, so the checks happen
    // while the dialog is open; clicking btnCancel lets Execute return.
    QTimer::singleShot(0, &dialog, [&] {
        QComboBox* protocol = List("cbLocation1");
        // qWaitFor keeps processing events for up to 2000 ms until the list has focus.
        EXPECT_TRUE(QTest::qWaitFor([&] { return protocol->hasFocus(); }, 2000));
        focused = protocol->grab().toImage();
        protocol->clearFocus();
        unfocused = protocol->grab().toImage();
        Click("btnCancel");
    });
    dialog.Execute(server, target);
    // A null image means the timer body never grabbed anything.
    ASSERT_FALSE(focused.isNull());
    EXPECT_NE(focused, unfocused);
}

}  // namespace
}  // namespace vellum::dialogs
