// Start-up of the manager to its first painted window against a bare Qt Widgets window that shows
// one label (so that both pay for loading a font), each in a fresh process, measured from outside
// in pairs (manager, bare, manager, bare...), and the resident memory of both at that moment.
//
//   manager_startup_bench [pairs]   prints the per-pair ratios' median, min and max, for time and memory
//
// Offscreen unless QT_QPA_PLATFORM says otherwise (e.g. QT_QPA_PLATFORM=xcb DISPLAY=:1).
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

// Ends the process once the window has been painted for the first time, reporting its memory
// and how many widgets exist then.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] {
                std::printf("%ld %lld\n", StatusKiB("VmRSS"), static_cast<long long>(QApplication::allWidgets().size()));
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
        auto* window = new vellum::manager::TForm1(prompter);
        window->installEventFilter(&watch);
        window->show();
    } else {
        auto* window = new QWidget;
        window->resize(656, 470);
        auto* column = new QVBoxLayout(window);
        column->addWidget(new QLabel("Start a new project, or open an existing project."));
        window->installEventFilter(&watch);
        window->show();
    }
    return app.exec();
}

struct Sample {
    double ms = 0;
    long rssKiB = -1;
    long long widgets = -1;
};

Sample RunChild(const char* mode)
{
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start("/proc/self/exe", {"--child", mode});
    child.waitForFinished(30000);
    Sample s;
    s.ms = clock.nsecsElapsed() / 1e6;
    std::sscanf(child.readAllStandardOutput().constData(), "%ld %lld", &s.rssKiB, &s.widgets);
    return s;
}

using vellum::bench::Median;

void Report(const char* what, const std::vector<double>& ratios)
{
    std::printf("  %-22s median %5.2f   min %5.2f   max %5.2f\n", what, Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child")
        return Child(argc, argv, std::string(argv[2]) == "manager");

    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int pairs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    QCoreApplication app(argc, argv);
    RunChild("manager");  // warm the file cache
    RunChild("bare");

    std::vector<double> timeRatios, memoryRatios, managerMs, bareMs;
    Sample manager, bare;
    for (int i = 0; i < pairs; ++i) {
        manager = RunChild("manager");
        bare = RunChild("bare");
        managerMs.push_back(manager.ms);
        bareMs.push_back(bare.ms);
        timeRatios.push_back(manager.ms / bare.ms);
        memoryRatios.push_back(static_cast<double>(manager.rssKiB) / bare.rssKiB);
    }
    std::printf("start-up to first painted window, %d pairs (%s)\n", pairs, std::getenv("QT_QPA_PLATFORM"));
    std::printf("  vellum-manager         median %7.1f ms   resident %6ld KiB   %lld widgets\n", Median(managerMs),
                manager.rssKiB, manager.widgets);
    std::printf("  window with one label  median %7.1f ms   resident %6ld KiB   %lld widgets\n", Median(bareMs),
                bare.rssKiB, bare.widgets);
    std::printf("ratio manager / window with one label, per pair:\n");
    Report("time", timeRatios);
    Report("resident memory", memoryRatios);
    return 0;
}
