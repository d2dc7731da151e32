// The component's TransferBufferSize sets the bytes of each read pass of its transfers, as its
// view sees them; 0 leaves the transfer layer's own.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/SaveModelFile.h"
#include "servers/TestServers.h"

namespace vellum::test {
namespace {

// Keeps only the cumulative byte count of each progress call. Every other view call does nothing.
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

TEST(TransferBufferTest, BytesPerReadPass)
{
    App();
    TestServers& servers = SharedServers();
    TvlServer server;
    server.VersionNumber = "1.00.00";  // not newer: the check ends after the server information
    // A 20000-character message makes the server information span several read passes.
    server.UpgradeMsg = std::string(20000, 'm');
    TempFolder folder;
    platform::SaveModelFile(folder.file("buffer.inf"), server);
    const std::string bytes = ReadFile(folder.file("buffer.inf"));
    servers.PutFile("buffer/buffer.inf", bytes);
    const auto size = static_cast<std::int64_t>(bytes.size());

    // With 0 the first pass is the transfer layer's own 12288 bytes, and a configured 4096 gives
    // 4096.
    const std::pair<int, std::int64_t> cases[] = {{0, 12288}, {4096, 4096}};
    for (const auto& [configured, block] : cases) {
        SCOPED_TRACE(configured);
        std::vector<std::int64_t> passes;
        TtqVellum engine;
        // No schedule, silent mode and no messages let the check run without any prompt.
        engine.SetSchedule(TvlSchedule::schNone);
        engine.SetRunMode(TvlRunMode::rmSilent);
        engine.SetShowMessages(0);
        engine.SetViewFactory([&](UpdateJob&) { return std::make_unique<RecordingView>(passes); });
        engine.SetURLProtocol(TvlProtocol::pHTTP);
        engine.SetPort(servers.HttpPort());
        engine.SetURLPath("127.0.0.1/buffer");
        engine.SetURLFile("buffer.inf");
        engine.SetTransferBufferSize(configured);
        engine.CheckForUpdate(false);
        ASSERT_EQ(engine.Job().LastCheck().outcome, UpdateJob::CheckOutcome::NoUpdate);
        ASSERT_GE(passes.size(), 2u);
        EXPECT_EQ(passes.front(), block);
        // The counts are cumulative, so the last one equals the size of the whole file.
        EXPECT_EQ(passes.back(), size);
    }
}

}  // namespace
}  // namespace vellum::test
