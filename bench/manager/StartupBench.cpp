// Start-up of the manager to its first painted window (offscreen) against a bare Qt Widgets
// window doing nothing, each in a fresh process, and the resident memory of both at that moment.
//
//   manager_startup_bench [runs]      prints the medians, their ratio and the resident memory
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/Median.h"
#include "manager/TForm1.h"
#include "platform/gui/QtPrompter.h"

namespace {

// A line of /proc/self/status ("VmRSS"), in KiB.
long StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// Ends the process once `window` has been painted for the first time, reporting its memory.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] {
                std::printf("%ld\n", StatusKiB("VmRSS"));
                std::fflush(stdout);
                std::_Exit(0);
            });
        return false;
    }
};

int Child(int argc, char** argv, bool manager)
{
    QApplication app(argc, argv);
    FirstPaint watch;
    if (manager) {
        QApplication::setApplicationName("Vellum");
        static vellum::platform::QtPrompter prompter;
        vellum::platform::SetPrompter(&prompter);
        auto* window = new vellum::manager::TForm1;
        window->installEventFilter(&watch);
        window->show();
    } else {
        auto* window = new QWidget;
        window->resize(656, 470);
        window->installEventFilter(&watch);
        window->show();
    }
    return app.exec();
}

struct Sample {
    double ms;
    long rssKiB;
};

Sample RunChild(const char* mode)
{
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start("/proc/self/exe", {"--child", mode});
    child.waitForFinished(30000);
    const double ms = clock.nsecsElapsed() / 1e6;
    long rss = -1;
    std::sscanf(child.readAllStandardOutput().constData(), "%ld", &rss);
    return {ms, rss};
}

using vellum::bench::Median;

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child")
        return Child(argc, argv, std::string(argv[2]) == "manager");

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    QCoreApplication app(argc, argv);
    RunChild("bare");  // warm the file cache
    RunChild("manager");

    std::vector<double> bare, manager;
    Sample lastBare{}, lastManager{};
    for (int i = 0; i < runs; ++i) {
        lastBare = RunChild("bare");
        lastManager = RunChild("manager");
        bare.push_back(lastBare.ms);
        manager.push_back(lastManager.ms);
    }
    const double b = Median(bare), m = Median(manager);
    std::printf("start-up to first painted window, median of %d runs (offscreen)\n", runs);
    std::printf("  bare Qt window : %7.1f ms   resident %6ld KiB\n", b, lastBare.rssKiB);
    std::printf("  vellum-manager : %7.1f ms   resident %6ld KiB\n", m, lastManager.rssKiB);
    std::printf("  ratio          : %7.2f\n", m / b);
    return 0;
}
