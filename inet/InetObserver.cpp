// The defaults of a transfer's observer: messages and the login dialog through the prompter,
// the log off.
#include "inet/Transfer.h"

namespace vellum {

using platform::CurrentPrompter;

std::optional<platform::Login> TypedLogins::Find(const std::string& place) const
{
    auto at = logins_.find(place);
    if (at == logins_.end())
        return std::nullopt;
    return at->second;
}

std::optional<platform::Login> TransferObserver::AskLogin(const std::string& caption, const std::string& name)
{
    return CurrentPrompter().AskLogin(caption, name);
}

void TransferObserver::Tell(const std::string& caption, const std::string& text)
{
    CurrentPrompter().Message(platform::MsgKind::Error, caption, text, platform::MsgButtons::Ok);
}

bool TransferObserver::AskYesNo(const std::string& caption, const std::string& text)
{
    return CurrentPrompter().Message(platform::MsgKind::Confirmation, caption, text, platform::MsgButtons::YesNo) ==
           platform::MsgResult::Yes;
}

const EngineLog& TransferObserver::Log() const
{
    static const EngineLog off;
    return off;
}

}  // namespace vellum
