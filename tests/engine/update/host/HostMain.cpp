// A small host application built on TtqVellum, for the end-to-end tests of the update engine.
//
// It is configured through the environment (inherited by the run the updater starts again):
//   VLHOST_RECORD    file this host appends what it saw to, one "key: value" line each
//   VLHOST_PROTOCOL  http, https, ftp or file;  VLHOST_PATH  the URLPath;  VLHOST_PORT  the port
//   VLHOST_USER, VLHOST_PASSWORD   login for the server information file (password in plain form)
//   VLHOST_VERSION   the version this build calls its own
//   VLHOST_ANSWERS   answers to the questions asked, in order: Yes, No, Ok, Cancel
//   VLHOST_CANCEL    "1": press Cancel as soon as the wizard shows a transfer's progress
//   VLHOST_SNAPSHOT  a PNG file: the wizard is grabbed into it once a transfer is under way
//   VLHOST_PRIORITY  "low": the check runs with the thread priority tpLow
// A first run checks for an update at once; the run started again by the updater (its parameter
// is "--relaunched") only does the start-up housekeeping. Both record what they saw, keep a copy
// of the engine log (run1.log, run2.log beside the record file) and quit.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

#include "engine/TtqVellum.h"
#include "engine/Wizard.h"
#include "model/Scramble.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

namespace {

using namespace vellum;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Record(const std::string& key, const std::string& value)
{
    std::ofstream out(Env("VLHOST_RECORD"), std::ios::app);
    out << key << ": " << value << "\n";
}

// Answers questions from VLHOST_ANSWERS and records each one.
class HostPrompter : public platform::Prompter {
public:
    HostPrompter()
    {
        std::stringstream list(Env("VLHOST_ANSWERS"));
        for (std::string item; std::getline(list, item, ',');)
            answers_.push_back(item);
    }
    platform::MsgResult Message(platform::MsgKind, const std::string& title, const std::string& text,
                                platform::MsgButtons buttons) override
    {
        std::string flat = text;
        for (char& c : flat)
            if (c == '\r' || c == '\n')
                c = '|';
        Record("ask", title + " / " + flat);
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
    std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
    std::optional<platform::Login> AskLogin(const std::string&, const std::string&) override { return {}; }

private:
    std::deque<std::string> answers_;
};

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

void KeepLog(const std::string& name)
{
    std::error_code ignored;
    const auto folder = std::filesystem::path(Env("VLHOST_RECORD")).parent_path();
    std::filesystem::copy_file(platform::AppDir() + "vl.log", folder / name,
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool relaunched = argc > 1 && std::string(argv[1]) == "--relaunched";
    HostPrompter prompter;
    platform::SetPrompter(&prompter);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vellum Test Host - Document1"));
    window.show();

    TtqVellum engine(&window);
    engine.SetSchedule(TvlSchedule::schNone);
    engine.SetURLProtocol(ProtocolFrom(Env("VLHOST_PROTOCOL")));
    engine.SetURLPath(Env("VLHOST_PATH"));
    if (!Env("VLHOST_PORT").empty())
        engine.SetPort(std::atoi(Env("VLHOST_PORT").c_str()));
    engine.SetUserName(Env("VLHOST_USER"));
    engine.SetPassword(ScrambleText(Env("VLHOST_PASSWORD")));
    engine.SetVersionNumber(Env("VLHOST_VERSION"));
    engine.SetVersionDate("2006-10-01 21:08:42");
    engine.SetLaunchParams("--relaunched");
    engine.SetShowMessages(static_cast<TvlShowMessages>(Bit(TvlShowMessage::mAskUpgrade) |
                                                        Bit(TvlShowMessage::mPromptCancel) |
                                                        Bit(TvlShowMessage::mNoFile)));
    engine.OnCompleted = [](TfmWizard*) { Record("completed-read", "yes"); };
    if (Env("VLHOST_PRIORITY") == "low")
        engine.SetThreadPriority(TThreadPriority::tpLow);

    Record("run", relaunched ? "2" : "1");
    Record(relaunched ? "relaunched-at" : "started-at", EpochMilliseconds());
    Record("nice", std::to_string(::getpriority(PRIO_PROCESS, 0)));
    if (!Env("VLHOST_SNAPSHOT").empty()) {
        auto* snapper = new QTimer(&app);
        QObject::connect(snapper, &QTimer::timeout, [&engine, snapper] {
            TfmWizard* wizard = engine.Wizard();
            if (wizard->isVisible() && wizard->ProgressCurrentFile->value() > wizard->ProgressCurrentFile->maximum() / 3) {
                wizard->grab().save(QString::fromStdString(Env("VLHOST_SNAPSHOT")));
                snapper->stop();
            }
        });
        snapper->start(20);
    }
    if (Env("VLHOST_CANCEL") == "1") {
        auto* presser = new QTimer(&app);
        QObject::connect(presser, &QTimer::timeout, [&engine] {
            TfmWizard* wizard = engine.Wizard();
            if (wizard->isVisible() && wizard->ProgressCurrentFile != nullptr &&
                wizard->lblDownloadFile->text().startsWith(QStringLiteral("Downloading")))
                wizard->CancelBtn->click();
        });
        presser->start(5);
    }

    // The wizard's first tick comes after 250 ms; act once it is done.
    QTimer::singleShot(600, [&] {
        Record("version", engine.VersionNumber());
        if (!relaunched) {
            Record("check-at", EpochMilliseconds());
            engine.CheckForUpdate(false);
        }
        QCoreApplication::quit();
    });
    const int rc = app.exec();
    Record("version-at-exit", engine.VersionNumber());
    KeepLog(relaunched ? "run2.log" : "run1.log");
    Record("exit", relaunched ? "2" : "1");
    platform::SetPrompter(nullptr);
    return rc;
}
