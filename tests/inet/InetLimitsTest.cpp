// What a server cannot make a transfer do: ask again and again by alternating its statuses, hold
// it with a trickle of bytes past its deadline or below its speed floor, or keep it from seeing
// the Cancel button while it waits.
#include <algorithm>
#include <chrono>
#include <optional>

#include "InetFixture.h"

namespace vellum::test {
namespace {

using Clock = std::chrono::steady_clock;
using platform::Login;
using platform::MsgResult;

// Measures on the steady clock, which does not jump when the wall clock is set, so the time limits
// below cannot pass or fail because of a clock change.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class InetLimitsTest : public InetTest {
protected:
    std::string Url(const std::string& path) { return Servers().OddUrl() + path; }
    // The requests the odd server logged for `path` (it logs each before answering it).
    std::size_t Requests(const std::string& path) { return Servers().OddLog(path + " ").size(); }
    // Compares whole lines, so a line that merely contains `line` does not count.
    bool Logged(const std::string& line)
    {
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// The odd server answers each request of a case with the next status of its cycle. The engine has
// to stop once a status comes round again, with no more than one login dialog for the server and
// one for the proxy. For example, "404/401/407" typed: 404, then 401 (dialog one), then 407
// (dialog two), then 404 again, which ends it after four requests.
TEST_F(InetLimitsTest, AlternatingStatusesAreAnsweredOnceEach)
{
    // Only the password-request bit is set, so login dialogs may appear and no other message does.
    const TvlShowMessages askLogin = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mPasswordRequest));
    struct Case {
        const char* cycle;
        bool configured;  // logins configured, else typed into the dialog
        std::size_t requests;
        const char* statuses;
        // Login dialogs expected, which is zero whenever logins are configured, since then nothing
        // needs typing.
        std::size_t dialogs;
    } cases[] = {
        {"401/404", true, 3, "401, 404, 401", 0},
        {"401/407", true, 3, "401, 407, 401", 0},
        {"404/401/407", true, 4, "404, 401, 407, 404", 0},
        {"401/404", false, 3, "401, 404, 401", 1},
        {"404/401/407", false, 4, "404, 401, 407, 404", 2},
    };
    // A fresh path for each case keeps the odd server's log counts for one case apart from the
    // others, because that log is never cleared.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cycle) + (c.configured ? " configured" : " typed"));
        const std::string path = "/cycle/case" + std::to_string(n++) + "/" + c.cycle;
        // The engine log is removed first, so `LogLines().front()` is this case's first line.
        std::filesystem::remove(LogPath());
        user.asked.clear();
        // Two answers are enough for the server dialog and the proxy dialog of the longest cycle.
        user.loginAnswers = {Login{"typed", "typed-pw"}, Login{"typed", "typed-pw"}};
        // Logins typed in an earlier case would otherwise be reused and lower this case's dialog
        // count.
        typedLogins.Clear();
        Settings().showMessages = askLogin;
        // Empty names leave the engine nothing to send, so a 401 or 407 makes it open the dialog.
        Settings().userName = c.configured ? "user" : "";
        Settings().password = c.configured ? "user-pw" : "";
        Settings().proxyUserName = c.configured ? "proxy" : "";
        Settings().proxyPassword = c.configured ? "proxy-pw" : "";

        const auto start = Clock::now();
        Settings().port = Servers().OddPort();
        const TransferResult result = Download(Url(path), Target());
        EXPECT_FALSE(result.ok);
        // The bound only catches a transfer that loops or waits. A correct give-up takes a few
        // round trips.
        EXPECT_LT(SecondsSince(start), 5.0);
        EXPECT_EQ(Requests(path), c.requests);
        EXPECT_EQ(user.asked.size(), c.dialogs) << "one login dialog per server and per proxy at most";
        const std::string givenUp = std::string("The server answered ") + c.statuses + "; no further request was sent.";
        EXPECT_EQ(result.errorText, givenUp);
        ASSERT_FALSE(LogLines().empty());
        EXPECT_EQ(LogLines().front(), "Request given up. " + givenUp);
        EXPECT_FALSE(TargetExists());
    }
}

// Each case must end in about its configured limit. Both the deadline and the speed floor log code
// 28, and only the Reason line tells them apart.
TEST_F(InetLimitsTest, SlowServersEndAtTheDeadlineOrBelowTheSpeedFloor)
{
    struct Case {
        const char* what;
        std::string path;
        // `timeout` is the deadline in seconds and `lowSpeedLimit`/`lowSpeedTime` the floor and
        // how long the rate may stay under it. The speed-floor case sets `timeout` to 0 so the
        // floor alone ends it.
        long timeout, lowSpeedLimit, lowSpeedTime;
        const char* reason;
    } cases[] = {
        // 20 bytes a second: above a floor of 1, so only the deadline ends it.
        {"deadline", "/slow/100000/2/100", 1, 1, 60, "Reason: Operation timed out after "},
        {"deadline before the status", "/stall/0", 1, 0, 0, "Reason: Operation timed out after "},
        {"speed floor", "/slow/100000/2/100", 0, 1000, 1, "Reason: Operation too slow. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(LogPath());
        Settings().timeout = c.timeout;
        Settings().lowSpeedLimit = c.lowSpeedLimit;
        Settings().lowSpeedTime = c.lowSpeedTime;
        const auto start = Clock::now();
        EXPECT_FALSE(Fetch(Url(c.path), Servers().OddPort()));
        // 3.5 s lies well inside the time a server trickling at this rate would keep the transfer
        // open if neither limit held.
        EXPECT_LT(SecondsSince(start), 3.5);
        EXPECT_FALSE(TargetExists());
        EXPECT_TRUE(Logged("Error code: 28"));
        ASSERT_FALSE(Reasons().empty());
        // The last Reason is used because it belongs to the failure this case just produced.
        EXPECT_TRUE(Reasons().back().starts_with(c.reason)) << Reasons().back();
    }
}

// The Cancel button is looked at while the transfer waits for bytes, not only after a block.
TEST_F(InetLimitsTest, CancelWhileTheServerDripsEndsTheTransferAtOnce)
{
    struct Case {
        const char* what;
        std::string path;
        bool warn;
    } cases[] = {
        {"drip, no question", "/slow/100000/2/500", false},
        {"drip, question answered Yes", "/slow/100000/2/500", true},
        {"no body at all", "/stall/0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(LogPath());
        user.asked.clear();
        // The single Yes answers the warn-on-cancel question where it is asked, and goes unused
        // otherwise.
        user.messageAnswers = {MsgResult::Yes};
        Settings().warnOnCancel = c.warn;
        observer.cancel = false;
        const auto start = Clock::now();
        std::optional<Clock::time_point> pressed;
        // The callback presses Cancel once, on the first wait after 0.3 s, and records that moment
        // so the time until the transfer ends can be measured from it.
        observer.onWaiting = [&] {
            if (!pressed && SecondsSince(start) > 0.3) {
                pressed = Clock::now();
                observer.cancel = true;
            }
        };
        Settings().port = Servers().OddPort();
        const TransferResult result = Download(Url(c.path), Target());
        // The callback captures this iteration's locals by reference, so it is cleared before they
        // go out of scope.
        observer.onWaiting = {};
        ASSERT_TRUE(pressed);
        EXPECT_LT(SecondsSince(*pressed), 0.25) << "the cancel was seen at once";
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.cancelled);
        // The question appears only when `warnOnCancel` is set, and the Yes answer lets the cancel
        // go through.
        EXPECT_EQ(user.asked.size(), c.warn ? 1u : 0u);
        EXPECT_FALSE(TargetExists());
        EXPECT_EQ(LogLines(), std::vector<std::string>{}) << "a cancel is not an error";
    }
}

}  // namespace
}  // namespace vellum::test
