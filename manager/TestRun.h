#pragma once
// A run of the manager driven by a test, for the end-to-end test of the manager's own updates
// (a test cannot reach into the dialogs of another process). With VELLUM_MANAGER_TEST_RECORD
// naming a file: every question is answered Yes or OK and recorded in that file, "Check Now" is
// pressed once the update component's start-up tick is done, and the manager quits when the
// check returns (or earlier, when the check hands over to the updater). Record lines:
//   start: <version>      the version the manager calls its own after the start-up tick
//   ask: <title> / <text> each question, line breaks as "|"
//   exit: <version>       at the end of the run
#include <memory>

namespace vellum::platform {
class Prompter;
}

namespace vellum::manager {

class TForm1;

class TestRun {
public:
    // Nothing happens unless VELLUM_MANAGER_TEST_RECORD is set.
    TestRun();
    ~TestRun();
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    bool Active() const { return prompter_ != nullptr; }
    // Schedules the press of "Check Now" in `window`.
    void Drive(TForm1& window);
    // Records the version at the end of the run.
    void Finish(const TForm1& window);

private:
    std::unique_ptr<platform::Prompter> prompter_;
};

}  // namespace vellum::manager
