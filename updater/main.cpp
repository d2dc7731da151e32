// vellum-updater: replaces a program's files after it has exited, then starts it again.
// Usage: vellum-updater "<program>" "<installation information file>" <setup 1|0> <relaunch 1|0>
//        <wait 1|0> +<relaunch parameters> +<setup parameters>
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CarriedLibrary.h"
#include "platform/Environment.h"
#include "platform/Payloads.h"
#include "platform/Prompter.h"
#include "updater/MessageBoxes.h"
#include "updater/Updater.h"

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

#ifdef VELLUM_UPDATER_BOXES
// The message boxes of the library the updater carries (MessageBoxes.h), loaded with the first
// box: a run that goes well never loads Qt, nor depends on the display being reachable. When
// the library cannot be loaded (Qt missing, say), messages go to stderr as without a display.
class CarriedBoxesPrompter : public platform::ConsolePrompter {
public:
    platform::MsgResult Message(platform::MsgKind kind, const std::string& title, const std::string& text,
                                platform::MsgButtons buttons) override
    {
        if (!loaded_) {
            loaded_ = true;
            std::string error;
            void* library = platform::LoadCarriedLibrary(
                platform::FindPayload(updater::kMessageBoxesPayload, updater::kMessageBoxesType), "vl-boxes",
                RTLD_LOCAL, "the updater's message boxes", &error);
            if (library)
                entry_ = reinterpret_cast<updater::MessageBoxesEntry>(::dlsym(library, updater::kMessageBoxesEntry));
            if (!entry_)
                std::fprintf(stderr, "%s\n", library ? "the updater's message boxes have no entry point" : error.c_str());
        }
        if (!entry_)
            return ConsolePrompter::Message(kind, title, text, buttons);
        return static_cast<platform::MsgResult>(
            entry_(static_cast<int>(kind), title.c_str(), text.c_str(), static_cast<int>(buttons)));
    }

private:
    bool loaded_ = false;
    updater::MessageBoxesEntry entry_ = nullptr;
};
#endif

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<platform::Prompter> prompter;
#ifdef VELLUM_UPDATER_BOXES
    if (HasDisplay())
        prompter = std::make_unique<CarriedBoxesPrompter>();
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
