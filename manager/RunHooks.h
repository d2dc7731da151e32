#pragma once
// What a build of the manager program adds around the window's run. main() makes the hooks
// after the application and its prompter exist, and before the window. The shipped program links
// RunHooks.cpp, whose hooks do nothing; a build made for tests links its own source instead.
#include <memory>

namespace vellum::manager {

class TForm1;

class RunHooks {
public:
    virtual ~RunHooks() = default;
    // The window is shown; the event loop starts next.
    virtual void Shown(TForm1&) {}
    // The event loop has ended; the window still exists.
    virtual void Finished(const TForm1&) {}
};

// The hooks of this build.
std::unique_ptr<RunHooks> MakeRunHooks();

}  // namespace vellum::manager
