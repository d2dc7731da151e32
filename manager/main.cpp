// vellum-manager: the publisher's authoring tool.
#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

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
    if (!HasDisplay()) {
        std::fprintf(stderr, "vellum-manager: no display found; set DISPLAY, or run it offscreen with "
                             "QT_QPA_PLATFORM=offscreen.\n");
        return 1;
    }
    QApplication app(argc, argv);
    vellum::platform::QtPrompter prompter;
    vellum::platform::SetPrompter(&prompter);

    QMainWindow window;
    window.setWindowTitle("Vellum Manager");
    window.setFixedSize(720, 540);
    window.show();
    return app.exec();
}
