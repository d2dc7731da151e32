// vellum-updater: replaces a program's files after it has exited, then starts it again.
// Usage: vellum-updater "<program>" "<installation information file>" <setup 1|0> <relaunch 1|0>
//        <wait 1|0> +<relaunch parameters> +<setup parameters>
#include <memory>
#include <optional>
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

using namespace vellum;

// Message boxes need a display; without one, messages go to stderr.
bool HasDisplay()
{
    using platform::GetEnv;
    std::string qpa = GetEnv("QT_QPA_PLATFORM");
    if (qpa == "offscreen" || qpa == "minimal")
        return false;
    return !GetEnv("DISPLAY").empty() || !GetEnv("WAYLAND_DISPLAY").empty();
}

#ifdef VELLUM_UPDATER_QT
// Qt is started only when there is something to show: a run that goes well never depends on
// the display being reachable.
class LazyQtPrompter : public platform::Prompter {
public:
    LazyQtPrompter(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    platform::MsgResult Message(platform::MsgKind kind, const std::string& title, const std::string& text,
                                platform::MsgButtons buttons) override
    {
        if (!app_)
            app_ = std::make_unique<QApplication>(argc_, argv_);
        return qt_.Message(kind, title, text, buttons);
    }
    std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<platform::Login> AskLogin(const std::string&, const std::string&) override { return std::nullopt; }

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
    platform::QtPrompter qt_;
};
#endif

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<platform::Prompter> prompter;
#ifdef VELLUM_UPDATER_QT
    if (HasDisplay())
        prompter = std::make_unique<LazyQtPrompter>(argc, argv);
#else
    (void)HasDisplay;
#endif
    if (!prompter)
        prompter = std::make_unique<platform::ConsolePrompter>();
    int code = 0;
    if (argc <= 1) {
        prompter->Message(platform::MsgKind::Information, updater::kAboutTitle, updater::AboutText(),
                          platform::MsgButtons::Ok);
    } else {
        std::vector<std::string> args(argv + 1, argv + argc);
        code = updater::Run(updater::ReadArguments(args), *prompter);
    }
    return code;
}
