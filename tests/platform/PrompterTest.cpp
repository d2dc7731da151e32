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

}  // namespace vellum::platform
