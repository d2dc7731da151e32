// The prompter of the agent's build made for tests (vellum-agent-test): with VL_TEST_ANSWERS set,
// every question is answered from that list and written to VL_TEST_QUESTIONS (or standard error),
// so that no box is ever shown. Without it the build asks as the shipped agent does.
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "BuildPrompter.h"

namespace vellum::agent {
namespace {

using platform::MsgButtons;
using platform::MsgResult;

class ScriptedAnswers : public platform::Prompter {
public:
    // `answers`: "Yes", "No", "Ok", "Cancel", separated by commas. `questionsFile`: empty for stderr.
    ScriptedAnswers(const std::string& answers, std::string questionsFile) : questionsFile_(std::move(questionsFile))
    {
        std::stringstream list(answers);
        for (std::string item; std::getline(list, item, ',');)
            answers_.push_back(item);
    }

    MsgResult Message(platform::MsgKind, const std::string& title, const std::string& text,
                      MsgButtons buttons) override
    {
        std::string flat = text;
        for (char& c : flat) {
            if (c == '\r' || c == '\n')
                c = '|';
        }
        Note("ask: " + title + " / " + flat);
        std::string answer;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        if (answer == "Yes")
            return MsgResult::Yes;
        if (answer == "Ok")
            return MsgResult::Ok;
        if (answer == "Cancel")
            return MsgResult::Cancel;
        if (answer == "No")
            return MsgResult::No;
        switch (buttons) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::OkCancel:
            return MsgResult::Cancel;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            break;
        }
        return MsgResult::No;
    }
    std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
    std::optional<platform::Login> AskLogin(const std::string& title, const std::string& resource) override
    {
        Note("login: " + title + " / " + resource);
        return std::nullopt;
    }

private:
    void Note(const std::string& line) const
    {
        if (questionsFile_.empty()) {
            std::cerr << line << "\n";
            return;
        }
        std::ofstream(questionsFile_, std::ios::app) << line << "\n";
    }

    std::deque<std::string> answers_;
    std::string questionsFile_;
};

}  // namespace

std::unique_ptr<platform::Prompter> MakeBuildPrompter()
{
    const char* answers = std::getenv("VL_TEST_ANSWERS");
    if (!answers)
        return nullptr;
    const char* questions = std::getenv("VL_TEST_QUESTIONS");
    return std::make_unique<ScriptedAnswers>(answers, questions ? questions : "");
}

}  // namespace vellum::agent
