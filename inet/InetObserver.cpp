// The defaults of a transfer's observer: messages and the login dialog through the prompter it
// was given (none: no one is asked), the log off.
#include "inet/Transfer.h"

namespace vellum {

std::optional<platform::Login> TypedLogins::Find(const std::string& place) const
{
    auto at = logins_.find(place);
    if (at == logins_.end())
        return std::nullopt;
    return at->second;
}

std::optional<platform::Login> TransferObserver::AskLogin(const std::string& caption, const std::string& name)
{
    return prompter_ ? prompter_->AskLogin(caption, name) : std::nullopt;
}

void TransferObserver::Tell(const std::string& caption, const std::string& text)
{
    if (prompter_)
        prompter_->Message(platform::MsgKind::Error, caption, text, platform::MsgButtons::Ok);
}

bool TransferObserver::AskYesNo(const std::string& caption, const std::string& text)
{
    return prompter_ && prompter_->Message(platform::MsgKind::Confirmation, caption, text,
                                           platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
}

const EngineLog& TransferObserver::Log() const
{
    static const EngineLog off;
    return off;
}

}  // namespace vellum
