#pragma once
// What a build of the manager program adds around the window's run. main() makes the hooks
// after the application exists, and before the window. The shipped program links
// RunHooks.cpp, whose hooks do nothing; a build made for tests links its own source instead.
#include <memory>

#include "platform/Prompter.h"

namespace vellum::manager {

class TForm1;

class RunHooks {
public:
    virtual ~RunHooks() = default;
    // The prompter the window is given; nullptr: the Qt one of main().
    virtual platform::Prompter* Prompter() { return nullptr; }
    // The window is shown; the event loop starts next.
    virtual void Shown(TForm1&) {}
    // The event loop has ended; the window still exists.
    virtual void Finished(const TForm1&) {}
};

// The hooks of this build.
std::unique_ptr<RunHooks> MakeRunHooks();

}  // namespace vellum::manager
