/*
 * Sets up a scripted run of the manager, but only when the environment variable
 * VELLUM_MANAGER_TEST_RECORD names a file. The constructor installs a prompter that records each
 * question in that file. It answers every question without a person and declines every file,
 * folder and login request. Drive then schedules a single timer on the window that records the
 * version, shows page 9, clicks Button1 and ends the event loop. Finish records the version once
 * more. Active, and with it every other step, is true only when the constructor created the
 * prompter.
 */
#include "manager/TestRun.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <fstream>

#include "engine/TtqVellum.h"
#include "manager/TForm1.h"
#include "platform/Prompter.h"

namespace vellum::manager {
namespace {

using platform::MsgButtons;
using platform::MsgResult;

std::string RecordFile()
{
    const char* path = std::getenv("VELLUM_MANAGER_TEST_RECORD");
    // An unset variable gives an empty name, which the constructor reads as "no test run".
    return path ? path : "";
}

void Record(const std::string& key, const std::string& value)
{
    // The file is opened in append mode for each line, so lines from earlier calls are kept in
    // order.
    std::ofstream(RecordFile(), std::ios::app) << key << ": " << value << "\n";
}

class AgreeingPrompter : public platform::Prompter {
public:
    MsgResult Message(platform::MsgKind, const std::string& title, const std::string& text,
                      MsgButtons buttons) override
    {
        // Line breaks become '|' so that each question stays on one record line, e.g. "A\r\nB" is
        // written as "A||B".
        std::string flat = text;
        for (char& c : flat)
            if (c == '\r' || c == '\n')
                c = '|';
        Record("ask", title + " / " + flat);
        // YesNo and YesNoCancel questions get Yes; every other button set, such as a plain OK
        // message, gets Ok.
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

}  // namespace

TestRun::TestRun()
{
    if (RecordFile().empty())
        return;
    prompter_ = std::make_unique<AgreeingPrompter>();
    // The prompter gets a raw pointer while prompter_ keeps ownership; the destructor body clears
    // it before the member is destroyed.
    platform::SetPrompter(prompter_.get());
}

TestRun::~TestRun()
{
    if (prompter_)
        platform::SetPrompter(nullptr);
}

void TestRun::Drive(TForm1& window)
{
    if (!Active())
        return;
    // The component's start-up tick comes after 250 ms.
    QTimer::singleShot(1000, &window, [&window] {
        Record("start", window.tqVellum().VersionNumber());
        window.ShowPage(9);
        window.findChild<QPushButton*>("Button1")->click();
        // The button's handlers run inside click(), so the event loop is asked to stop only after
        // they return.
        QCoreApplication::quit();
    });
}

void TestRun::Finish(const TForm1& window)
{
    if (Active())
        Record("exit", window.tqVellum().VersionNumber());
}

}  // namespace vellum::manager
