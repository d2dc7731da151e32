#include <gtest/gtest.h>

#include "engine/Messages.h"

namespace vellum {
namespace {

TEST(MessagesTest, DefaultTableHoldsThe35TextsInTheirPositions)
{
    MessageTable table;
    SetDefaultMessages(table);
    ASSERT_EQ(table.size(), 35u);
    struct Case {
        int index;
        const char* text;
    };
    const Case cases[] = {
        {msgCaption, "Vellum"},
        {msgRetrieving, "Retreiving file information... please wait."},
        {msgFileStatus, "Elapsed: %d.%.2d min, remaining: %d.%.2d min  (%.2n of %.2n Kb)"},
        {msgCancelButton, "&Cancel"},
        {msgNoNewerVersion, "A newer version of this software was not found."},
        {msgSetupMissing, "Update cancelled. File lost: %s"},
        {msgFileNotFound, "Error: 404 - File not found or inaccessible: "},
        {msgConnectionLost, "Connection with remote server lost. Restore connection and try again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table[static_cast<std::size_t>(c.index)], c.text) << c.index;
}

TEST(MessagesTest, ShortenedTableAnswersEmptyText)
{
    MessageTable table{"Caption"};
    EXPECT_EQ(MessageAt(table, 0), "Caption");
    EXPECT_EQ(MessageAt(table, 34), "");
    EXPECT_EQ(MessageAt(table, -1), "");
}

}  // namespace
}  // namespace vellum
