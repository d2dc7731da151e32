// vellum-manager: the publisher's authoring tool.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "manager/ManagerVersion.h"
#include "manager/RunHooks.h"
#include "manager/SelfUpdate.h"
#include "manager/TForm1.h"
#include "platform/gui/QtPrompter.h"

namespace {

// The maker's public key, a setting of the build (VELLUM_MAKER_PUBLIC_KEY): the manager installs
// only updates of itself that it verifies. Without it the manager installs none.
constexpr const char* kMakerPublicKey = VELLUM_MAKER_PUBLIC_KEY;

// Only the first character is read, so any non-empty build setting counts as a key; the result
// chooses the help note's text.
bool HasMakerKey() { return *kMakerPublicKey != '\0'; }

void PrintHelp()
{
    std::printf("usage: vellum-manager [--help | --version]\n"
                "\n"
                "Vellum Manager describes a product and how its installed copies find, download and install\n"
                "newer versions. Without an option it opens its window, which needs a display (DISPLAY or\n"
                "WAYLAND_DISPLAY; QT_QPA_PLATFORM=offscreen runs it without one).\n"
                "\n"
                "Options:\n"
                "  --help     print this text and exit\n"
                "  --version  print the manager's version and exit\n"
                "\n"
                "%s",
                vellum::manager::HelpNote(HasMakerKey()).c_str());
}

bool HasDisplay()
{
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    // A non-empty QT_QPA_PLATFORM, e.g. "offscreen", counts as a display even with neither DISPLAY
    // nor WAYLAND_DISPLAY set; empty variables count as unset.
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
        // The first matching option wins, e.g. "--help --version" prints the help only; any other
        // argument is left to QApplication.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vellum-manager %s\n", vellum::manager::ManagerVersion().c_str());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintHelp();
            return 0;
        }
    }
    // This is checked before QApplication is built, so a missing display gives this message and
    // exit code 1.
    if (!HasDisplay()) {
        std::fprintf(stderr, "vellum-manager: no display found; set DISPLAY, or run it offscreen with "
                             "QT_QPA_PLATFORM=offscreen.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vellum");
    // This is the fallback used when the hooks give no prompter; it is declared before the window,
    // so it is destroyed after it.
    vellum::platform::QtPrompter qtPrompter;
    const auto hooks = vellum::manager::MakeRunHooks();
    vellum::platform::Prompter* prompter = hooks->Prompter();

    vellum::manager::TForm1 window(prompter ? *prompter : qtPrompter);
    window.SetMakerPublicKey(kMakerPublicKey);
    window.show();
    // Shown comes after show() and before the event loop starts; Finished comes after exec()
    // returns, while the window still exists.
    hooks->Shown(window);
    // A call to QCoreApplication::quit, as in a test run, makes exec() return 0.
    const int rc = app.exec();
    hooks->Finished(window);
    return rc;
}
