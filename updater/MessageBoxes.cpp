// The library of the updater's message boxes (see MessageBoxes.h): Qt's, through the prompter of
// the programs with widgets. The application object is made with the first box and lives until
// the updater ends.
#include "updater/MessageBoxes.h"

#include <QApplication>

#include "platform/gui/QtPrompter.h"

extern "C" __attribute__((visibility("default"))) int vellum_updater_message(int kind, const char* title,
                                                                             const char* text, int buttons)
{
    static int argc = 1;
    static char name[] = "vellum-updater";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);  // NOLINT: kept for every later box
    vellum::platform::QtPrompter prompter;
    return static_cast<int>(prompter.Message(static_cast<vellum::platform::MsgKind>(kind), title, text,
                                             static_cast<vellum::platform::MsgButtons>(buttons)));
}
