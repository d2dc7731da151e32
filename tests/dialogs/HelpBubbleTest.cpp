/*
 * Checks the help bubble code: the hint title a control takes when the mouse enters it, the
 * tooltip text built from that title and the help text, and the size and margins of the bubble Qt
 * shows. Each test sends synthetic enter, move and tooltip events straight to widgets in a shown
 * window, so nothing waits for a real mouse. The fixture switches help on and sets the title to
 * "previous" first, so a test can tell whether an event changed the title. Afterwards it closes
 * any bubble and switches help back on for the next test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

#include "dialogs/GuiTestApp.h"
#include "dialogs/HelpBubble.h"
#include "dialogs/ServerHelpTexts.h"

namespace vellum::dialogs {
namespace {

class HelpBubbleTest : public test::WithGuiApp, public ::testing::Test {
protected:
    // Every test starts with help on and the title set to "previous".
    HelpBubbleTest()
    {
        window.resize(400, 200);
        window.show();
        SetHelpEnabled(true);
        SetHintTitle("previous");
    }
    ~HelpBubbleTest() override
    {
        QToolTip::hideText();
        SetHelpEnabled(true);
    }

    // sendEvent delivers synchronously, so the title is updated by the time Enter returns.
    static void Enter(QWidget* widget)
    {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(widget, &enter);
    }
    static void MoveOver(QWidget* widget, int x)
    {
        const QPointF pos(x, 5);
        QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    // A QEvent::ToolTip help event is what Qt sends when the mouse rests on a widget; sending it
    // directly asks for the bubble at once.
    static void Hover(QWidget* widget)
    {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(widget, &help);
    }

    // A hidden bubble fades out; true once it is gone.
    static bool BubbleGone()
    {
        // Polls every 20 ms for up to 2 seconds while the bubble fades.
        QDeadlineTimer deadline(2000);
        while (QToolTip::isVisible() && !deadline.hasExpired())
            QTest::qWait(20);
        return !QToolTip::isVisible();
    }

    QWidget window;
};

TEST_F(HelpBubbleTest, LabelTitleIsItsCaptionWithoutTheLastCharacter)
{
    // Exactly one final character goes, whatever it is: "updates" loses its s, and a trailing
    // space goes while the colon before it stays.
    const char* cases[][2] = {
        {"Version:", "Version"},
        {"Check for application updates", "Check for application update"},
        {"Updated Files: ", "Updated Files:"},
        {"Edit Vellum Messages ", "Edit Vellum Messages"},
    };
    for (const auto& c : cases) {
        QLabel label(c[0], &window);
        AttachLabelHelp(&label, "help");
        Enter(&label);
        EXPECT_EQ(HintTitle(), c[1]);
    }
}

TEST_F(HelpBubbleTest, ControlsWithoutHelpOrWithAFixedTitle)
{
    QLabel plain("Requires login", &window);
    Enter(&plain);
    // The title still reads "previous", so entering a label with no help leaves it alone.
    EXPECT_EQ(HintTitle(), "previous");
    EXPECT_TRUE(BubbleText(&plain).isEmpty());

    QLabel tagged("Login:", &window);
    AttachHelp(&tagged, "help", "Server Login");
    Enter(&tagged);
    EXPECT_EQ(HintTitle(), "Server Login");
}

TEST_F(HelpBubbleTest, CheckBoxTakesItsWholeCaptionAndStaysQuietNearItsLeftEdge)
{
    QCheckBox box("Create backup and more", &window);
    box.setGeometry(10, 10, 250, 24);
    box.show();
    AttachCheckBoxHelp(&box, "help");

    MoveOver(&box, 120);
    EXPECT_EQ(HintTitle(), "Create backup and more");

    QToolTip::showText(box.mapToGlobal(QPoint(120, 5)), "bubble", &box);
    ASSERT_TRUE(QToolTip::isVisible());
    MoveOver(&box, 120);  // same title, beyond the first 50 pixels: the bubble stays
    EXPECT_TRUE(QToolTip::isVisible());
    // 49 lies inside the first 50 pixels, so the bubble is closed there.
    MoveOver(&box, 49);
    EXPECT_TRUE(BubbleGone());
}

TEST_F(HelpBubbleTest, BubbleShowsTitleAndTextOnlyWhileHelpIsOn)
{
    QLabel label("Port:", &window);
    label.setGeometry(10, 10, 100, 20);
    label.show();
    AttachLabelHelp(&label, "First line & more\rsecond\r\nthird");
    Enter(&label);

    SetHelpEnabled(false);
    Hover(&label);
    EXPECT_TRUE(BubbleGone());

    SetHelpEnabled(true);
    Hover(&label);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), BubbleText(&label));
    // The caption minus its colon becomes the bold title, & is escaped, and each \r or \r\n
    // becomes exactly one <br>.
    EXPECT_TRUE(BubbleText(&label).contains("<b>Port</b><br>First line &amp; more<br>second<br>third"));

    SetHelpEnabled(false);  // switching off closes a bubble that is up
    EXPECT_TRUE(BubbleGone());
}

// The bubble that is up: the tooltip's own label.
QLabel* ShownBubble()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "qtooltip_label" && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    return nullptr;
}

// The first column from the left, inside the frame, where the bubble shows ink.
int FirstInkColumn(QLabel* bubble)
{
    const QImage image = bubble->grab().toImage();
    // The paper colour comes from the middle column, row 2. Ink is any pixel whose lightness
    // differs by more than 60; columns start at 2 and rows skip two pixels at top and bottom to
    // stay inside the frame.
    const QColor paper = image.pixelColor(image.width() / 2, 2);
    for (int x = 2; x < image.width(); ++x)
        for (int y = 2; y < image.height() - 2; ++y)
            if (std::abs(image.pixelColor(x, y).lightness() - paper.lightness()) > 60)
                return x;
    return -1;
}

TEST_F(HelpBubbleTest, BubbleIsAsWideAsItsLongestLinePlusTwoWsAndBreaksOnlyWhereTold)
{
    QFont bold = QToolTip::font();
    bold.setBold(true);
    const QFontMetrics metrics(QToolTip::font());
    const int letterW = metrics.horizontalAdvance('W');
    const int screenWidth = window.screen()->availableGeometry().width();
    QString tooWide;
    // Repeats the phrase until the text is at least one and a half screen widths, so the bubble
    // has to wrap it.
    while (metrics.horizontalAdvance(tooWide) < screenWidth * 3 / 2)
        tooWide += "update files ";

    struct Case {
        const char* name;
        QString text;
        int lines;  // title included; 0: wider than the screen allows, so wrapped
    };
    const Case cases[] = {
        {"one line", "Enter the port number of the proxy server. Default value is 8080.", 2},
        {"several lines", "Turns this\rhelpful hint on or off, with\r  - an indented line", 4},
        {"title longest", "On", 2},
        // Taller than wide, with trailing spaces: laid out freely it would take a wider shape.
        {"many lines", help::server::kFileSize, 15},
        {"wider than the screen", "first\r" + tooWide + "\rlast", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel label("Wide help title:", &window);
        label.setGeometry(10, 10, 150, 20);
        label.show();
        AttachLabelHelp(&label, c.text);
        Enter(&label);
        Hover(&label);
        QLabel* bubble = ShownBubble();
        ASSERT_NE(bubble, nullptr);

        // The longest line as it shows: spaces at its end take no room.
        int widest = QFontMetrics(bold).horizontalAdvance("Wide help title");
        for (const QString& line : c.text.split('\r'))
            widest = std::max(widest, metrics.horizontalAdvance(QString(line).replace(QRegularExpression(" +$"), "")));
        if (c.lines > 0) {
            // If the widest line measures 300 and W measures 11, the bubble must be 322 pixels
            // wide, give or take 3; for "one line" the height is 2 line spacings plus 11.
            EXPECT_NEAR(bubble->width(), widest + 2 * letterW, 3);
            // No line wrapped again: one line of text per given line, plus half a W above and below.
            EXPECT_NEAR(bubble->height(), c.lines * metrics.lineSpacing() + letterW, 4);
        } else {
            // A wrapped bubble fills between two thirds of the screen and the whole screen, and
            // needs more than five lines.
            EXPECT_LE(bubble->width(), screenWidth);
            EXPECT_GE(bubble->width(), screenWidth * 2 / 3);
            EXPECT_GT(bubble->height(), 5 * metrics.lineSpacing());
        }
        const int ink = FirstInkColumn(bubble);
        // The first ink must start about one W width from the left edge, allowing 1 pixel less or
        // 2 more.
        EXPECT_GE(ink, letterW - 1);
        EXPECT_LE(ink, letterW + 2);
        QToolTip::hideText();
        EXPECT_TRUE(BubbleGone());
    }
}

}  // namespace
}  // namespace vellum::dialogs
