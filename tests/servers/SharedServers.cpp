// The one server set of a test program: started at first use, stopped when the tests end (before
// the test main removes the sandbox the servers keep their files in).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <stdlib.h>

#include "servers/TestServers.h"

namespace vellum::test {
namespace {

std::unique_ptr<TestServers>& Instance()
{
    static std::unique_ptr<TestServers> servers;
    return servers;
}

class StopServers : public ::testing::Environment {
public:
    void TearDown() override { Instance().reset(); }
};

[[maybe_unused]] const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new StopServers);

}  // namespace

TestServers& SharedServers()
{
    auto& servers = Instance();
    if (!servers) {
        std::string templ = (std::filesystem::temp_directory_path() / "servers-XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("mkdtemp failed for " + templ);
        servers = std::make_unique<TestServers>(templ);
    }
    return *servers;
}

}  // namespace vellum::test
