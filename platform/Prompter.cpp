#include "platform/Prompter.h"

#include <cstdio>
#include <string>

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

}  // namespace

MsgResult DefaultAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    case MsgButtons::YesNo: return MsgResult::No;
    }
    return MsgResult::Cancel;
}

// Without a user interface: say it on stderr and take the safe answer, saying which.
MsgResult ConsolePrompter::Message(MsgKind, const std::string& title, const std::string& text, MsgButtons buttons)
{
    const MsgResult answer = DefaultAnswer(buttons);
    std::string said = title + ": " + TerminalLines(text) + "\n";
    if (buttons != MsgButtons::Ok)
        said += title + ": no one to answer; taken as " + AnswerName(answer) + ".\n";
    std::fputs(said.c_str(), stderr);
    return answer;
}

}  // namespace vellum::platform
