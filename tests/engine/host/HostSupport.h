#pragma once
// What the two test hosts share: their configuration through the environment, the record of what
// they saw, the prompter that answers from VLHOST_ANSWERS, and the run itself.
//
//   VLHOST_RECORD    file the host appends what it saw to, one "key: value" line each
//   VLHOST_PROTOCOL  http, https, ftp or file;  VLHOST_PATH  the URLPath;  VLHOST_PORT  the port
//   VLHOST_USER, VLHOST_PASSWORD   login for the server information file (password in plain form)
//   VLHOST_VERSION   the version this build calls its own
//   VLHOST_ANSWERS   answers to the questions asked, in order: Yes, No, Ok, Cancel
//   VLHOST_PRIORITY  "low": the check runs with the thread priority tpLow
//   VLHOST_PUBLIC_KEY  a public key file: the updates must be signed with its key
// A first run checks for an update at once; the run started again by the updater (its parameter
// is "--relaunched") only does the start-up housekeeping. Both record what they saw, keep a copy
// of the engine log (run1.log, run2.log beside the record file) and quit.
#include <deque>
#include <optional>
#include <string>

#include "engine/TtqVellum.h"
#include "platform/Prompter.h"

namespace vellum::testhost {

std::string Env(const char* name);
void Record(const std::string& key, const std::string& value);

// Answers questions from VLHOST_ANSWERS and records each one.
class HostPrompter : public platform::Prompter {
public:
    HostPrompter();
    platform::MsgResult Message(platform::MsgKind, const std::string& title, const std::string& text,
                                platform::MsgButtons buttons) override;
    std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
    std::optional<platform::Login> AskLogin(const std::string&, const std::string&) override { return {}; }

private:
    std::deque<std::string> answers_;
};

// Sets the component up from the environment and records the start of this run.
void Configure(TtqVellum& engine, bool relaunched);
// Once the job's first tick is done: records the version, checks (first run only) and quits.
void CheckThenQuit(TtqVellum& engine, bool relaunched);
// After the event loop: records the version at exit and keeps the engine log.
void Finish(const TtqVellum& engine, bool relaunched);

}  // namespace vellum::testhost
