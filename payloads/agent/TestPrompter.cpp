/*
 * Answers prompts in tests without showing anything. The constructor splits the answer list into a
 * queue. Message logs each question through Note and takes the next answer, falling back to a
 * default for the buttons offered when the queue is empty or the answer is unknown. AskLogin only
 * logs the request and declines it.
 */
#include "TestPrompter.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace vellum::agent {

using platform::MsgButtons;
using platform::MsgResult;

TestPrompter::TestPrompter(const std::string& answers, std::string questionsFile)
    : questionsFile_(std::move(questionsFile))
{
    std::stringstream list(answers);
    // "Yes,,No" gives an empty middle answer, which falls back to the default; an empty list gives
    // no answers at all.
    for (std::string item; std::getline(list, item, ',');)
        answers_.push_back(item);
}

void TestPrompter::Note(const std::string& line) const
{
    if (questionsFile_.empty()) {
        std::cerr << line << "\n";
        return;
    }
    // The file is opened for appending on every line, so questions from vl.exe started again land
    // in the same file; a file that cannot be opened drops the line.
    std::ofstream(questionsFile_, std::ios::app) << line << "\n";
}

MsgResult TestPrompter::Message(platform::MsgKind, const std::string& title, const std::string& text,
                                MsgButtons buttons)
{
    std::string flat = text;
    // Line breaks become '|' so that each question stays on one line of the log.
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
    // Matching is exact and case-sensitive: "yes" gets the default.
    if (answer == "Yes")
        return MsgResult::Yes;
    if (answer == "Ok")
        return MsgResult::Ok;
    if (answer == "Cancel")
        return MsgResult::Cancel;
    if (answer == "No")
        return MsgResult::No;
    // Defaults: Ok for Ok, Cancel for OkCancel, No for YesNo and YesNoCancel.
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

std::optional<platform::Login> TestPrompter::AskLogin(const std::string& title, const std::string& resource)
{
    Note("login: " + title + " / " + resource);
    return std::nullopt;
}

std::unique_ptr<platform::Prompter> TestPrompterFromEnvironment()
{
    const char* answers = std::getenv("VL_TEST_ANSWERS");
    if (!answers)
        return nullptr;
    const char* questions = std::getenv("VL_TEST_QUESTIONS");
    // Without VL_TEST_QUESTIONS the questions go to standard error.
    return std::make_unique<TestPrompter>(answers, questions ? questions : "");
}

}  // namespace vellum::agent
