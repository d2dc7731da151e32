/*
 * Tests `BuildInstructions`, which turns a product and the client's update entries into lines of
 * text runs, each run flagged bold or not. Each entry's server information file is read through a
 * callback that the fixture serves from a map keyed by entry name, so a test can choose per entry
 * whether the file is read, missing or failed. `Marked` flattens each line into a string with bold
 * runs between asterisks, so expected output compares as plain text. The last test exercises
 * `ServerInfoPath` and `ReadServerInfo` against real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "manager/pages/Instructions.h"
#include "model/Errors.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "support/TempFolder.h"

namespace vellum::manager {
namespace {

// A line with its bold runs between asterisks: what is set in bold is compared with the text.
std::string Marked(const TextLine& line)
{
    // A line with no runs gives "". "*vl.exe.*" in the expected text means the final period is
    // inside the bold run.
    std::string text;
    for (const TextRun& run : line)
        text += run.bold ? "*" + run.text + "*" : run.text;
    return text;
}

std::vector<std::string> Marked(const std::vector<TextLine>& lines)
{
    std::vector<std::string> texts;
    for (const TextLine& line : lines)
        texts.push_back(Marked(line));
    return texts;
}

// The server information files of the entries, by entry name, as the reader finds them.
struct StoredUpdate {
    // An entry left at the default outcome counts as read, with whatever data the other fields
    // hold.
    ServerInfoRead::Outcome outcome = ServerInfoRead::Outcome::Read;
    std::string protocol;
    std::string path;
    std::vector<std::string> files;
    std::string error;
};

class InstructionsTest : public ::testing::Test {
protected:
    void AddEntry(const std::string& name, const std::string& prefix, const std::string& url)
    {
        TInfoFile& entry = client.InfoFiles.Add();
        entry.FileName = name;
        entry.URLPrefix = prefix;
        entry.URL = url;
    }

    std::vector<std::string> Build()
    {
        // An unknown name reports `Missing` with no data. Otherwise the stored protocol, path and
        // files are copied into the server even when the outcome is `Failed`, so a test can check
        // that this leftover data is not shown.
        return Marked(BuildInstructions(product, client.InfoFiles, [this](const std::string& name, TvlServer& server) {
            auto found = stored.find(name);
            if (found == stored.end())
                return ServerInfoRead{ServerInfoRead::Outcome::Missing, {}};
            const StoredUpdate& update = found->second;
            server.Protocol = update.protocol;
            server.FilePath = update.path;
            for (const std::string& file : update.files)
                server.ServerFiles.Add().FileName = file;
            return ServerInfoRead{update.outcome, update.error};
        }));
    }

    // The example of the design: one entry served from a folder, launch on.
    void Example()
    {
        // The fields go positionally: display name, executable, launch flag and output folder,
        // matching "My Tool", "mytool.exe" and "/opt/vellum/mytool" in the expected lines.
        product = {"My Tool", "mytool.exe", true, "/opt/vellum/mytool"};
        AddEntry("mytool_01.inf", "file:", "x:\\upd\\");
        stored["mytool_01.inf"] = {ServerInfoRead::Outcome::Read, "file:", "x:\\upd\\files\\", {"a.dll", "b.dat"}, {}};
    }

    InstructionsClient product;
    TvlClient client;
    std::map<std::string, StoredUpdate> stored;
};

TEST_F(InstructionsTest, TheExampleReadsLineByLineWithItsBoldRuns)
{
    Example();
    const std::vector<std::string> expected = {
        "*Vellum Instructions*",
        "",
        "Application: *My Tool*",
        "",
        "Place the following files in the same directory as *mytool.exe* on the client computer:",
        "   - vl.exe",
        "   - vl.inf",
        "",
        "Place *mytool_01.inf* in the following directory on your server: ",
        "   - file:x:\\upd\\",
        "",
        "Place the following update files in *x:\\upd\\files\\* on your server:",
        "   - a.dll",
        "   - b.dat",
        "",
        "All files can be found in this directory:",
        "   - /opt/vellum/mytool",
        "",
        "To check for updates and to launch *mytool.exe* simply call *vl.exe.*",
        "",
    };
    EXPECT_EQ(Build(), expected);
}

TEST_F(InstructionsTest, WithLaunchOffTheLastLineOnlyChecks)
{
    Example();
    product.launchApp = false;
    const std::vector<std::string> lines = Build();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[18], "To check for updates to *mytool.exe* simply call *vl.exe.*");
}

TEST_F(InstructionsTest, WithoutAnExecutableNameOnlyTheHeadIsLeft)
{
    Example();
    product.execName.clear();
    EXPECT_EQ(Build(), (std::vector<std::string>{"*Vellum Instructions*", "", "No update application listed."}));
}

TEST_F(InstructionsTest, LocationsJoinPrefixAndPathExceptForFileExactly)
{
    struct Case {
        const char* protocol;
        const char* path;
        const char* shown;
    };
    const Case cases[] = {
        {"http:", "www.example.com/updates/", "http://www.example.com/updates/"},
        {"https:", "www.example.com/updates/", "https://www.example.com/updates/"},
        {"ftp:", "ftp.example.com/pub/", "ftp://ftp.example.com/pub/"},
        {"file:", "/srv/updates/", "file:/srv/updates/"},
        {"FILE:", "/srv/updates/", "FILE:///srv/updates/"},  // only "file:" itself goes without slashes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        // The entries and stored files are cleared for each case so that the entry is always the
        // only one and the line positions stay fixed.
        client.InfoFiles.Clear();
        stored.clear();
        product = {"T", "t.exe", true, "/out/t"};
        AddEntry("t_01.inf", c.protocol, c.path);
        stored["t_01.inf"] = {ServerInfoRead::Outcome::Read, c.protocol, c.path, {}, {}};
        const std::vector<std::string> lines = Build();
        ASSERT_GE(lines.size(), 12u);
        EXPECT_EQ(lines[9], std::string("   - ") + c.shown);
        // The server location of a "file:" update is its path alone, the client one keeps the prefix.
        const std::string server = std::string(c.protocol) == "file:" ? c.path : c.shown;
        EXPECT_EQ(lines[11], "Place the following update files in *" + server + "* on your server:");
    }
}

TEST_F(InstructionsTest, EachEntryShowsOnlyItsOwnUpdate)
{
    product = {"T", "t.exe", false, "/out/t"};
    AddEntry("full.inf", "http:", "h/");
    AddEntry("none.inf", "http:", "h/");
    AddEntry("bad.inf", "http:", "h/");
    AddEntry("empty.inf", "ftp:", "f/");
    // The newline inside "sub/line\nbreak.dat" is shown as a space.
    stored["full.inf"] = {ServerInfoRead::Outcome::Read, "http:", "h/files/", {"a.dll", "sub/line\nbreak.dat"}, {}};
    // A failed read shows only the error line, never the path or files the reader left in the
    // server.
    stored["bad.inf"] = {ServerInfoRead::Outcome::Failed, "http:", "leftover/", {"leftover.dll"}, "Invalid stream format"};
    stored["empty.inf"] = {ServerInfoRead::Outcome::Read, "ftp:", "f/files/", {}, {}};

    const std::vector<std::string> lines = Build();
    // Head 8 lines, four entries of 3 lines, then the update blocks.
    const std::vector<std::string> updates(lines.begin() + 20, lines.end() - 5);
    const std::vector<std::string> expected = {
        "Place the following update files in *http://h/files/* on your server:",
        "   - a.dll",
        "   - sub/line break.dat",  // a line break in a name does not split the line
        "",
        // none.inf has no file yet: no block at all.
        "The server information file *bad.inf* could not be read: Invalid stream format",
        "",
        "Place the following update files in *ftp://f/files/* on your server:",
        "",
    };
    EXPECT_EQ(updates, expected);
}

// The patches and compressed files go with the update's files, the patch list beside the server
// information file, both before it; an update without a list has no such lines.
TEST_F(InstructionsTest, PatchFilesAreListedWithTheUpdatesFiles)
{
    product = {"T", "t.exe", false, "/out/t"};
    AddEntry("full.inf", "http:", "h/");
    AddEntry("plain.inf", "http:", "h/");
    AddEntry("bad.inf", "http:", "h/");
    for (const char* name : {"full.inf", "plain.inf", "bad.inf"})
        stored[name] = {ServerInfoRead::Outcome::Read, "http:", "h/files/", {"a.dll"}, {}};
    // The callback runs once per entry name. A thrown `VlError` ends up as a "could not be read"
    // line in that entry's block, after its file list. An empty vector adds no patch lines.
    product.patchFiles = [](const std::string& entryName) {
        if (entryName == "bad.inf")
            throw VlError("bad.inf.patches does not verify: the signature does not match");
        return entryName == "full.inf" ? std::vector<std::string>{"a.dll.zst", "a.dll.0123456789abcdef.vlpatch"}
                                       : std::vector<std::string>{};
    };
    const std::vector<std::string> lines = Build();
    // With three entries, 8 + 3 × 3 = 17 head lines come before the update blocks.
    const std::vector<std::string> updates(lines.begin() + 17, lines.end() - 5);
    const std::vector<std::string> expected = {
        "Place the following update files in *http://h/files/* on your server:",
        "   - a.dll",
        "Place its patches and compressed files there too, before *full.inf* and its signature:",
        "   - a.dll.zst",
        "   - a.dll.0123456789abcdef.vlpatch",
        "Place *full.inf.patches* beside *full.inf*, also before it and its signature.",
        "",
        "Place the following update files in *http://h/files/* on your server:",
        "   - a.dll",
        "",
        "Place the following update files in *http://h/files/* on your server:",
        "   - a.dll",
        "The patch list *bad.inf.patches* could not be read: bad.inf.patches does not verify: the signature does not "
        "match",
        "",
    };
    EXPECT_EQ(updates, expected);
}

TEST(ServerInfoFileTest, ReadingTellsMissingReadAndFailedApart)
{
    test::TempFolder folder;
    TvlServer written;
    written.Protocol = "ftp:";
    written.FilePath = "ftp.example.com/files/";
    written.VersionNumber = "1.01";
    written.ServerFiles.Add().FileName = "MyApp.exe";
    // good.inf is written at the path `ServerInfoPath` gives for the folder, so reading it back
    // must give the same server.
    platform::SaveModelFile(ServerInfoPath(folder.path().string(), "good.inf"), written);
    test::WriteFile(folder.path() / "bad.inf", "not a server information file");
    std::filesystem::create_directory(folder.path() / "folder.inf");
    // The cases are: bad.inf holds text that is not a server file, folder.inf is a directory, and
    // "out" is a subfolder used as an output folder that holds nothing.
    std::filesystem::create_directory(folder.path() / "out");

    TvlServer server;
    // A name that is not a file of the output folder has no file, whatever lies where it points.
    for (const char* name : {"none.inf", "../good.inf", "out/../good.inf", "..", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadServerInfo(ServerInfoPath((folder.path() / "out").string(), name), server).outcome,
                  ServerInfoRead::Outcome::Missing);
    }
    EXPECT_EQ(ReadServerInfo(ServerInfoPath(folder.path().string(), "none.inf"), server).outcome,
              ServerInfoRead::Outcome::Missing);
    EXPECT_EQ(ReadServerInfo(ServerInfoPath(folder.path().string(), "good.inf"), server).outcome,
              ServerInfoRead::Outcome::Read);
    // The same `server` object is reused, and a successful read leaves it equal to what was saved.
    EXPECT_TRUE(server == written);
    // Unreadable content and a directory are both `Failed` rather than `Missing`, and each carries
    // a non-empty error message.
    for (const char* name : {"bad.inf", "folder.inf"}) {
        SCOPED_TRACE(name);
        const ServerInfoRead read = ReadServerInfo(ServerInfoPath(folder.path().string(), name), server);
        EXPECT_EQ(read.outcome, ServerInfoRead::Outcome::Failed);
        EXPECT_FALSE(read.error.empty());
    }
}

}  // namespace
}  // namespace vellum::manager
