// The main window by keyboard alone: the focus shows from the start, Tab goes through the page
// before the side bar, Return goes Next or presses the focused button, and every button shown has
// its own mnemonic.
#include <QApplication>
#include <QLabel>
#include <QStyleOption>
#include <QTest>
#include <algorithm>

#include "dialogs/Mnemonics.h"
#include "manager/SideBar.h"
#include "WindowFixture.h"

namespace vellum::test {
namespace {

class KeyboardTest : public WindowTest {
protected:
    // The window is activated and awaited so that key events reach a focus widget.
    void SetUp() override
    {
        WindowTest::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QWidget* Focused() const { return QApplication::focusWidget(); }
    void Press(Qt::Key key, const char* text)
    {
        // Sends the key to whatever has focus now, with its text, as a real key press would.
        QTest::sendKeyEvent(QTest::Click, Focused(), key, QString::fromLatin1(text), Qt::NoModifier);
    }
    bool InSideBar(const QWidget* w) const { return Find<QWidget>("SideBar")->isAncestorOf(w); }
};

TEST_F(KeyboardTest, TheWindowOpensWithTheFocusShowingOnTheStartPage)
{
    // Lets pending events run so the starting focus has settled.
    QApplication::processEvents();
    EXPECT_EQ(Focused(), Find<QWidget>("RadioButton1"));
    QStyleOption seen;
    seen.initFrom(Focused());
    EXPECT_TRUE(seen.state & QStyle::State_HasFocus);
    // The keyboard-focus-change flag is what makes the style draw the focus frame.
    EXPECT_TRUE(seen.state & QStyle::State_KeyboardFocusChange) << "the style draws the focus";
}

// On every page, however late it was built: its controls, then Back, Next and Cancel (those that
// are enabled), and only then the side bar.
TEST_F(KeyboardTest, TabGoesThroughThePageAndTheButtonsBeforeTheSideBar)
{
    NewProject("MyApp.exe");
    for (int page : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
        SCOPED_TRACE("page " + std::to_string(page));
        ClickLink(page);
        const QWidget* sheet = Find<QWidget>(("pg" + std::to_string(page)).c_str());
        std::vector<QWidget*> order = {Focused()};
        // At most 80 Tabs, stopping at the first side-bar widget; a loop that never reaches it
        // fails the assert below.
        for (int i = 0; i < 80 && !InSideBar(order.back()); ++i) {
            Press(Qt::Key_Tab, "\t");
            order.push_back(Focused());
        }
        std::string names;
        for (QWidget* w : order)
            names += w->objectName().toStdString() + "(" + w->metaObject()->className() + ") ";
        SCOPED_TRACE(names);
        ASSERT_TRUE(InSideBar(order.back())) << "the side bar comes last";
        // Gives the control's place in the Tab order, or the order's size if it was never reached.
        const auto position = [&](const char* name) {
            return std::find(order.begin(), order.end(), Find<QWidget>(name)) - order.begin();
        };
        const auto cancel = position("btnCancel");
        // The last item is the side-bar widget, so Cancel must sit at size minus 2.
        EXPECT_EQ(cancel, static_cast<long>(order.size()) - 2) << "Cancel is the last before the side bar";
        // Everything before Cancel must belong to this page or be a navigation button whose name
        // starts with "btn".
        for (long i = 0; i < cancel; ++i)
            EXPECT_TRUE(sheet->isAncestorOf(order[i]) || order[i]->objectName().startsWith("btn"))
                << order[i]->objectName().toStdString();
    }
}

TEST_F(KeyboardTest, TheProductPageTabsThroughItsRowsInOrder)
{
    BeginProject();
    ASSERT_EQ(Focused(), Find<QWidget>("eProduct1"));
    std::vector<std::string> order;
    for (int i = 0; i < 6; ++i) {
        Press(Qt::Key_Tab, "\t");
        order.push_back(Focused()->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"eProduct2", "SpeedButton1", "eProduct3", "eProduct4", "lvGenerate",
                                               "btnBack"}));
}

TEST_F(KeyboardTest, ReturnGoesNextUnlessAButtonHasTheFocus)
{
    NewProject("MyApp.exe");
    Find<QWidget>("eProduct3")->setFocus();
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(window->CurrentPage(), 2) << "Return in a field goes Next";

    ClickLink(1);
    // Emptying the date first makes Generate's effect visible.
    SetText("eProduct4", "");
    QWidget* generate = Find<QWidget>("lvGenerate");
    generate->setFocus();
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(window->CurrentPage(), 1) << "the focused button took it";
    EXPECT_FALSE(Text("eProduct4").empty()) << "Generate filled the date";
    EXPECT_EQ(Focused(), generate) << "the focus stays on Generate";

    ClickLink(7);
    Find<QWidget>("btnBack")->setFocus();
    // The keypad's Enter key acts like Return.
    Press(Qt::Key_Enter, "\r");
    EXPECT_EQ(window->CurrentPage(), 6) << "Return on Back goes back";
}

TEST_F(KeyboardTest, EveryButtonShownHasItsOwnMnemonicOnEveryPage)
{
    NewProject("MyApp.exe");
    for (int page : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
        ClickLink(page);
        // Each page is checked in turn, with the page number naming the failures.
        ExpectOwnMnemonics(window.get(), ("page " + std::to_string(page)).c_str());
    }
}

}  // namespace
}  // namespace vellum::test
