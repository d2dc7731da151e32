// The Qt event loop lent to the component: its QTimer follows the job's ticks, so that a program
// that only runs its loop gets the start-up housekeeping and its scheduled check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "EngineFixture.h"
#include "qthost/QtEngineHost.h"

namespace vellum::test {
namespace {

TEST(QtEngineHostTest, TheLoopRunsTheTicksOfTheSchedule)
{
    App();
    TempFolder folder;
    TtqVellum engine;
    // Checks look into an empty folder: they start, log and end at once.
    engine.SetURLProtocol(TvlProtocol::pFILE);
    engine.SetURLPath(folder.path().string());
    engine.SetSchedule(TvlSchedule::schStart);
    engine.SetAutoCheckDelay(1000);
    int completed = 0;
    int checks = 0;
    engine.OnCheckCompleted = [&](UpdateView*) { ++completed; };  // the start-up housekeeping
    engine.OnCheck = [&](UpdateView*) { ++checks; };
    UseQtEventLoop(engine);
    EXPECT_EQ(engine.HostTitle(), QCoreApplication::applicationName().toStdString());

    QElapsedTimer clock;
    clock.start();
    while (checks == 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(checks, 1);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), (250 + 1000) * 95 / 100) << "the first tick, then the delay";
    EXPECT_FALSE(engine.Job().Ticks().running) << "schStart checks once";

    while (clock.elapsed() < 2800)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(checks, 1);
}

}  // namespace
}  // namespace vellum::test
