// Loading and saving the client and server files.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "model/ModelFile.h"
#include "model/ObjectStream.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "support/TempFolder.h"

namespace vellum {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Writes the object stream in memory so that the bytes of a saved file can be compared with it one
// for one.
std::string StreamOf(const TNamedComponent& root)
{
    const Bytes bytes = WriteObjectStream(root);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ModelFile, SaveWritesTheStreamAndLoadReadsItBack)
{
    TempFolder folder;
    TvlServer server;
    server.FilePath = "updates/app";
    server.ServerFiles.Add().FileName = "app.exe";
    platform::SaveModelFile(folder.file("app.inf"), server);
    EXPECT_EQ(ReadFile(folder.file("app.inf")), StreamOf(server));

    TvlServer loaded;
    loaded.LoadFromFile(folder.file("app.inf"));
    EXPECT_EQ(loaded, server);
}

// The first load fills three items, and the second load from an empty server's file must leave
// none. A load that merged into the current values would keep the three.
TEST(ModelFile, LoadStartsFromTheConstructorValues)
{
    TempFolder folder;
    TvlServer three;
    for (int i = 0; i < 3; ++i)
        three.ServerFiles.Add().FileName = "f" + std::to_string(i);
    three.FilePath = "dir";
    TvlServer empty;
    platform::SaveModelFile(folder.file("three.inf"), three);
    platform::SaveModelFile(folder.file("empty.inf"), empty);

    TvlServer server;
    server.LoadFromFile(folder.file("three.inf"));
    ASSERT_EQ(server.ServerFiles.Count(), 3);
    server.LoadFromFile(folder.file("empty.inf"));
    EXPECT_EQ(server.ServerFiles.Count(), 0);
    EXPECT_EQ(server.FilePath, "");

    TvlClient client;
    client.ProxyServer = "proxy";
    client.MsgStrs = {"a"};
    client.InfoFiles.Add();
    // A fresh client is saved here, not `client`, so after the load every value set above must
    // have gone back to the constructor's.
    platform::SaveModelFile(folder.file("vl.inf"), TvlClient());
    client.LoadFromFile(folder.file("vl.inf"));
    EXPECT_EQ(client, TvlClient());
}

TEST(ModelFile, LoadOfAMissingFileChangesNothing)
{
    TempFolder folder;
    TvlClient client;
    client.AppName = "Product";
    client.InfoFiles.Add();
    // A missing file raises no error and resets nothing: an exception here would fail the test,
    // and the values set before stay.
    client.LoadFromFile(folder.file("missing.inf"));
    EXPECT_EQ(client.AppName, "Product");
    EXPECT_EQ(client.InfoFiles.Count(), 1);
}

// A FIFO would block the reader for good; a folder or a device is no model file either.
TEST(ModelFile, LoadRefusesWhatIsNotARegularFile)
{
    TempFolder folder;
    const std::string fifo = folder.file("vl.inf");
    // mkfifo puts a named pipe at the path the loader opens. Opening it for reading would wait for
    // a writer.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each path must fail with the same message form and leave AppName untouched, so the check
    // comes before the object is reset.
    for (const std::string& path : {fifo, folder.path().string(), std::string("/dev/null")}) {
        TvlClient client;
        client.AppName = "Product";
        try {
            client.LoadFromFile(path);
            // ADD_FAILURE rather than FAIL, so that the loop still goes on to the other paths.
            ADD_FAILURE() << path << " was read";
        } catch (const VlError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path + ": it is not a regular file");
        }
        EXPECT_EQ(client.AppName, "Product");
    }
}

// A file beyond the limit is refused before anything of it is read; one at the limit is read
// (and here fails as a stream, which shows it got past the size).
TEST(ModelFile, LoadRefusesAFileLargerThanTheLimit)
{
    TempFolder folder;
    struct Case {
        std::uint64_t size;
        std::string error;
    };
    const std::string path = folder.file("vl.inf");
    // The limit, 16777216 bytes (2^24), appears in the message. 2^32 has its low 32 bits all zero
    // and must still be refused. A file exactly at the limit is all zero bytes, so it lacks the
    // signature and fails as "Invalid stream format".
    const Case cases[] = {
        {kModelFileSizeLimit + 1, "Cannot open file " + path + ": it is larger than 16777216 bytes"},
        {std::uint64_t(1) << 32, "Cannot open file " + path + ": it is larger than 16777216 bytes"},
        {kModelFileSizeLimit, "Invalid stream format"},
    };
    WriteFile(path, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::resize_file(path, c.size);  // sparse: no disk needed
        TvlClient client;
        client.AppName = "Product";
        try {
            client.LoadFromFile(path);
            ADD_FAILURE() << "was read";
        } catch (const VlError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // Only sizes above the limit check AppName. At the limit the load gets past the size check
        // and may already have reset the object.
        if (c.size > kModelFileSizeLimit) {
            EXPECT_EQ(client.AppName, "Product") << "nothing read, nothing reset";
        }
    }
}

TEST(ModelFile, LoadErrorKeepsWhatWasReadBeforeIt)
{
    TempFolder folder;
    TvlServer written;
    written.FilePath = "dir";
    std::string bytes = StreamOf(written);
    // The last ten bytes hold the end of the final entry and the two end markers, so reading runs
    // out after FilePath has been read.
    bytes.resize(bytes.size() - 10);  // cut inside the last entries
    WriteFile(folder.file("cut.inf"), bytes);

    TvlServer server;
    server.Protocol = "ftp:";
    EXPECT_THROW(server.LoadFromFile(folder.file("cut.inf")), VlError);
    // Protocol being emptied shows the reset happens before reading. FilePath "dir" shows that
    // entries read before the failure are kept.
    EXPECT_EQ(server.Protocol, "");  // reset before reading
    EXPECT_EQ(server.FilePath, "dir");
}

TEST(ModelFile, SaveIntoAMissingFolderFails)
{
    TempFolder folder;
    // The folders along the path are not created, so the save fails and names the target path.
    const std::string path = folder.file("no/such/folder/vl.inf");
    try {
        platform::SaveModelFile(path, TvlClient());
        FAIL() << "saved into a missing folder";
    } catch (const VlError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
}

// A write that fails half-way (here: the file size limit, as a full disk would) leaves the
// previous file as it was and no temporary file behind.
TEST(ModelFile, FailedSaveLeavesThePreviousFileIntact)
{
    TempFolder folder;
    const std::string path = folder.file("vl.inf");
    TvlClient before;
    before.AppName = "Before";
    platform::SaveModelFile(path, before);
    const std::string previous = ReadFile(path);

    TvlClient after;
    // 35 texts of 200 characters make a stream of over 7000 bytes, far beyond the 512-byte size
    // limit set below.
    after.MsgStrs.assign(35, std::string(200, 'x'));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process. With the signal
    // ignored, the write fails instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        platform::SaveModelFile(path, after);
    } catch (const VlError& e) {
        message = e.what();
    }
    // The limit covers the whole process, so it and the signal handler are restored before any
    // check that could end the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The message names the target path even though the failure happens while writing.
    EXPECT_EQ(message, "Cannot create file " + path);
    EXPECT_EQ(ReadFile(path), previous);
    // Exactly one entry remains in the folder: the previous file, with no leftover temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ModelFile, SaveReplacesAnExistingFile)
{
    TempFolder folder;
    const std::string path = folder.file("app.inf");
    // 5000 bytes is longer than the new stream, so any tail left over from the old contents would
    // show in the comparison.
    WriteFile(path, std::string(5000, 'z'));
    platform::SaveModelFile(path, TvlServer());
    EXPECT_EQ(ReadFile(path), StreamOf(TvlServer()));
    // The replacing file must still be readable by its owner.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_read,
              std::filesystem::perms::owner_read);
}

}  // namespace
}  // namespace vellum
