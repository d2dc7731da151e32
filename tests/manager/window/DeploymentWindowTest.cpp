// The Deployment Check window against slow servers on 127.0.0.1, offscreen: the check runs while
// the window keeps answering, the bar moves with the files and bytes done, rows are filled in as
// they finish, and Cancel stops the check at once.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "manager/pages/DeploymentWindow.h"
#include "tools/SlowDeployment.h"

namespace vellum::test {
namespace {

using manager::DeploymentWindow;

class DeploymentWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "deployment-window-test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    // Runs the event loop until `done` or `seconds` have passed; calls `each` every turn and
    // keeps the longest pause between two turns of a 10 ms timer: how long the window was deaf.
    bool RunUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& each = {})
    {
        QElapsedTimer clock, sinceTick;
        clock.start();
        sinceTick.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestPause = std::max(longestPause, sinceTick.elapsed());
            sinceTick.restart();
        });
        tick.start(10);
        while (!done() && clock.elapsed() < seconds * 1000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (each)
                each();
        }
        return done();
    }

    void Show()
    {
        window.show();
        // The window's first painting is not the check's doing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        RunUntil([] { return false; }, 0.1);
        longestPause = 0;
    }

    template <class T>
    T* Find(const char* name) const
    {
        T* widget = window.findChild<T*>(name);
        if (!widget)
            ADD_FAILURE() << "no control " << name;
        return widget;
    }

    DeploymentWindow window;
    qint64 longestPause = 0;
};

TEST_F(DeploymentWindowTest, TheBarMovesAndRowsFillInWhileTheWindowAnswers)
{
    // Three files of 30000 bytes in 30 pieces, 10 to 20 ms apart: about a second in all.
    SlowDeployment slow(30000, 1000, {"10", "15", "20"});
    Show();
    window.Start(slow.client.InfoFiles, slow.setup);
    auto* bar = Find<QProgressBar>("pbDeployment");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(Find<QPushButton>("btnDeploymentCancel")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("btnDeploymentCancel")->hasFocus());

    std::set<int> values;
    bool someDoneOthersRunning = false;
    ASSERT_TRUE(RunUntil([&] { return !window.job().Running(); }, 15, [&] {
        values.insert(bar->value());
        const std::size_t done = window.model().Rows().size();
        someDoneOthersRunning |= done >= 2 && window.model().Pending() >= 1;
    }));
    EXPECT_GE(values.size(), 5u) << "the bar moved in steps";
    EXPECT_TRUE(someDoneOthersRunning) << "rows appear while others are fetched";
    // The check takes over a second; a window that waited for it would miss every tick of it.
    // A busy machine may hold the test a little now and then.
    EXPECT_LT(longestPause, 250) << "the window was deaf while files were fetched";
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(bar->text().startsWith("4 of 4 files, ")) << bar->text().toStdString();

    std::vector<std::string> rows;
    for (const auto& row : window.model().Rows())
        rows.push_back(row.file + ": " + row.status);
    EXPECT_EQ(rows, (std::vector<std::string>{"app_01.inf: ok", "10: ok", "15: ok", "20: ok"}));
    EXPECT_EQ(Find<QLabel>("lblDeploymentSummary")->text(), "All 4 files on the server are the ones in your folders.");
    EXPECT_FALSE(Find<QPushButton>("btnDeploymentCancel")->isVisible());
}

TEST_F(DeploymentWindowTest, CancelStopsTheCheckWithinATenthOfASecond)
{
    // A file of two MB in pieces of ten bytes, 50 ms apart: it would take hours.
    SlowDeployment slow(2000000, 10, {"50", "60"});
    Show();
    window.Start(slow.client.InfoFiles, slow.setup);
    ASSERT_TRUE(RunUntil([&] { return window.model().Rows().size() == 1; }, 10));
    // Let the long file run a while.
    RunUntil([] { return false; }, 0.3);
    const int before = Find<QProgressBar>("pbDeployment")->value();

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(Find<QPushButton>("btnDeploymentCancel"), Qt::LeftButton);
    EXPECT_FALSE(window.job().Running());
    EXPECT_TRUE(Find<QLabel>("lblDeploymentSummary")->text().startsWith("Cancelled: 1 of 3 files checked"))
        << Find<QLabel>("lblDeploymentSummary")->text().toStdString();
    EXPECT_TRUE(RunUntil([&] { return window.job().Idle(); }, 2));
    EXPECT_LT(clock.elapsed(), 100) << "the check's thread went on after Cancel";

    // Nothing of the cancelled check comes in afterwards, and the window goes on answering.
    RunUntil([] { return false; }, 0.3);
    EXPECT_EQ(window.model().Rows().size(), 1u);
    EXPECT_EQ(window.model().Pending(), 2u);
    EXPECT_EQ(Find<QProgressBar>("pbDeployment")->value(), before);
    EXPECT_LT(longestPause, 250);
    EXPECT_FALSE(Find<QPushButton>("btnDeploymentCancel")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("btnDeploymentClose")->hasFocus());
}

TEST_F(DeploymentWindowTest, EscapeCancelsARunningCheckAndClosingStopsIt)
{
    SlowDeployment slow(2000000, 10, {"50"});
    window.show();
    window.Start(slow.client.InfoFiles, slow.setup);
    ASSERT_TRUE(RunUntil([&] { return window.model().Rows().size() == 1; }, 10));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.job().Running());
    EXPECT_TRUE(window.isVisible()) << "the first Escape stops the check only";
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    // Closed while it runs: the check stops with the window.
    window.show();
    window.Start(slow.client.InfoFiles, slow.setup);
    ASSERT_TRUE(RunUntil([&] { return window.model().Rows().size() == 1; }, 10));
    window.close();
    EXPECT_FALSE(window.job().Running());
    EXPECT_TRUE(RunUntil([&] { return window.job().Idle(); }, 1));
}

}  // namespace
}  // namespace vellum::test
