// Every page at the size it gets in the manager window: nothing squeezed below what it needs,
// nothing outside the page, no caption touching its neighbour, the lists showing whole rows,
// and every control that takes the keyboard focus showing that it has it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "deploy/DeploymentCheck.h"
#include "dialogs/GuiTestApp.h"
#include "dialogs/TfmCFiles.h"
#include "dialogs/TfmSFiles.h"
#include "manager/pages/AboutPage.h"
#include "manager/pages/AgentPage.h"
#include "manager/pages/DeploymentWindow.h"
#include "manager/pages/FinishPage.h"
#include "manager/pages/InternetOptionsPage.h"
#include "manager/pages/MessagesPage.h"
#include "manager/pages/OptionsPage.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/RolloutPanel.h"
#include "manager/pages/SchedulePage.h"
#include "manager/pages/ServerFilesPage.h"
#include "manager/pages/WizardOptionsPage.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "sign/Keys.h"
#include "sign/Rollout.h"
#include "sign/UpdateFolder.h"
#include "support/ScriptedPrompter.h"
#include "support/TempFolder.h"

namespace vellum::manager {
namespace {

// What the manager window (656 x 470) leaves a page beside its side bar, below its title band
// and above its buttons.
const QSize kPageArea(480, 330);

// Captions and controls side by side keep at least this much room between them.
constexpr int kMinGap = 4;

// Everything a page may need, kept alive while the page lives.
struct World {
    // Members are built in declaration order, so prompter exists before the product page and
    // dialogs that take it.
    test::TempFolder folder;
    test::ScriptedPrompter prompter;
    TvlClient client;
    TvlServer server;
    ProductPage product{prompter};
    dialogs::TfmCFiles clientDialog{prompter};
    dialogs::TfmSFiles serverDialog{prompter};
};

// One parameter of PageLayoutTest: a name for reports, a factory that builds the page inside a
// World, and the size it is laid out at.
struct PageCase {
    const char* name;
    // The factory may keep references into the World it is given, so that World must outlive the
    // page it returns.
    std::function<std::unique_ptr<QWidget>(World&)> make;
    // Only the deployment window overrides this size.
    QSize size = kPageArea;
};

// gtest prints a parameter through this, so failure messages show the case's name instead of its
// raw bytes.
void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

std::unique_ptr<QWidget> AgentWithThreeEntries(World& w)
{
    // The product page's fields are set first because the agent page takes the product page as
    // well as the client.
    w.product.SetExecName("MyApp.exe");
    w.product.SetVersion("2.0");
    w.product.SetDateStamp("2007-03-02 09:05:03");
    for (const char* name : {"first.inf", "second.inf", "third.inf"}) {
        // Each entry gets the same description, address and version, so the three rows differ only
        // by file name.
        TInfoFile& entry = w.client.InfoFiles.Add();
        entry.FileName = name;
        entry.FileDesc = "The product's update";
        entry.URLPrefix = "http:";
        entry.URL = "updates.example.com/product/";
        entry.VersionDate = "2007-03-02 09:05:03";
        entry.VersionNumber = "2.0";
    }
    // The dialog factory returns the World's dialog rather than building one, so the page never
    // owns it.
    auto page = std::make_unique<AgentPage>(w.prompter, w.client, w.product,
                                            [&w]() -> dialogs::TfmCFiles& { return w.clientDialog; });
    // Loaded and shown before returning, so the list holds its three rows before anything is
    // measured.
    page->LoadFrom(w.client);
    page->OnShow();
    return page;
}

std::unique_ptr<QWidget> ServerFilesWithThreeEntries(World& w)
{
    auto page = std::make_unique<ServerFilesPage>(
        w.prompter, w.server, w.product, [&w]() -> dialogs::TfmSFiles& { return w.serverDialog; },
        [&w] { return w.folder.path().string(); });
    // OnShow takes the entry file names to list; three names give three rows.
    page->OnShow({"update_01.inf", "update_02.inf", "update_03.inf"});
    return page;
}

// The rollout box in its longest state: a signed release halted at the smallest share.
std::unique_ptr<QWidget> FinishWithAHaltedRelease(World& w)
{
    // vl.pub and the update file go into out, while app.bin lies in the folder above it, which is
    // where SignServerFile is told to look.
    const std::string out = w.folder.file("out") + "/";
    std::filesystem::create_directories(out);
    test::WriteFile(w.folder.path() / "app.bin", "the program");
    TvlServer update;
    update.VersionNumber = "2.0";
    update.ServerFiles.Add().FileName = "app.bin";
    platform::SaveModelFile(out + "myapp_01-beta.inf", update);
    const sign::PrivateKey key = sign::GenerateKey();
    sign::WritePrivateKey(w.folder.file("app.key"), key);
    sign::WritePublicKey(out + "vl.pub", sign::PublicKeyOf(key));
    sign::SignServerFile(out + "myapp_01-beta.inf", w.folder.path().string(), key);
    // Shares count hundredths of a percent: 1 is 0.01%, the smallest share, and true halts it; the
    // label check below confirms both.
    sign::SetRollout(out + "myapp_01-beta.inf", key, {}, {1, true});
    auto page = std::make_unique<FinishPage>(w.prompter);
    page->Rollout().ShowReleases({"myapp_01-beta.inf"}, out, w.folder.file("app.key"));
    // Checked here so a layout run against some other panel state would report its cause.
    EXPECT_EQ(page->findChild<QLabel*>("lblRollout")->text().toStdString(), "Rollout: halted at 0.01%");
    EXPECT_EQ(page->findChild<QPushButton*>("btnHalt")->text().toStdString(), "&Resume");
    return page;
}

std::unique_ptr<QWidget> DeploymentWithRows(World&)
{
    auto window = std::make_unique<DeploymentWindow>();
    deploy::DeploymentRow ok;
    ok.file = "vl.inf";
    ok.status = "ok";
    ok.location = "http://updates.example.com/product/vl.inf";
    // Copied from ok so the second row differs only in file name and status.
    deploy::DeploymentRow missing = ok;
    missing.file = "update_01.inf";
    missing.status = deploy::kMissing;
    window->SetRows({ok, missing});
    return window;
}

// The suite runs the cases in this order.
const PageCase kPages[] = {
    {"Product", [](World& w) { return std::unique_ptr<QWidget>(new ProductPage(w.prompter)); }},
    {"Agent", AgentWithThreeEntries},
    {"Schedule", [](World&) { return std::unique_ptr<QWidget>(new SchedulePage); }},
    {"WizardOptions", [](World&) { return std::unique_ptr<QWidget>(new WizardOptionsPage); }},
    {"InternetOptions", [](World&) { return std::unique_ptr<QWidget>(new InternetOptionsPage); }},
    {"CustomMessages", [](World&) { return std::unique_ptr<QWidget>(new MessagesPage); }},
    {"ServerFiles", ServerFilesWithThreeEntries},
    {"Finish", [](World& w) { return std::unique_ptr<QWidget>(new FinishPage(w.prompter)); }},
    {"FinishWithAHaltedRelease", FinishWithAHaltedRelease},
    {"Options", [](World&) { return std::unique_ptr<QWidget>(new OptionsPage); }},
    {"About",
     [](World&) {
         // A plain 32 x 32 icon gives the page an image of fixed size.
         QImage icon(32, 32, QImage::Format_ARGB32);
         icon.fill(Qt::blue);
         return std::unique_ptr<QWidget>(new AboutPage("Version 1.01", icon));
     }},
    {"DeploymentCheck", DeploymentWithRows, QSize(860, 340)},
};

// The controls a user sees, each once: the inner parts of a list, a box or a spin field are
// theirs, not the page's.
std::vector<QWidget*> Controls(QWidget* page)
{
    // Labels, buttons, edits, combo boxes, spin boxes and anything scrolled, such as lists and
    // tables.
    auto isControl = [](QWidget* w) {
        return qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
               qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
               qobject_cast<QAbstractScrollArea*>(w);
    };
    std::vector<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // isVisibleTo judges visibility relative to the page; top-level popups are skipped since
        // they sit outside it.
        if (!isControl(w) || !w->isVisibleTo(page) || w->isWindow())
            continue;
        // Widgets placed by hand in a box without a layout draw one thing together.
        bool inner = w->parentWidget() != page && !w->parentWidget()->layout();
        // Any control among the ancestors up to the page makes this an inner part: the viewport of
        // a table or the line edit in an editable combo box is skipped while the table or combo
        // box itself is counted.
        for (QWidget* up = w->parentWidget(); up && up != page; up = up->parentWidget())
            inner = inner || isControl(up);
        if (!inner)
            controls.push_back(w);
    }
    return controls;
}

QString Describe(QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        text = button->text();
    // Reads as name, quoted text, position within the parent and size, e.g. btnHalt "&Halt" 10,200
    // 75x23.
    return QString("%1 \"%2\" %3,%4 %5x%6")
        .arg(w->objectName(), text)
        .arg(w->geometry().x())
        .arg(w->geometry().y())
        .arg(w->width())
        .arg(w->height());
}

// geometry() is relative to each widget's own parent; mapping the origin to the page puts controls
// inside different boxes into one frame.
QRect OnPage(QWidget* w, QWidget* page) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); }

class PageLayoutTest : public test::WithGuiApp, public ::testing::TestWithParam<PageCase> {
protected:
    void SetUp() override
    {
        page = GetParam().make(world);
        // Resized before it is shown, so the first layout runs at the case's size; waiting for
        // exposure lets that layout settle before anything is measured.
        page->resize(GetParam().size);
        page->show();
        // An ASSERT failing in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    // Declared before page, so the page is destroyed first and its references into world stay
    // valid to the end.
    World world;
    std::unique_ptr<QWidget> page;
};

TEST_P(PageLayoutTest, FitsItsAreaWithNothingSqueezed)
{
    // The page's own minimum size must fit the area, or its layout has squeezed something.
    EXPECT_LE(page->minimumSizeHint().width(), GetParam().size.width());
    EXPECT_LE(page->minimumSizeHint().height(), GetParam().size.height());
    const QRect area = page->rect();
    for (QWidget* control : Controls(page.get())) {
        SCOPED_TRACE(Describe(control).toStdString());
        // Both rects are in page coordinates, so a control pushed past the page's edge fails here.
        EXPECT_TRUE(area.contains(OnPage(control, page.get())));
        // A word-wrapped label or one that elides its own text may be narrower than its text.
        auto* label = qobject_cast<QLabel*>(control);
        // Such controls may get less width than their hint; height is checked for every control.
        const bool shrinks = (label && label->wordWrap()) || control->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored;
        const QSize needed = control->minimumSizeHint();
        if (!shrinks) {
            EXPECT_GE(control->width(), needed.width());
        }
        EXPECT_GE(control->height(), needed.height());
    }
}

TEST_P(PageLayoutTest, NoControlTouchesAnother)
{
    const std::vector<QWidget*> controls = Controls(page.get());
    // Each unordered pair is checked once, with j after i.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a = OnPage(controls[i], page.get());
            const QRect b = OnPage(controls[j], page.get());
            SCOPED_TRACE((Describe(controls[i]) + " / " + Describe(controls[j])).toStdString());
            EXPECT_FALSE(a.intersects(b));
            // Their vertical spans overlap, so the two sit side by side.
            const bool sameRow = a.top() <= b.bottom() && b.top() <= a.bottom();
            if (sameRow) {
                // QRect::right() is left + width - 1, hence the - 1: a at x 0 to 99 and b from 104
                // give 104 - 99 - 1 = 4 free columns, exactly kMinGap. The max picks whichever
                // side the other rect lies on.
                const int gap = std::max(b.left() - a.right(), a.left() - b.right()) - 1;
                EXPECT_GE(gap, kMinGap);
            }
        }
    }
}

// A control with the keyboard focus looks different from the same control without it.
TEST_P(PageLayoutTest, KeyboardFocusIsShown)
{
    // Only the active window hands out keyboard focus, so the page is activated first.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    for (QWidget* control : Controls(page.get())) {
        // Controls the Tab key never reaches, or that are disabled, are skipped.
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isEnabled())
            continue;
        SCOPED_TRACE(Describe(control).toStdString());
        control->clearFocus();
        // The grab below must show the control without focus.
        ASSERT_FALSE(control->hasFocus());
        // The style draws a dialog's default button as it draws a focused one.
        auto* button = qobject_cast<QPushButton*>(control);
        if (button && button->isDefault())
            continue;
        // A style may draw the focus frame only after keyboard navigation; this attribute switches
        // that off for the first grab and on for the second.
        page->setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QImage without = control->grab().toImage();
        page->setAttribute(Qt::WA_KeyboardFocusChange, true);
        // Tab as the reason, as when the user tabs to the control.
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        // Any pixel of difference between the two images passes.
        EXPECT_NE(control->grab().toImage(), without);
    }
}

// Names each instance after its case, e.g. Pages/PageLayoutTest.KeyboardFocusIsShown/Agent.
std::string PageName(const ::testing::TestParamInfo<PageCase>& page) { return page.param.name; }

INSTANTIATE_TEST_SUITE_P(Pages, PageLayoutTest, ::testing::ValuesIn(kPages), PageName);

// The entry lists show every row whole when the project has a few.
TEST(PageListTest, ThreeEntriesShowWhole)
{
    // A plain TEST has no fixture, so the application is set up here.
    test::GuiApp();
    for (const PageCase& c : kPages) {
        // Only the two pages that hold entry lists.
        if (std::string(c.name) != "Agent" && std::string(c.name) != "ServerFiles")
            continue;
        SCOPED_TRACE(c.name);
        World world;
        std::unique_ptr<QWidget> page = c.make(world);
        page->resize(c.size);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // The first table view found under the page.
        auto* list = page->findChild<QTableView*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->model()->rowCount(), 3);
        // A row counts as whole when the rect of its first column lies inside the viewport, so it
        // is seen without scrolling.
        for (int row = 0; row < 3; ++row)
            EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)))) << "row " << row;
    }
}

}  // namespace
}  // namespace vellum::manager
