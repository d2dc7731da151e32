#pragma once
// The base of the transfer tests: a fresh request pointing at the shared test servers, an
// observer that records the passes and remembers typed logins as one update does, a scripted
// user, the engine log in the sandbox, and a check that no descriptor or temporary file
// outlives a test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "inet/InetTransfer.h"
#include "inet/Transfer.h"
#include "support/ScriptedPrompter.h"
#include "servers/TestServers.h"
#include "support/TempFolder.h"

namespace vellum::test {

class InetTest : public ::testing::Test {
protected:
    struct Pass {
        std::uint64_t done;
        std::uint64_t total;
        bool operator==(const Pass&) const = default;
    };

    // The observer of every transfer of a test: the Cancel button is `cancel`, the log is the
    // engine log in the sandbox, dialogs and messages go to the scripted user.
    class Observer : public RememberingObserver {
    public:
        Observer(TypedLogins& logins, platform::Prompter& user) : RememberingObserver(logins, &user) {}
        void Running(bool now) override { running = now; }
        void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t) override
        {
            if (onProgress)
                onProgress(done, total);
        }
        void Waiting() override
        {
            if (onWaiting)
                onWaiting();
        }
        bool CancelRequested() override { return cancel; }
        void CancelWithdrawn() override { cancel = false; }
        const EngineLog& Log() const override { return log; }

        EngineLog log;
        bool cancel = false;
        bool running = false;
        std::function<void(std::uint64_t done, std::uint64_t total)> onProgress;
        std::function<void()> onWaiting;  // while the transfer waits on the network
    };

    void SetUp() override;
    void TearDown() override;

    // The request of the next transfer (named as the settings it replaces).
    TransferRequest& Settings() { return transferRequest; }
    TestServers& Servers() { return *servers_; }

    // Fetches `url` into target() with the given server port (the URL's own port is not used),
    // recording every progress call in passes.
    bool Fetch(const std::string& url, int port);
    // Fetches `url` into `target` with the request as it stands; progress goes to `onProgress`.
    TransferResult Download(const std::string& url, const std::string& target,
                            std::function<void(std::uint64_t done, std::uint64_t total)> onProgress = {});
    static std::string LogPath();
    std::string Target() const { return folder_.file("target.bin"); }
    std::string TargetBytes() const { return ReadFile(Target()); }
    bool TargetExists() const { return std::filesystem::exists(std::filesystem::symlink_status(Target())); }
    // Transfers through the HTTP proxy at 127.0.0.1:`port`, with an empty bypass list.
    void UseProxy(int port);

    // The engine log, line by line, without the reason lines that follow an error (Reasons());
    // empty when it was not written.
    std::vector<std::string> LogLines() const;
    // The reason lines of the engine log ("Reason: " and libcurl's text), in order.
    std::vector<std::string> Reasons() const;
    // The messages the scripted user was shown (texts only).
    std::vector<std::string> Messages() const;

    ScriptedPrompter user;
    std::vector<Pass> passes;
    TransferRequest transferRequest;
    TypedLogins typedLogins;  // an update's memory of typed logins
    Observer observer{typedLogins, user};

private:
    std::vector<std::string> AllLogLines() const;

    TestServers* servers_ = nullptr;
    TempFolder folder_;
    std::size_t descriptors_ = 0;
    std::size_t tempEntries_ = 0;
};

// The number of open descriptors of this process.
std::size_t OpenDescriptors();


}  // namespace vellum::test
