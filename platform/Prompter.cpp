#include "platform/Prompter.h"

#include <cstdio>
#include <string>

#include "platform/ScriptedPrompter.h"

namespace vellum::platform {
namespace {

// The message texts break their lines the Windows way ("\r\n", or "\r" alone), which a terminal
// would show as lines written over each other.
std::string TerminalLines(const std::string& text)
{
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r')
            lines += text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n')
            lines += '\n';
    }
    return lines;
}

const char* AnswerName(MsgResult answer)
{
    switch (answer) {
    case MsgResult::Ok: return "OK";
    case MsgResult::Cancel: return "Cancel";
    case MsgResult::Yes: return "Yes";
    case MsgResult::No: return "No";
    }
    return "Cancel";
}

// Without a user interface: say it on stderr and take the safe answer, saying which.
class ConsolePrompter : public Prompter {
public:
    MsgResult Message(MsgKind, const std::string& title, const std::string& text, MsgButtons buttons) override
    {
        const MsgResult answer = DefaultAnswer(buttons);
        std::string said = title + ": " + TerminalLines(text) + "\n";
        if (buttons != MsgButtons::Ok)
            said += title + ": no one to answer; taken as " + AnswerName(answer) + ".\n";
        std::fputs(said.c_str(), stderr);
        return answer;
    }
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

    static MsgResult DefaultAnswer(MsgButtons buttons)
    {
        switch (buttons) {
        case MsgButtons::Ok: return MsgResult::Ok;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel: return MsgResult::Cancel;
        case MsgButtons::YesNo: return MsgResult::No;
        }
        return MsgResult::Cancel;
    }
};

ConsolePrompter g_console;
Prompter* g_current = nullptr;

}  // namespace

Prompter& CurrentPrompter() { return g_current ? *g_current : g_console; }
void SetPrompter(Prompter* prompter) { g_current = prompter; }

ScriptedPrompter::ScriptedPrompter() : previous_(g_current) { SetPrompter(this); }
ScriptedPrompter::~ScriptedPrompter() { SetPrompter(previous_); }

MsgResult ScriptedPrompter::Message(MsgKind kind, const std::string& title, const std::string& text,
                                    MsgButtons buttons)
{
    asked.push_back({"message", kind, buttons, title, text});
    if (messageAnswers.empty())
        return ConsolePrompter::DefaultAnswer(buttons);
    MsgResult r = messageAnswers.front();
    messageAnswers.pop_front();
    return r;
}

std::optional<std::string> ScriptedPrompter::NextPath(const char* what, const std::string& title,
                                                      const std::string& start)
{
    asked.push_back({what, MsgKind::Plain, MsgButtons::Ok, title, start});
    if (pathAnswers.empty())
        return std::nullopt;
    auto r = pathAnswers.front();
    pathAnswers.pop_front();
    return r;
}

std::optional<std::string> ScriptedPrompter::OpenFile(const std::string& title, const std::string& startDir,
                                                      const std::string&)
{
    return NextPath("open", title, startDir);
}

std::optional<std::string> ScriptedPrompter::SaveFile(const std::string& title, const std::string& startPath,
                                                      const std::string&)
{
    return NextPath("save", title, startPath);
}

std::optional<std::string> ScriptedPrompter::ChooseFolder(const std::string& title, const std::string& startDir)
{
    return NextPath("folder", title, startDir);
}

std::optional<Login> ScriptedPrompter::AskLogin(const std::string& title, const std::string& resource)
{
    asked.push_back({"login", MsgKind::Plain, MsgButtons::OkCancel, title, resource});
    if (loginAnswers.empty())
        return std::nullopt;
    auto r = loginAnswers.front();
    loginAnswers.pop_front();
    return r;
}

}  // namespace vellum::platform
