#pragma once
// A prompter that answers from a script and records every question: the tests' user. A test
// hands it to what it drives, as a program hands its Qt prompter.
#include <deque>
#include <string>
#include <vector>

#include "platform/Prompter.h"

namespace vellum::test {

class ScriptedPrompter : public platform::Prompter {
public:
    struct Asked {
        std::string what;  // "message", "open", "save", "folder", "login"
        platform::MsgKind kind = platform::MsgKind::Plain;
        platform::MsgButtons buttons = platform::MsgButtons::Ok;
        std::string title;
        std::string text;  // message text, start folder or resource
    };

    // Answers are taken in order; when none is left, the default answer is given
    // (platform::DefaultAnswer; no path, no login).
    std::deque<platform::MsgResult> messageAnswers;
    std::deque<std::optional<std::string>> pathAnswers;
    std::deque<std::optional<platform::Login>> loginAnswers;

    std::vector<Asked> asked;

    platform::MsgResult Message(platform::MsgKind kind, const std::string& title, const std::string& text,
                                platform::MsgButtons buttons) override;
    std::optional<std::string> OpenFile(const std::string& title, const std::string& startDir,
                                        const std::string& filter) override;
    std::optional<std::string> SaveFile(const std::string& title, const std::string& startPath,
                                        const std::string& filter) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& startDir) override;
    std::optional<platform::Login> AskLogin(const std::string& title, const std::string& resource) override;

private:
    std::optional<std::string> NextPath(const char* what, const std::string& title, const std::string& start);
};

}  // namespace vellum::test
