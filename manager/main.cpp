// vellum-manager: the publisher's authoring tool.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "manager/ManagerVersion.h"
#include "manager/TForm1.h"
#include "manager/TestRun.h"
#include "platform/gui/QtPrompter.h"

namespace {

bool HasDisplay()
{
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && *qpa)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv)
{
    // Answered before any display is looked for.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vellum-manager %s\n", vellum::manager::ManagerVersion().c_str());
            return 0;
        }
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "vellum-manager: no display found; set DISPLAY, or run it offscreen with "
                             "QT_QPA_PLATFORM=offscreen.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vellum");
    vellum::platform::QtPrompter prompter;
    vellum::platform::SetPrompter(&prompter);
    vellum::manager::TestRun testRun;

    vellum::manager::TForm1 window;
    window.show();
    testRun.Drive(window);
    const int rc = app.exec();
    testRun.Finish(window);
    vellum::platform::SetPrompter(nullptr);
    return rc;
}
