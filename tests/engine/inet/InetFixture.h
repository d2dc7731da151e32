#pragma once
// The base of the transfer tests: fresh transfer settings pointing at the shared test servers,
// a scripted user, the engine log in the sandbox, and a check that no descriptor or temporary
// file outlives a test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/InetTransfer.h"
#include "platform/ScriptedPrompter.h"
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

    void SetUp() override;
    void TearDown() override;

    TransferSettings& Settings() { return InetSettings(); }
    TestServers& Servers() { return *servers_; }

    // Fetches `url` into target() with the given server port (the URL's own port is not used),
    // recording every progress call in passes.
    bool Fetch(const std::string& url, int port);
    std::string Target() const { return folder_.file("target.bin"); }
    std::string TargetBytes() const { return ReadFile(Target()); }
    bool TargetExists() const { return std::filesystem::exists(std::filesystem::symlink_status(Target())); }
    // Transfers through the HTTP proxy at 127.0.0.1:`port`, with an empty bypass list.
    void UseProxy(int port);

    // The engine log, line by line; empty when it was not written.
    std::vector<std::string> LogLines() const;
    // The messages the scripted user was shown (texts only).
    std::vector<std::string> Messages() const;

    platform::ScriptedPrompter user;
    std::vector<Pass> passes;

private:
    TestServers* servers_ = nullptr;
    TempFolder folder_;
    std::size_t descriptors_ = 0;
    std::size_t tempEntries_ = 0;
};

// The number of open descriptors of this process.
std::size_t OpenDescriptors();


}  // namespace vellum::test
