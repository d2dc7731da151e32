// A host without widgets: TtqVellum in hidden mode in a program that links only the engine and its
// Qt event loop and runs under QCoreApplication, for the end-to-end test of a self-update with no display.
// Configured through the environment like the other host (see HostSupport.h); it also records
// whether a widget library is loaded into it ("widget-libraries: none").
#include <QCoreApplication>

#include <fstream>

#include "HostSupport.h"
#include "engine/UpdateJob.h"
#include "qthost/QtEngineHost.h"

using namespace vellum;
using namespace vellum::testhost;

namespace {

// The Qt libraries of widgets and windows mapped into this process, by name.
std::string WidgetLibraries()
{
    std::ifstream maps("/proc/self/maps");
    std::string found;
    for (std::string line; std::getline(maps, line);) {
        for (const char* name : {"libQt6Widgets", "libQt6Gui"}) {
            if (line.find(name) != std::string::npos && found.find(name) == std::string::npos)
                found += (found.empty() ? "" : " ") + std::string(name);
        }
    }
    return found.empty() ? "none" : found;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Vellum Hidden Host"));
    const bool relaunched = argc > 1 && std::string(argv[1]) == "--relaunched";
    HostPrompter prompter;

    TtqVellum engine;
    engine.SetPrompter(prompter);
    UseQtEventLoop(engine);
    Configure(engine, relaunched);
    engine.SetRunMode(TvlRunMode::rmHide);
    Record("widget-libraries", WidgetLibraries());

    CheckThenQuit(engine, relaunched);
    const int rc = app.exec();
    Record("view-made", engine.Job().ExistingView() ? "yes" : "no");
    Finish(engine, relaunched);
    return rc;
}
