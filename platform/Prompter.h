#pragma once
// The one interface through which the system asks the user anything: message boxes, file and
// folder dialogs, and the login dialog of the transfer layer. Nothing is process-wide: each part
// that asks is handed the prompter it asks through by its owner. The GUI answers with Qt dialogs
// (platform/gui), a program with no one to ask with ConsolePrompter, tests by script.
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

// The answer of a box no one answers: Ok to an OK box, No to Yes/No, Cancel otherwise.
MsgResult DefaultAnswer(MsgButtons buttons);

// The prompter of a program with no one to ask (no display, a hidden run, a component no
// prompter was handed): every question gets its default answer, and each message is written to
// stderr with the answer taken.
class ConsolePrompter : public Prompter {
public:
    MsgResult Message(MsgKind kind, const std::string& title, const std::string& text, MsgButtons buttons) override;
    std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<Login> AskLogin(const std::string&, const std::string&) override { return std::nullopt; }
};

}  // namespace vellum::platform
