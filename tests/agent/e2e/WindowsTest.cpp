// vl.exe loads Qt Widgets and Qt Gui only in a run that may show a window: a hidden run, or one
// without a display, maps neither. Looked at in the running agent while it checks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "AgentFixture.h"

namespace vellum::test {
namespace {

// The Qt libraries process `pid` has mapped, by name without the version: "libQt6Core", ...
std::set<std::string> QtLibrariesOf(pid_t pid)
{
    std::set<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find("/libQt6");
        if (at != std::string::npos)
            found.insert(line.substr(at + 1, line.find(".so", at) - at - 1));
    }
    return found;
}

// A port on 127.0.0.1 whose first connection the test takes: the agent is then in its check, with
// its application object and (when it may show one) its wizard made.
class CheckCatcher {
public:
    CheckCatcher() { listener_ = ListenOnLoopback(4, port_); }
    ~CheckCatcher()
    {
        Hangup();
        if (listener_ >= 0)
            ::close(listener_);
    }
    int Port() const { return port_; }
    // Waits up to ten seconds for the check's connection; false when none came.
    bool Caught()
    {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1)
            return false;
        connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return connection_ >= 0;
    }
    // Closes the connection unanswered: the check fails and the run ends.
    void Hangup()
    {
        if (connection_ >= 0)
            ::close(connection_);
        connection_ = -1;
    }

private:
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
};

TEST_F(AgentE2eTest, WindowsAreLoadedOnlyWhenOneMayBeShown)
{
    struct Case {
        const char* name;
        TvlRunMode mode;
        bool display;  // the tests' offscreen platform stands for a desktop
        bool windows;
    };
    const Case cases[] = {
        {"hidden, no display", TvlRunMode::rmHide, false, false},
        {"hidden, a display", TvlRunMode::rmHide, true, false},
        {"normal, no display", TvlRunMode::rmNormal, false, false},
        {"silent, no display", TvlRunMode::rmSilent, false, false},
        {"normal, a display", TvlRunMode::rmNormal, true, true},
        {"silent, a display", TvlRunMode::rmSilent, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const ScopedEnv noDisplay("DISPLAY", nullptr);
        const ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
        const ScopedEnv platform("QT_QPA_PLATFORM", c.display ? "offscreen" : nullptr);
        CheckCatcher server;
        client.RunMode = c.mode;
        client.AutoCheckDelay = 0;
        TInfoFile& entry = client.InfoFiles.Item(0);
        entry.URLPrefix = "http:";
        entry.URL = "127.0.0.1/caught";
        entry.Port = server.Port();
        WriteClient();

        const pid_t agent = StartAgent();
        ASSERT_GT(agent, 0);
        ASSERT_TRUE(server.Caught()) << "the agent did not check";
        const std::set<std::string> mapped = QtLibrariesOf(agent);
        server.Hangup();
        WaitAgent(agent);

        EXPECT_TRUE(mapped.count("libQt6Core")) << "not the agent's map";
        EXPECT_EQ(mapped.count("libQt6Widgets"), c.windows ? 1u : 0u);
        EXPECT_EQ(mapped.count("libQt6Gui"), c.windows ? 1u : 0u);
        EXPECT_EQ(ProductRuns().size(), 1u);
    }
}

}  // namespace
}  // namespace vellum::test
