// SHA-256 of bytes and of files read in blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "model/Errors.h"
#include "sign/Sha256.h"
#include "support/TempFolder.h"

namespace vellum::sign {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteFile;

TEST(Sha256, FilesAcrossBlockBoundariesHashAsTheirBytes)
{
    EXPECT_EQ(DigestOf("abc").sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(DigestOf("").sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    TempFolder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1,
                                   (std::size_t{3} << 20) - 7}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 4096);
        WriteFile(folder.file("f"), bytes);
        const Digest digest = DigestOfFile(folder.file("f"));
        EXPECT_EQ(digest.size, size);
        EXPECT_EQ(digest.sha256, DigestOf(bytes).sha256) << size;
    }
}

TEST(Sha256, OnlyARegularFileIsRead)
{
    TempFolder folder;
    WriteFile(folder.file("f"), "x");
    fs::create_symlink(folder.file("f"), folder.file("link"));
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.file("link"), "symbolic link"},
        {folder.file("fifo"), "not a regular file"},  // refused at once, not waited on
        {folder.path().string(), "not a regular file"},
        {folder.file("missing"), "Cannot read"},
    };
    for (const auto& c : cases) {
        try {
            DigestOfFile(c.path);
            ADD_FAILURE() << c.path;
        } catch (const VlError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace vellum::sign
