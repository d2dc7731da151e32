#pragma once
// The one QApplication of a GUI test program, created on first use (offscreen: the test main
// sets QT_QPA_PLATFORM).
#include <QApplication>

namespace vellum::test {

inline QApplication& GuiApp()
{
    static int argc = 1;
    static char name[] = "vellum-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A base to list first in a fixture whose members are widgets.
struct WithGuiApp {
    WithGuiApp() { GuiApp(); }
};

}  // namespace vellum::test
