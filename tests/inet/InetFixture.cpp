#include "InetFixture.h"

#include <fstream>
#include <iterator>

#include "platform/Folders.h"

namespace vellum::test {

namespace fs = std::filesystem;

std::size_t OpenDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

namespace {

std::size_t EntriesIn(const fs::path& folder)
{
    std::error_code ec;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

}  // namespace

std::string InetTest::LogPath() { return (fs::path(platform::AppDir()) / "vl.log").string(); }

void InetTest::SetUp()
{
    servers_ = &SharedServers();
    transferRequest = TransferRequest{};
    transferRequest.accessType = TvlAccessType::atDirect;
    transferRequest.caFile = servers_->CaFile().string();
    observer.log = EngineLog(LogPath(), true);
    observer.onProgress = [this](std::uint64_t done, std::uint64_t total) { passes.push_back({done, total}); };
    fs::remove(LogPath());
    descriptors_ = OpenDescriptors();
    tempEntries_ = EntriesIn(fs::temp_directory_path());
}

void InetTest::TearDown()
{
    EXPECT_EQ(OpenDescriptors(), descriptors_) << "a descriptor was left open";
    EXPECT_EQ(EntriesIn(fs::temp_directory_path()), tempEntries_) << "a temporary file was left behind";
    EXPECT_FALSE(observer.running);
}

bool InetTest::Fetch(const std::string& url, int port)
{
    transferRequest.port = port;
    transferRequest.url = url;
    return InetDownloadFile(transferRequest, Target(), observer).ok;
}

TransferResult InetTest::Download(const std::string& url, const std::string& target,
                                  std::function<void(std::uint64_t, std::uint64_t)> onProgress)
{
    std::swap(observer.onProgress, onProgress);
    transferRequest.url = url;
    struct Restore {
        Observer& observer;
        std::function<void(std::uint64_t, std::uint64_t)>& recorder;
        ~Restore() { std::swap(observer.onProgress, recorder); }
    } restore{observer, onProgress};  // also when the transfer throws
    return InetDownloadFile(transferRequest, target, observer);
}

void InetTest::UseProxy(int port)
{
    Settings().accessType = TvlAccessType::atUseProxy;
    Settings().proxyServer = "127.0.0.1";
    Settings().proxyPort = std::to_string(port);
    Settings().proxyBypass = "";
}

namespace {

bool IsReason(const std::string& line) { return line.starts_with("Reason: "); }

}  // namespace

std::vector<std::string> InetTest::LogLines() const
{
    std::vector<std::string> lines = AllLogLines();
    std::erase_if(lines, IsReason);
    return lines;
}

std::vector<std::string> InetTest::Reasons() const
{
    std::vector<std::string> reasons = AllLogLines();
    std::erase_if(reasons, [](const std::string& line) { return !IsReason(line); });
    return reasons;
}

std::vector<std::string> InetTest::AllLogLines() const
{
    std::vector<std::string> lines;
    if (!fs::exists(LogPath()))
        return lines;
    std::string text = ReadFile(LogPath());
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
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
