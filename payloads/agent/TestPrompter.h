#pragma once
// The prompter of end-to-end tests: answers every question from VL_TEST_ANSWERS and writes each
// one to VL_TEST_QUESTIONS (or standard error), so that no box is ever shown.
#include <deque>
#include <memory>
#include <string>

#include "platform/Prompter.h"

namespace vellum::agent {

class TestPrompter : public platform::Prompter {
public:
    // `answers`: "Yes", "No", "Ok", "Cancel", separated by commas. `questionsFile`: empty for stderr.
    TestPrompter(const std::string& answers, std::string questionsFile);
    platform::MsgResult Message(platform::MsgKind kind, const std::string& title, const std::string& text,
                                platform::MsgButtons buttons) override;
    std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
    std::optional<platform::Login> AskLogin(const std::string& title, const std::string& resource) override;

private:
    void Note(const std::string& line) const;

    std::deque<std::string> answers_;
    std::string questionsFile_;
};

// The test prompter when VL_TEST_ANSWERS is set; nullptr otherwise.
std::unique_ptr<platform::Prompter> TestPrompterFromEnvironment();

}  // namespace vellum::agent
