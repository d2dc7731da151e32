// The component's TransferBufferSize sets the bytes of each read pass of its transfers, as its
// view sees them; 0 leaves the transfer layer's own. The view is told at a human rate, however
// small the passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "EngineFixture.h"
#include "platform/SaveModelFile.h"
#include "servers/TestServers.h"

namespace vellum::test {
namespace {

class RecordingView : public UpdateView {
public:
    explicit RecordingView(std::vector<std::int64_t>& passes) : passes_(passes) {}
    void ShowView() override {}
    void HideView() override {}
    bool ViewVisible() const override { return false; }
    void ApplyCheckSettings(bool, bool) override {}
    void SetCancelCaption(const std::string&) override {}
    void ShowFileStart(const std::string&) override {}
    void ShowProgress(std::int64_t done, std::int64_t, std::uint64_t) override { passes_.push_back(done); }
    void ResetProgress() override {}

private:
    std::vector<std::int64_t>& passes_;
};

// A server information file of `name` on the test server below "buffer/", its message
// `messageBytes` long, whose version is not newer (the check ends after reading it); its size.
std::int64_t PublishServerFile(TestServers& servers, const std::string& name, std::size_t messageBytes)
{
    TvlServer server;
    server.VersionNumber = "1.00.00";
    server.UpgradeMsg = std::string(messageBytes, 'm');
    TempFolder folder;
    platform::SaveModelFile(folder.file(name), server);
    const std::string bytes = ReadFile(folder.file(name));
    servers.PutFile("buffer/" + name, bytes);
    return static_cast<std::int64_t>(bytes.size());
}

// A silent component that checks http://127.0.0.1:<port>/<path>/<file> in passes of `block` bytes.
void SetUpCheck(TtqVellum& engine, int port, const std::string& path, const std::string& file, int block)
{
    engine.SetSchedule(TvlSchedule::schNone);
    engine.SetRunMode(TvlRunMode::rmSilent);
    engine.SetShowMessages(0);
    engine.SetURLProtocol(TvlProtocol::pHTTP);
    engine.SetPort(port);
    engine.SetURLPath("127.0.0.1/" + path);
    engine.SetURLFile(file);
    engine.SetTransferBufferSize(block);
}

TEST(TransferBufferTest, BytesPerReadPass)
{
    App();
    TestServers& servers = SharedServers();
    const std::int64_t size = PublishServerFile(servers, "buffer.inf", 20000);

    const std::pair<int, std::int64_t> cases[] = {{0, 12288}, {4096, 4096}};
    for (const auto& [configured, block] : cases) {
        SCOPED_TRACE(configured);
        std::vector<std::int64_t> passes;
        TtqVellum engine;
        SetUpCheck(engine, servers.HttpPort(), "buffer", "buffer.inf", configured);
        engine.SetViewFactory([&](UpdateJob&) { return std::make_unique<RecordingView>(passes); });
        engine.CheckForUpdate(false);
        ASSERT_EQ(engine.Job().LastCheck().outcome, UpdateJob::CheckOutcome::NoUpdate);
        ASSERT_GE(passes.size(), 2u);
        EXPECT_EQ(passes.front(), block);
        EXPECT_EQ(passes.back(), size);
    }
}

// A transfer of thousands of read passes reaches the view about ten times a second: at its first
// pass, at most once per 100 ms after it, and with the whole size at its end.
TEST(TransferBufferTest, ProgressReachesTheViewAtAHumanRate)
{
    App();
    TestServers& servers = SharedServers();
    const std::int64_t size = PublishServerFile(servers, "many.inf", 2'000'000);
    constexpr int kBlock = 1024;

    std::vector<std::int64_t> passes;
    TtqVellum engine;
    SetUpCheck(engine, servers.HttpPort(), "buffer", "many.inf", kBlock);
    engine.SetViewFactory([&](UpdateJob&) { return std::make_unique<RecordingView>(passes); });
    const auto start = std::chrono::steady_clock::now();
    engine.CheckForUpdate(false);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(engine.Job().LastCheck().outcome, UpdateJob::CheckOutcome::NoUpdate);
    ASSERT_FALSE(passes.empty());
    EXPECT_LE(passes.size(), static_cast<std::size_t>(3 + elapsed / 100))
        << size / kBlock << " passes in " << elapsed << " ms";
    EXPECT_EQ(passes.front(), kBlock);
    EXPECT_EQ(passes.back(), size);
    EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end()));
}

// A view that stops the transfer once it shows `stopAt` bytes.
class StoppingView : public RecordingView {
public:
    StoppingView(std::vector<std::int64_t>& passes, UpdateJob& job, std::int64_t stopAt)
        : RecordingView(passes), job_(job), stopAt_(stopAt)
    {
    }
    void ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t start) override
    {
        RecordingView::ShowProgress(done, total, start);
        if (done == stopAt_)
            job_.RequestCancel();
    }

private:
    UpdateJob& job_;
    std::int64_t stopAt_;
};

// What came before a server stops sending reaches the view while the transfer waits, not only
// when it ends: here the view stops it on seeing the last byte, long before its deadline.
TEST(TransferBufferTest, ACountHeldBackIsShownWhileTheTransferWaits)
{
    App();
    TestServers& servers = SharedServers();
    constexpr std::int64_t kSent = 200 * 1024;  // whole read passes: a part of one waits for the rest
    std::vector<std::int64_t> passes;
    TtqVellum engine;
    SetUpCheck(engine, servers.OddPort(), "stall", std::to_string(kSent), 1024);
    engine.SetWarnOnCancel(false);
    engine.SetViewFactory([&](UpdateJob& job) { return std::make_unique<StoppingView>(passes, job, kSent); });
    TransferLimits limits;
    limits.checkTimeout = 30;
    engine.SetLimits(limits);
    const auto start = std::chrono::steady_clock::now();
    engine.CheckForUpdate(false);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_NE(engine.Job().LastCheck().outcome, UpdateJob::CheckOutcome::NoUpdate);
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.back(), kSent);
    EXPECT_LT(elapsed, std::chrono::seconds(15)) << "the transfer ran to its deadline: the view never saw the bytes";
}

}  // namespace
}  // namespace vellum::test
