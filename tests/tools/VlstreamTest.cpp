// The vlstream program itself, run as a publisher runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "model/ObjectStream.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "support/TempFolder.h"
#include "tools/RunVlstream.h"

namespace vellum {
namespace {

using test::ReadFile;
using test::Result;
using test::Vlstream;
using test::TempFolder;
using test::WriteFile;

// Returns the model's binary stream for root as a string, so it compares directly with file
// contents returned by ReadFile.
std::string StreamOf(const TNamedComponent& root)
{
    const Bytes bytes = WriteObjectStream(root);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Vlstream, BuildOfAnEmptyServerWritesTheFreshServerStream)
{
    TempFolder folder;
    WriteFile(folder.file("s.txt"), "object TvlServer\nend\n");
    const Result r = Vlstream(folder, {"build", folder.file("s.txt"), folder.file("s.inf")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = ReadFile(folder.file("s.inf"));
    // The fixed size catches a change in the model's writer, which the comparison with StreamOf
    // alone would silently follow.
    EXPECT_EQ(bytes.size(), 134u);
    EXPECT_EQ(bytes, StreamOf(TvlServer()));
}

TEST(Vlstream, DumpThenBuildGivesTheSameFile)
{
    TempFolder folder;
    TvlClient client;
    // CR LF and non-ASCII bytes inside a list entry, and ShowMessages cleared to the empty set,
    // must all survive dump and build byte for byte.
    client.MsgStrs = {"Hello", "l\xC3\xA4nger\r\ntext"};
    client.InfoFiles.Add().FileName = "app.inf";
    client.CheckTime = 0.75;
    client.ShowMessages = 0;
    platform::SaveModelFile(folder.file("vl.inf"), client);

    const Result dump = Vlstream(folder, {"dump", folder.file("vl.inf")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    WriteFile(folder.file("vl.txt"), dump.out);
    const Result build = Vlstream(folder, {"build", folder.file("vl.txt"), folder.file("again.inf")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    // The rebuilt file must equal the file the model saved, not merely read back to an equal
    // object.
    EXPECT_EQ(ReadFile(folder.file("again.inf")), ReadFile(folder.file("vl.inf")));
}

TEST(Vlstream, DumpMasksPasswords)
{
    TempFolder folder;
    TvlServer server;
    server.Password = ScrambleText("topsecret");
    platform::SaveModelFile(folder.file("app.inf"), server);
    const Result r = Vlstream(folder, {"dump", folder.file("app.inf")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  Password = '***'\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("topsecret"), std::string::npos);
    EXPECT_EQ(r.out.find(ScrambleText("topsecret")), std::string::npos);
    // The help output names the '***' mask as well.
    EXPECT_NE(Vlstream(folder, {"--help"}).out.find("'***'"), std::string::npos);
}

TEST(Vlstream, SetAssignsTopLevelPropertiesAndScramblesPasswords)
{
    TempFolder folder;
    TvlServer server;
    server.UserID = "keep";
    server.Password = ScrambleText("old");
    platform::SaveModelFile(folder.file("app.inf"), server);

    // Each argument is one Name=Value in the text form; spaces around '=' are allowed, a
    // collection can be given whole, and the plain password is scrambled before the file is
    // written.
    const Result r = Vlstream(folder, {"set", folder.file("app.inf"), "Port=21", "FilePath = 'example.org/app'",
                                       "Login=True", "Password='new pw'", "ExitCode=4294967295",
                                       "ServerFiles=<item FileName='setup.exe' TargetDir=tdTempDir end>"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TvlServer read;
    read.LoadFromFile(folder.file("app.inf"));
    EXPECT_EQ(read.Port, 21);
    EXPECT_EQ(read.FilePath, "example.org/app");
    EXPECT_TRUE(read.Login);
    // Properties not named in the arguments keep their stored values.
    EXPECT_EQ(read.UserID, "keep");
    // ScrambleText undoes itself, so applying it to the stored value gives back the plain
    // password.
    EXPECT_EQ(ScrambleText(read.Password), "new pw");
    EXPECT_EQ(read.ExitCode, 4294967295u);
    ASSERT_EQ(read.ServerFiles.Count(), 1);
    EXPECT_EQ(read.ServerFiles.Item(0).TargetDir, TvlTargetDir::tdTempDir);
}

TEST(Vlstream, SetWithoutAssignmentsRewritesTheFileAsTheModelWritesIt)
{
    TempFolder folder;
    TvlClient client;
    client.AppName = "Product";
    std::string bytes = StreamOf(client);
    // The same object with the default of WizEnabled written out, which the model leaves out.
    const std::string extra = std::string("\x0AWizEnabled\x09", 12);
    // Inserting before the last two bytes puts the property inside the object's property list
    // rather than after its end.
    bytes.insert(bytes.size() - 2, extra);
    WriteFile(folder.file("vl.inf"), bytes);

    // With no assignments, set reads the file and writes it back through the model, which drops
    // the explicit default, so the bytes match the model's own stream.
    const Result r = Vlstream(folder, {"set", folder.file("vl.inf")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(folder.file("vl.inf")), StreamOf(client));
}

// A password file stays readable by its owner alone, and a link keeps leading to the file it names.
TEST(Vlstream, SetAndBuildKeepTheFileModeAndWriteThroughALink)
{
    namespace fs = std::filesystem;
    TempFolder folder;
    fs::create_directory(folder.path() / "real");
    WriteFile(folder.file("s.txt"), "object TvlServer\n  Port = 22\nend\n");
    struct Case {
        const char* label;
        std::vector<std::string> args;  // run on FILE, which is "vl.inf" or the link to it
        bool throughLink;
    };
    // This marker appears in each case's arguments, and the loop swaps it for the real file's path
    // or the link's path.
    const std::string file = "@FILE@";
    const Case cases[] = {
        {"set", {"set", file, "Port=2121", "Password='secret'"}, false},
        {"set through a link", {"set", file, "Port=2121"}, true},
        {"build", {"build", folder.file("s.txt"), file}, false},
        {"build through a link", {"build", folder.file("s.txt"), file}, true},
    };
    for (const Case& c : cases) {
        const std::string real = folder.file("real/app.inf");
        // Each case starts from a fresh default server file with mode 0600, so nothing from an
        // earlier case carries over.
        platform::SaveModelFile(real, TvlServer());
        ::chmod(real.c_str(), 0600);
        const std::string path = c.throughLink ? folder.file("link.inf") : real;
        // Removes any link an earlier case left; fs::remove on a missing path returns false and
        // does not throw.
        fs::remove(folder.file("link.inf"));
        if (c.throughLink)
            fs::create_symlink("real/app.inf", path);
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg == file)
                arg = path;

        const Result r = Vlstream(folder, args);
        ASSERT_EQ(r.exitCode, 0) << c.label << ": " << r.err;
        // The owner-only mode must survive the rewrite, whether the file is named directly or
        // reached through the link.
        EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write) << c.label;
        // Afterwards the link must still be a link, not a regular file put in its place with the
        // new contents.
        EXPECT_EQ(fs::is_symlink(path), c.throughLink) << c.label;
        TvlServer written;
        written.LoadFromFile(real);
        // Every case sets Port to 2121 or 22, so a default Port in the real file means the write
        // never reached it.
        EXPECT_NE(written.Port, TvlServer().Port) << c.label;
    }
}

TEST(Vlstream, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    TempFolder folder;
    const std::string fifo = folder.file("fifo.inf");
    // Opening a FIFO for reading blocks until a writer appears, so the program must refuse it
    // before opening it, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"dump", fifo}, {"set", fifo, "Port=21"}, {"build", fifo, folder.file("out.inf")}}) {
        const Result r = Vlstream(folder, args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.err, "vlstream: Cannot open file " + fifo + ": it is not a regular file\n");
    }
    // For build the FIFO is the input, and the refusal comes before any output file is created.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.inf")));
}

TEST(Vlstream, ErrorsLeaveTheFileUntouched)
{
    TempFolder folder;
    TvlClient client;
    platform::SaveModelFile(folder.file("vl.inf"), client);
    const std::string before = ReadFile(folder.file("vl.inf"));
    WriteFile(folder.file("bad.txt"), "object TvlClient\n  Schedule = schNone\nend\n");
    WriteFile(folder.file("other.txt"), "object TForm1\nend\n");
    WriteFile(folder.file("junk.inf"), "not a stream");

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"set", folder.file("vl.inf"), "AutoCheckDelay=5", "Bogus=1"},
         "vlstream: Error reading TvlClient.Bogus: Property Bogus does not exist\n"},
        {{"set", folder.file("vl.inf"), "ShowMessages=[mBogus"}, "vlstream: Line 1: ',' expected\n"},
        {{"set", folder.file("vl.inf"), "ProxyPassword='***'"},
         "vlstream: TvlClient.ProxyPassword is '***', the mask dump prints; give the password itself\n"},
        {{"set", folder.file("vl.inf"), "AutoCheckDelay"}, "vlstream: Name=Value expected, got AutoCheckDelay\n"},
        {{"build", folder.file("bad.txt"), folder.file("vl.inf")},
         "vlstream: Error reading TvlClient.Schedule: Invalid property value\n"},
        {{"build", folder.file("other.txt"), folder.file("vl.inf")},
         "vlstream: Class TForm1 is neither TvlClient nor TvlServer\n"},
        {{"build", folder.file("missing.txt"), folder.file("vl.inf")},
         "vlstream: Cannot open file " + folder.file("missing.txt") + "\n"},
        {{"dump", folder.file("junk.inf")}, "vlstream: Invalid stream format\n"},
        {{"dump", folder.file("missing.inf")}, "vlstream: Cannot open file " + folder.file("missing.inf") + "\n"},
    };
    for (const Case& c : cases) {
        const Result r = Vlstream(folder, c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
        // Every failure, in set or build, must leave vl.inf byte for byte as it was.
        EXPECT_EQ(ReadFile(folder.file("vl.inf")), before) << c.message;
    }
    // An unknown command prints the usage text on standard error and exits with 1.
    const Result usage = Vlstream(folder, {"frobnicate"});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace vellum
