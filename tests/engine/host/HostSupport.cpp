/*
 * Implements what both test hosts share. It reads the VLHOST_ variables, appends "key: value"
 * lines to the record file, answers the engine's questions from a queue, and drives one run.
 * Configure sets the engine up and records the start of the run. CheckThenQuit then arms a timer
 * before the event loop starts, and Finish runs after the loop returns.
 */
#include "HostSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

#include "model/Scramble.h"
#include "platform/Folders.h"

namespace vellum::testhost {
namespace {

// Any other value, including an unset or empty VLHOST_PROTOCOL, falls through to plain HTTP.
TvlProtocol ProtocolFrom(const std::string& name)
{
    if (name == "https")
        return TvlProtocol::pHTTPS;
    if (name == "ftp")
        return TvlProtocol::pFTP;
    if (name == "file")
        return TvlProtocol::pFILE;
    return TvlProtocol::pHTTP;
}

std::string EpochMilliseconds()
{
    using namespace std::chrono;
    return std::to_string(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Copies vl.log from the application folder into the record file's folder, replacing an earlier
// copy. Errors go into the ignored code, so a missing log does not stop the host.
void KeepLog(const std::string& name)
{
    std::error_code ignored;
    const auto folder = std::filesystem::path(Env("VLHOST_RECORD")).parent_path();
    std::filesystem::copy_file(platform::AppDir() + "vl.log", folder / name,
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

}  // namespace

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as an empty string, so callers test for empty rather than for
    // absence.
    return value ? value : "";
}

void Record(const std::string& key, const std::string& value)
{
    // The file is opened in append mode on each call, so the lines of the first and the relaunched
    // run build up in one file. If VLHOST_RECORD is empty, the stream fails to open and the line
    // is dropped.
    std::ofstream out(Env("VLHOST_RECORD"), std::ios::app);
    out << key << ": " << value << "\n";
}

HostPrompter::HostPrompter()
{
    // Splitting on commas keeps empty items: "Yes,,Ok" gives a middle answer that matches nothing
    // and falls to the default.
    std::stringstream list(Env("VLHOST_ANSWERS"));
    for (std::string item; std::getline(list, item, ',');)
        answers_.push_back(item);
}

platform::MsgResult HostPrompter::Message(platform::MsgKind, const std::string& title, const std::string& text,
                                          platform::MsgButtons buttons)
{
    // Line breaks become '|' so each question takes exactly one record line.
    std::string flat = text;
    for (char& c : flat)
        if (c == '\r' || c == '\n')
            c = '|';
    Record("ask", title + " / " + flat);
    // Answers are used up in order. Once the queue is empty, or for an answer such as "No" that no
    // branch matches, the result is Ok for an Ok-only box and No for any other.
    std::string answer = answers_.empty() ? "" : answers_.front();
    if (!answers_.empty())
        answers_.pop_front();
    if (answer == "Yes")
        return platform::MsgResult::Yes;
    if (answer == "Ok")
        return platform::MsgResult::Ok;
    if (answer == "Cancel")
        return platform::MsgResult::Cancel;
    return buttons == platform::MsgButtons::Ok ? platform::MsgResult::Ok : platform::MsgResult::No;
}

void Configure(TtqVellum& engine, bool relaunched)
{
    engine.SetSchedule(TvlSchedule::schNone);
    engine.SetURLProtocol(ProtocolFrom(Env("VLHOST_PROTOCOL")));
    engine.SetURLPath(Env("VLHOST_PATH"));
    if (!Env("VLHOST_PORT").empty())
        engine.SetPort(std::atoi(Env("VLHOST_PORT").c_str()));
    engine.SetUserName(Env("VLHOST_USER"));
    // The environment holds the password in plain form; the engine is given it scrambled.
    engine.SetPassword(ScrambleText(Env("VLHOST_PASSWORD")));
    engine.SetVersionNumber(Env("VLHOST_VERSION"));
    engine.SetVersionDate("2006-10-01 21:08:42");
    engine.SetLaunchParams("--relaunched");
    engine.SetShowMessages(static_cast<TvlShowMessages>(Bit(TvlShowMessage::mAskUpgrade) |
                                                        Bit(TvlShowMessage::mPromptCancel) |
                                                        Bit(TvlShowMessage::mNoFile)));
    engine.OnCompleted = [](UpdateView*) { Record("completed-read", "yes"); };
    if (Env("VLHOST_PRIORITY") == "low")
        engine.SetThreadPriority(TThreadPriority::tpLow);
    engine.SetPublicKeyFile(Env("VLHOST_PUBLIC_KEY"));

    Record("run", relaunched ? "2" : "1");
    Record(relaunched ? "relaunched-at" : "started-at", EpochMilliseconds());
    // Records the process's nice value, so a test can see the effect of VLHOST_PRIORITY.
    Record("nice", std::to_string(::getpriority(PRIO_PROCESS, 0)));
}

void CheckThenQuit(TtqVellum& engine, bool relaunched)
{
    // The job's first tick comes after 250 ms; act once it is done.
    QTimer::singleShot(600, [&engine, relaunched] {
        Record("version", engine.VersionNumber());
        if (!relaunched) {
            Record("check-at", EpochMilliseconds());
            engine.CheckForUpdate(false);
        }
        // Quit runs only after CheckForUpdate has returned, so app.exec() ends once the whole
        // check is over.
        QCoreApplication::quit();
    });
}

void Finish(const TtqVellum& engine, bool relaunched)
{
    Record("version-at-exit", engine.VersionNumber());
    KeepLog(relaunched ? "run2.log" : "run1.log");
    Record("exit", relaunched ? "2" : "1");
}

}  // namespace vellum::testhost
