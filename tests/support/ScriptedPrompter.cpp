/*
 * Answers each prompt from the front of its own queue and logs the question in `asked` before
 * answering, so a test can check what was asked even after its script runs out. Messages fall back
 * to DefaultAnswer for the buttons given. The three file dialogs share NextPath and one path
 * queue, so opens, saves and folder choices take answers in the order they are asked. An empty
 * path or login queue gives no answer, and file filters are ignored.
 */
#include "support/ScriptedPrompter.h"

namespace vellum::test {

using platform::DefaultAnswer;
using platform::Login;
using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

MsgResult ScriptedPrompter::Message(MsgKind kind, const std::string& title, const std::string& text,
                                    MsgButtons buttons)
{
    asked.push_back({"message", kind, buttons, title, text});
    if (messageAnswers.empty())
        return DefaultAnswer(buttons);
    MsgResult r = messageAnswers.front();
    messageAnswers.pop_front();
    return r;
}

std::optional<std::string> ScriptedPrompter::NextPath(const char* what, const std::string& title,
                                                      const std::string& start)
{
    // Path questions are logged as Plain with Ok because a file dialog has no kind or buttons;
    // `text` holds the start folder or path.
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
    // Logged with OkCancel, and with the resource in `text`.
    asked.push_back({"login", MsgKind::Plain, MsgButtons::OkCancel, title, resource});
    if (loginAnswers.empty())
        return std::nullopt;
    auto r = loginAnswers.front();
    loginAnswers.pop_front();
    return r;
}

}  // namespace vellum::test
