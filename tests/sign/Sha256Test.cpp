// SHA-256 of bytes and of files read in blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "model/Errors.h"
#include "sign/Sha256.h"
#include "support/TempFolder.h"

namespace {

// What operator new hands out on this thread while a test counts (this program's own
// replacement of the global allocation functions).
thread_local bool g_counting = false;
thread_local std::size_t g_allocated = 0;

}  // namespace

void* operator new(std::size_t size)
{
    if (g_counting)
        g_allocated += size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

// A folder of small files is hashed file after file (signing, the deployment check): the block
// the reads go through is made once per thread, not allocated and zero-filled for every file.
TEST(Sha256, SmallFilesCostNoBlockEach)
{
    TempFolder folder;
    WriteFile(folder.file("f"), "a small file");
    DigestOfFile(folder.file("f"));
    constexpr int kFiles = 10;
    g_allocated = 0;
    g_counting = true;
    for (int i = 0; i < kFiles; ++i)
        DigestOfFile(folder.file("f"));
    g_counting = false;
    EXPECT_LT(g_allocated, kFiles * std::size_t{64 << 10}) << "bytes allocated for " << kFiles << " small files";
}

// Threads that hash at the same time each read through a block of their own.
TEST(Sha256, ThreadsHashTheirOwnFiles)
{
    TempFolder folder;
    std::vector<std::string> expected;
    for (int t = 0; t < 4; ++t) {
        const std::string bytes((std::size_t{3} << 19) + static_cast<std::size_t>(t), static_cast<char>('a' + t));
        WriteFile(folder.file("f" + std::to_string(t)), bytes);
        expected.push_back(DigestOf(bytes).sha256);
    }
    std::vector<int> wrong(expected.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < expected.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                wrong[t] += DigestOfFile(folder.file("f" + std::to_string(t))).sha256 != expected[t];
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(expected.size(), 0));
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
