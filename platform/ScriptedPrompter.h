#pragma once
// A prompter that answers from a script and records every question: the tests' user.
#include <deque>
#include <string>
#include <vector>

#include "platform/Prompter.h"

namespace vellum::platform {

class ScriptedPrompter : public Prompter {
public:
    struct Asked {
        std::string what;  // "message", "open", "save", "folder", "login"
        MsgKind kind = MsgKind::Plain;
        MsgButtons buttons = MsgButtons::Ok;
        std::string title;
        std::string text;  // message text, start folder or resource
    };

    // Installs itself as the current prompter for its lifetime.
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Answers are taken in order; when none is left, the default answer of CurrentPrompter's
    // fallback is given (Ok / No / cancelled).
    std::deque<MsgResult> messageAnswers;
    std::deque<std::optional<std::string>> pathAnswers;
    std::deque<std::optional<Login>> loginAnswers;

    std::vector<Asked> asked;

    MsgResult Message(MsgKind kind, const std::string& title, const std::string& text,
                      MsgButtons buttons) override;
    std::optional<std::string> OpenFile(const std::string& title, const std::string& startDir,
                                        const std::string& filter) override;
    std::optional<std::string> SaveFile(const std::string& title, const std::string& startPath,
                                        const std::string& filter) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& startDir) override;
    std::optional<Login> AskLogin(const std::string& title, const std::string& resource) override;

private:
    std::optional<std::string> NextPath(const char* what, const std::string& title, const std::string& start);
    Prompter* previous_;
};

}  // namespace vellum::platform
