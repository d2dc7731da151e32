// vellum-updater: replaces a program's files after it has exited, then starts it again.
// Usage: vellum-updater "<program>" "<installation information file>" <setup 1|0> <relaunch 1|0>
//        <wait 1|0> +<relaunch parameters> +<setup parameters>
#include <memory>
#include <string>
#include <vector>

#include "platform/Environment.h"
#include "platform/Prompter.h"
#include "updater/Updater.h"

#ifdef VELLUM_UPDATER_QT
#include <QApplication>

#include "platform/gui/QtPrompter.h"
#endif

namespace {

// Message boxes need a display; without one, messages go to stderr.
bool HasDisplay()
{
    using vellum::platform::GetEnv;
    std::string qpa = GetEnv("QT_QPA_PLATFORM");
    if (qpa == "offscreen" || qpa == "minimal")
        return false;
    return !GetEnv("DISPLAY").empty() || !GetEnv("WAYLAND_DISPLAY").empty();
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace vellum;
#ifdef VELLUM_UPDATER_QT
    std::unique_ptr<QApplication> app;
    std::unique_ptr<platform::QtPrompter> prompter;
    if (HasDisplay()) {
        app = std::make_unique<QApplication>(argc, argv);
        prompter = std::make_unique<platform::QtPrompter>();
        platform::SetPrompter(prompter.get());
    }
#else
    (void)HasDisplay;
#endif
    if (argc <= 1) {
        platform::CurrentPrompter().Message(platform::MsgKind::Information, updater::kAboutTitle,
                                            updater::AboutText(), platform::MsgButtons::Ok);
        return 0;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = updater::Run(updater::ReadArguments(args));
    platform::SetPrompter(nullptr);
    return code;
}
