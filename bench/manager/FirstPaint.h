#pragma once
// Ends the process once `window` has been painted for the first time: the event loop finishes the
// paint that is under way (children included), then the process prints how many widgets exist and
// exits with 0. Both programs the start-up bench runs end this way, so that what it measures from
// outside (time, peak resident memory) ends at the same moment in both.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace vellum::bench {

inline void ExitAtFirstPaint(QWidget& window)
{
    class Watch : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !seen_) {
                seen_ = true;
                QTimer::singleShot(0, [] {
                    std::printf("%lld\n", static_cast<long long>(QApplication::allWidgets().size()));
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            }
            return false;
        }

    private:
        bool seen_ = false;
    };
    window.installEventFilter(new Watch(&window));
}

}  // namespace vellum::bench
