// Collections of entries and server files: item access, copies, display texts.
#include <gtest/gtest.h>

#include <string>

#include "model/TvlClient.h"
#include "model/TvlServer.h"

namespace vellum {
namespace {

// Runs `action` and returns the message of any VlError it throws, or an empty string when it
// throws nothing, so each check can compare the text directly; other exception types are not
// caught here and reach gtest as failures.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VlError& e) {
        return e.what();
    }
    return "";
}

TEST(Collections, AddItemCountDelete)
{
    TvlServer server;
    EXPECT_EQ(server.ServerFiles.OwnerServer(), &server);
    for (const char* name : {"a", "b", "c"})
        server.ServerFiles.Add().FileName = name;
    ASSERT_EQ(server.ServerFiles.Count(), 3);

    // The reference is taken before the delete so the check on the last line can prove that
    // removing an earlier item leaves later items at the same address.
    TServerFile& last = server.ServerFiles.Item(2);
    server.ServerFiles.Delete(0);
    ASSERT_EQ(server.ServerFiles.Count(), 2);
    EXPECT_EQ(server.ServerFiles.Item(0).FileName, "b");
    EXPECT_EQ(&server.ServerFiles.Item(1), &last);  // items stay where they are

    server.ServerFiles.Clear();
    EXPECT_EQ(server.ServerFiles.Count(), 0);
}

TEST(Collections, IndexOutOfBounds)
{
    TvlClient client;
    client.InfoFiles.Add();
    // The message carries the index as it was passed, negatives included, and a failed Delete
    // leaves the count at 1.
    EXPECT_EQ(ErrorOf([&] { client.InfoFiles.Item(1); }), "List index out of bounds (1)");
    EXPECT_EQ(ErrorOf([&] { client.InfoFiles.Item(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(ErrorOf([&] { client.InfoFiles.Delete(5); }), "List index out of bounds (5)");
    EXPECT_EQ(client.InfoFiles.Count(), 1);
}

TEST(Collections, AssigningCopiesItemsAndKeepsTheOwner)
{
    TvlClient source;
    source.InfoFiles.Add().FileName = "one.inf";
    source.InfoFiles.Add().Password = "x";
    TvlClient target;
    target.InfoFiles.Add().FileName = "old.inf";

    // Assignment replaces what the target held: "old.inf" is gone and the two source items take
    // its place.
    target.InfoFiles = source.InfoFiles;
    EXPECT_EQ(target.InfoFiles, source.InfoFiles);
    source.InfoFiles.Item(0).FileName = "changed";  // copies, not shared items
    EXPECT_EQ(target.InfoFiles.Item(0).FileName, "one.inf");

    // Copying a collection onto itself must not clear it before reading, so both items remain.
    target.InfoFiles.CopyFrom(target.InfoFiles);  // onto itself: unchanged
    EXPECT_EQ(target.InfoFiles.Count(), 2);

    TvlServer from;
    from.ServerFiles.Add().FileName = "a.bin";
    TvlServer to;
    to.ServerFiles = from.ServerFiles;
    // Only the items travel; the server-file collection still reports the server it belongs to,
    // not the one it was copied from.
    EXPECT_EQ(to.ServerFiles.OwnerServer(), &to);
}

TEST(Collections, ItemCopyFromRefusesAnotherClass)
{
    TInfoFile entry;
    entry.FileName = "keep";
    TServerFile file;
    // The message names the source class first and the target class second, and the failed copy
    // leaves `entry` untouched.
    EXPECT_EQ(ErrorOf([&] { entry.CopyFrom(file); }), "Cannot assign a TServerFile to a TInfoFile");
    EXPECT_EQ(ErrorOf([&] { file.CopyFrom(entry); }), "Cannot assign a TInfoFile to a TServerFile");
    EXPECT_EQ(entry.FileName, "keep");

    TInfoFile other;
    other.URL = "example.org/updates";
    other.Port = 8021;
    other.FTPPassive = true;
    // A copy between items of the same class takes every field, so the two compare equal
    // afterwards.
    entry.CopyFrom(other);
    EXPECT_EQ(entry, other);
}

TEST(Collections, DisplayText)
{
    TInfoFile entry;
    TServerFile file;
    // With an empty FileName the display text falls back to the class name.
    EXPECT_EQ(entry.DisplayText(), "TInfoFile");
    EXPECT_EQ(file.DisplayText(), "TServerFile");
    entry.FileName = "app.inf";
    file.FileName = "sub\\app.exe";
    EXPECT_EQ(entry.DisplayText(), "app.inf");
    EXPECT_EQ(file.DisplayText(), "sub\\app.exe");
}

TEST(ConstructorValues, InfoFile)
{
    const TInfoFile entry;
    EXPECT_EQ(entry.VersionNumber, "1.00.00");
    EXPECT_EQ(entry.URLPrefix, "http:");
    EXPECT_TRUE(entry.VersionDateAutoSet);
    EXPECT_EQ(entry.VersionControl, TvlVersionControl::byDate);
    // Only emptiness is checked, because the date is set when the entry is constructed and its
    // value varies from run to run.
    EXPECT_FALSE(entry.VersionDate.empty());
}

TEST(ConstructorValues, Client)
{
    const TvlClient client;
    EXPECT_EQ(client.ShowMessages, 69);
    EXPECT_EQ(client.ProxyPort, 8080);
    EXPECT_EQ(client.ProxyBypass, "127.0.0.1");
    EXPECT_TRUE(client.WizEnabled && client.StayOnTop && client.WarnOnRestart && client.LogFile &&
                client.RunComplete && client.TrayIcon && client.CloseEXE && client.PromptCloseEXE &&
                client.LaunchApp);
    EXPECT_FALSE(client.HideFileLocation || client.WarnOnCancel || client.CreateBackup ||
                 client.CheckSecurityCode || client.CheckSelf);
    EXPECT_EQ(client.Schedule, TvlSchedule::schStart);
    EXPECT_EQ(client.CheckDay, TvlDay::Sunday);
    EXPECT_EQ(client.MsgStrs.size(), 0u);
    EXPECT_EQ(client.InfoFiles.Count(), 0);
}

}  // namespace
}  // namespace vellum
