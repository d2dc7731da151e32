/*
 * Gives each transfer test fresh settings aimed at the shared test servers, a log file removed
 * before the test, and a record of each progress call. SetUp counts the process's open descriptors
 * and the entries of the system temporary folder. TearDown fails the test when either count has
 * changed or a transfer is still marked as running. Fetch, UseProxy, LogLines and Messages are the
 * helpers the tests use between those two points.
 */
#include "InetFixture.h"

#include <fstream>
#include <iterator>

#include "platform/Folders.h"

namespace vellum::test {

namespace fs = std::filesystem;

std::size_t OpenDescriptors()
{
    // The directory iterator's own descriptor on /proc/self/fd is counted too, but it is counted
    // at both ends, so it cancels out.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

namespace {

std::size_t EntriesIn(const fs::path& folder)
{
    // Using the error_code overload means a folder that cannot be opened gives an end iterator and
    // a count of 0, not an exception.
    std::error_code ec;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

fs::path LogPath() { return fs::path(platform::AppDir()) / "vl.log"; }

}  // namespace

void InetTest::SetUp()
{
    servers_ = &SharedServers();
    auto& s = Settings();
    s = TransferSettings{};
    s.accessType = TvlAccessType::atDirect;
    s.caFile = servers_->CaFile().string();
    s.logEnabled = true;
    s.logPath = LogPath().string();
    s.tempDir = fs::temp_directory_path().string();
    // Removing the log means LogLines sees only what this test writes.
    fs::remove(LogPath());
    // The snapshots are taken last, so descriptors or temporary files created by the calls above
    // are part of the baseline.
    descriptors_ = OpenDescriptors();
    tempEntries_ = EntriesIn(fs::temp_directory_path());
}

void InetTest::TearDown()
{
    EXPECT_EQ(OpenDescriptors(), descriptors_) << "a descriptor was left open";
    EXPECT_EQ(EntriesIn(fs::temp_directory_path()), tempEntries_) << "a temporary file was left behind";
    EXPECT_FALSE(Settings().running);
}

bool InetTest::Fetch(const std::string& url, int port)
{
    Settings().port = port;
    // The callback's third argument is ignored. passes is never cleared, so it collects the calls
    // of every Fetch in the test.
    return InetDownloadFile(url, Target(), [this](std::uint64_t done, std::uint64_t total, std::uint64_t) {
        passes.push_back({done, total});
    });
}

void InetTest::UseProxy(int port)
{
    Settings().accessType = TvlAccessType::atUseProxy;
    Settings().proxyServer = "127.0.0.1";
    Settings().proxyPort = std::to_string(port);
    Settings().proxyBypass = "";
}

std::vector<std::string> InetTest::LogLines() const
{
    std::vector<std::string> lines;
    if (!fs::exists(LogPath()))
        return lines;
    std::string text = ReadFile(LogPath());
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // An unterminated last line is marked so comparisons can see it. For example, "a\r\nb"
            // gives {"a", "b<no line end>"}, a bare "\n" stays inside its line, and an empty file
            // gives no lines.
            lines.push_back(text.substr(at) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::vector<std::string> InetTest::Messages() const
{
    std::vector<std::string> texts;
    for (const auto& q : user.asked)
        texts.push_back(q.text);
    return texts;
}

}  // namespace vellum::test
