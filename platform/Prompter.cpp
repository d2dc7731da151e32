#include "platform/Prompter.h"

#include <cstdio>

#include "platform/ScriptedPrompter.h"

namespace vellum::platform {
namespace {

// Without a user interface: say it on stderr and take the safe answer.
class ConsolePrompter : public Prompter {
public:
    MsgResult Message(MsgKind, const std::string& title, const std::string& text, MsgButtons buttons) override
    {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return DefaultAnswer(buttons);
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
