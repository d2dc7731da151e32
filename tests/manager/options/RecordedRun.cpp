// The run hooks of the manager's test builds (vellum-manager-test, vellum-manager-signed), for the
// end-to-end test of the manager's own updates: a test cannot reach into the dialogs of another
// process. With VELLUM_MANAGER_TEST_RECORD naming a file, every question is answered Yes or OK and
// recorded in that file, "Check Now" is pressed once the update component's start-up tick is
// done, and the manager quits when the check returns (or earlier, when the check hands over to
// the updater). Without it the build runs as the shipped one. Record lines:
//   start: <version>      the version the manager calls its own after the start-up tick
//   ask: <title> / <text> each question, line breaks as "|"
//   exit: <version>       at the end of the run
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <fstream>

#include "engine/TtqVellum.h"
#include "manager/RunHooks.h"
#include "manager/TForm1.h"
#include "platform/Prompter.h"

namespace vellum::manager {
namespace {

using platform::MsgButtons;
using platform::MsgResult;

std::string RecordFile()
{
    const char* path = std::getenv("VELLUM_MANAGER_TEST_RECORD");
    return path ? path : "";
}

void Record(const std::string& key, const std::string& value)
{
    std::ofstream(RecordFile(), std::ios::app) << key << ": " << value << "\n";
}

class AgreeingPrompter : public platform::Prompter {
public:
    MsgResult Message(platform::MsgKind, const std::string& title, const std::string& text,
                      MsgButtons buttons) override
    {
        std::string flat = text;
        for (char& c : flat)
            if (c == '\r' || c == '\n')
                c = '|';
        Record("ask", title + " / " + flat);
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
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
};

class RecordedRun : public RunHooks {
public:
    platform::Prompter* Prompter() override { return &prompter_; }

    void Shown(TForm1& window) override
    {
        // The component's start-up tick comes after 250 ms.
        QTimer::singleShot(1000, &window, [&window] {
            Record("start", window.tqVellum().VersionNumber());
            window.ShowPage(9);
            window.findChild<QPushButton*>("Button1")->click();
            QCoreApplication::quit();
        });
    }
    void Finished(const TForm1& window) override { Record("exit", window.tqVellum().VersionNumber()); }

private:
    AgreeingPrompter prompter_;
};

}  // namespace

std::unique_ptr<RunHooks> MakeRunHooks()
{
    if (RecordFile().empty())
        return std::make_unique<RunHooks>();
    return std::make_unique<RecordedRun>();
}

}  // namespace vellum::manager
