#pragma once
// The one interface through which the system asks the user anything: message boxes, file and
// folder dialogs, and the login dialog of the transfer layer. The GUI answers with Qt dialogs
// (platform/gui), tests answer by script (ScriptedPrompter).
#include <memory>
#include <optional>
#include <string>

namespace vellum::platform {

// What a message box is, which chooses its icon:
//   Information   something done or found, nothing to decide;
//   Confirmation  a question (every box with more than one button asks one);
//   Warning       a refusal: what was asked is not done, and the text says what to correct;
//   Error         something failed (a file not read or written, a transfer that broke off);
//   Plain         shown as Information.
// Every box of a program carries that program's name as its title: "Vellum" in the manager and
// its dialogs, the message caption of the client's message table in the engine.
enum class MsgKind { Plain, Information, Warning, Error, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct Login {
    std::string user;
    std::string password;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // A message box, preceded by the sound of its kind. Answers with the button pressed;
    // closing the box counts as Cancel (or No when there is no Cancel button).
    virtual MsgResult Message(MsgKind kind, const std::string& title, const std::string& text,
                              MsgButtons buttons) = 0;
    // Open and save dialogs; filter in Qt's form ("Project files (*.dat)"). Empty when cancelled.
    virtual std::optional<std::string> OpenFile(const std::string& title, const std::string& startDir,
                                                const std::string& filter) = 0;
    virtual std::optional<std::string> SaveFile(const std::string& title, const std::string& startPath,
                                                const std::string& filter) = 0;
    virtual std::optional<std::string> ChooseFolder(const std::string& title,
                                                     const std::string& startDir) = 0;
    // The login dialog a server or proxy that asks for credentials brings up. Empty when cancelled.
    virtual std::optional<Login> AskLogin(const std::string& title, const std::string& resource) = 0;
};

// The prompter in use. Until one is installed, a prompter that answers every question
// with its default (Ok, No, cancel) and writes each message to stderr.
Prompter& CurrentPrompter();
// Installs a prompter (not owned); nullptr goes back to the default one.
void SetPrompter(Prompter* prompter);

}  // namespace vellum::platform
