/*
 * Decides whether the hand-over may go ahead while the product may be running. It finds the
 * running copies, asks the user when the configuration says so, then asks the copies to close and
 * waits. Each outcome is logged, and a normal run also tells the user when the product would not
 * close.
 */
#include "ProductCloser.h"

#include "RunningProduct.h"
#include "engine/Messages.h"
#include "model/TvlClient.h"
#include "platform/Prompter.h"

namespace vellum::agent {
namespace {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

// The texts of the configuration's message table the question uses: its caption and "Application
// is still open. Do you want Vellum to close the application."
constexpr int kMsgStillOpen = 14;

// A configured text wins. An index past the table, or an empty text, falls back to the engine's
// default table, which is built afresh on each call.
std::string MessageOf(const TvlClient& client, int index)
{
    if (index < static_cast<int>(client.MsgStrs.size()) && !client.MsgStrs[index].empty())
        return client.MsgStrs[index];
    MessageTable defaults;
    SetDefaultMessages(defaults);
    return MessageAt(defaults, index);
}

}  // namespace

ProductCloser::ProductCloser(const TvlClient& client, std::string executable, TvlRunMode mode, EngineLog log,
                             platform::Prompter& prompter)
    : client_(client), executable_(std::move(executable)), mode_(mode), log_(std::move(log)), prompter_(prompter)
{
}

ProductCloser::Result ProductCloser::MakeWay()
{
    if (executable_.empty() || !client_.CloseEXE)
        return Result::Clear;
    const auto running = RunningCopies(executable_);
    if (running.empty())
        return Result::Clear;
    // Checked before any question, so a silent or hidden run neither asks nor closes anything.
    if (mode_ != TvlRunMode::rmNormal) {
        log_.WriteLogLine("The application is open and a run that asks nothing does not close it.");
        return Result::StillRunning;
    }
    if (client_.PromptCloseEXE) {
        const std::string caption = MessageOf(client_, msgCaption);
        // Any answer but Yes, a dismissed box included, counts as declining.
        if (prompter_.Message(MsgKind::Confirmation, caption, MessageOf(client_, kMsgStillOpen), MsgButtons::YesNo) !=
            MsgResult::Yes) {
            log_.WriteLogLine("Closing of the application declined by user. Update cancelled.");
            return Result::Declined;
        }
    }
    log_.WriteLogLine("Closing application: " + executable_);
    // AskToClose sends SIGTERM only and waits up to kCloseWait (10 s) for every copy to end.
    if (AskToClose(running, executable_, kCloseWait))
        return Result::Closed;
    const std::string text = "The application did not close. No file was changed; the update is installed once it has "
                             "closed.";
    log_.WriteLogLine(text);
    if (mode_ == TvlRunMode::rmNormal)
        prompter_.Message(MsgKind::Warning, MessageOf(client_, msgCaption), text, MsgButtons::Ok);
    return Result::StillRunning;
}

}  // namespace vellum::agent
