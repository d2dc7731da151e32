/*
 * Checks the Prompter interface through the scripted double used by other tests and through
 * ConsolePrompter, which has no user to ask.
 */
#include <gtest/gtest.h>

#include "support/ScriptedPrompter.h"

namespace vellum::platform {

TEST(Prompter, ScriptedAnswersInOrderThenDefaults)
{
    test::ScriptedPrompter script;
    // Only one answer is scripted. Later questions get a default that depends on the buttons:
    // Cancel for YesNoCancel, No for YesNo.
    script.messageAnswers = {MsgResult::Yes};
    Prompter& prompter = script;
    EXPECT_EQ(prompter.Message(MsgKind::Confirmation, "T", "Save?", MsgButtons::YesNoCancel), MsgResult::Yes);
    EXPECT_EQ(prompter.Message(MsgKind::Confirmation, "T", "Again?", MsgButtons::YesNoCancel), MsgResult::Cancel);
    EXPECT_EQ(prompter.Message(MsgKind::Confirmation, "T", "Sure?", MsgButtons::YesNo), MsgResult::No);
    // Every question is recorded, whether or not a scripted answer was left for it.
    ASSERT_EQ(script.asked.size(), 3u);
    EXPECT_EQ(script.asked[1].text, "Again?");
}

// With no one to ask (the agent from cron), each line of a question reaches the terminal as a
// line of its own, followed by the answer taken.
TEST(Prompter, WithoutAUserInterfaceTheQuestionAndTheAnswerTakenGoToStderr)
{
    struct Case {
        MsgButtons buttons;
        MsgResult answer;
        const char* said;
    };
    // CRLF and a lone CR each start a new line. With Ok alone the answer is Ok, and no line about
    // the answer taken is written.
    const Case cases[] = {
        {MsgButtons::YesNo, MsgResult::No,
         "Vellum: A newer version was released.\nDo you want to update?\nNow?\n"
         "Vellum: no one to answer; taken as No.\n"},
        {MsgButtons::YesNoCancel, MsgResult::Cancel,
         "Vellum: A newer version was released.\nDo you want to update?\nNow?\n"
         "Vellum: no one to answer; taken as Cancel.\n"},
        {MsgButtons::Ok, MsgResult::Ok, "Vellum: A newer version was released.\nDo you want to update?\nNow?\n"},
    };
    ConsolePrompter console;
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const MsgResult answer = console.Message(
            MsgKind::Confirmation, "Vellum", "A newer version was released.\r\nDo you want to update?\rNow?", c.buttons);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(answer, c.answer);
    }
}

}  // namespace vellum::platform
