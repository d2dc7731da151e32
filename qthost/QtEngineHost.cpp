/*
 * Hands a TtqVellum the Qt event loop through an EngineHost. Each QTimer timeout calls the job's
 * OnCheckTimer. ticksChanged keeps the timer's interval and its running state in step with each
 * TickSchedule it is given. The remaining hooks pass to QCoreApplication.
 */
#include "qthost/QtEngineHost.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

#include "engine/TtqVellum.h"
#include "engine/UpdateJob.h"

namespace vellum {

void UseQtEventLoop(TtqVellum& component)
{
    // The timer is shared with the ticksChanged hook, which keeps it alive as long as that hook
    // exists.
    auto timer = std::make_shared<QTimer>();
    TtqVellum* ticked = &component;
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [ticked] { ticked->Job().OnCheckTimer(); });
    EngineHost host;
    host.processEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    host.quit = [] { QCoreApplication::quit(); };
    host.applicationName = [] { return QCoreApplication::applicationName().toStdString(); };
    host.ticksChanged = [timer](const TickSchedule& ticks) {
        const int interval = static_cast<int>(ticks.interval.count());
        // The interval is set only when it differs from the current one.
        if (timer->interval() != interval)
            timer->setInterval(interval);
        if (ticks.running && !timer->isActive())
            timer->start();
        else if (!ticks.running && timer->isActive())
            timer->stop();
    };
    component.SetHost(std::move(host));
}

}  // namespace vellum
