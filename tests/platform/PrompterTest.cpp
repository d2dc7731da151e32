#include <gtest/gtest.h>

#include "platform/ScriptedPrompter.h"

namespace vellum::platform {

TEST(Prompter, ScriptedAnswersInOrderThenDefaults)
{
    ScriptedPrompter script;
    script.messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(&CurrentPrompter(), &script);
    EXPECT_EQ(CurrentPrompter().Message(MsgKind::Confirmation, "T", "Save?", MsgButtons::YesNoCancel),
              MsgResult::Yes);
    EXPECT_EQ(CurrentPrompter().Message(MsgKind::Confirmation, "T", "Again?", MsgButtons::YesNoCancel),
              MsgResult::Cancel);
    EXPECT_EQ(CurrentPrompter().Message(MsgKind::Confirmation, "T", "Sure?", MsgButtons::YesNo), MsgResult::No);
    ASSERT_EQ(script.asked.size(), 3u);
    EXPECT_EQ(script.asked[1].text, "Again?");
}

TEST(Prompter, LeavingTheScriptRestoresThePreviousPrompter)
{
    Prompter* before = &CurrentPrompter();
    {
        ScriptedPrompter script;
        EXPECT_NE(&CurrentPrompter(), before);
    }
    EXPECT_EQ(&CurrentPrompter(), before);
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
    const Case cases[] = {
        {MsgButtons::YesNo, MsgResult::No,
         "Vellum: A newer version was released.\nDo you want to update?\nNow?\n"
         "Vellum: no one to answer; taken as No.\n"},
        {MsgButtons::YesNoCancel, MsgResult::Cancel,
         "Vellum: A newer version was released.\nDo you want to update?\nNow?\n"
         "Vellum: no one to answer; taken as Cancel.\n"},
        {MsgButtons::Ok, MsgResult::Ok, "Vellum: A newer version was released.\nDo you want to update?\nNow?\n"},
    };
    ASSERT_EQ(dynamic_cast<ScriptedPrompter*>(&CurrentPrompter()), nullptr) << "the console answers";
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const MsgResult answer = CurrentPrompter().Message(
            MsgKind::Confirmation, "Vellum", "A newer version was released.\r\nDo you want to update?\rNow?", c.buttons);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(answer, c.answer);
    }
}

}  // namespace vellum::platform
