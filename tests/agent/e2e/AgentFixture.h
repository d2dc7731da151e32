#pragma once
// What the agent's end-to-end tests share: a product folder as a publisher ships it (the test
// product, vl.exe as the manager writes it, a vl.inf written through the model), an update to
// 1.01 with two files served by the test servers, and helpers that run vl.exe, wait for the
// programs it starts and read what they left behind.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "servers/TestServers.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace vellum::test {

using Lines = std::vector<std::string>;

// The variable through which the agent's build made for tests (vellum-agent-test) takes the
// answers to its questions, in order, separated by commas ("Yes,Ok"); with it, no box is shown.
inline constexpr const char* kAnswersVariable = "VL_TEST_ANSWERS";

// The parameters the configuration gives the product, and how the product records them.
inline constexpr const char* kLaunchParams = "--mode \"two words\" plain";
inline constexpr const char* kLaunchedArgs = "args=[--mode][two words][plain]";

struct AgentRun {
    int exitCode = -1;
    std::string out;  // what vl.exe wrote to stdout
    std::string err;  // and to stderr
};

class AgentE2eTest : public ::testing::Test {
protected:
    // A test that runs a table of cases calls TearDown and SetUp again before each case.
    void SetUp() override;
    void TearDown() override;

    // ---- The product folder ----
    std::string Dir() const { return productDir_->path().string() + "/"; }
    // Writes `client` as Dir() + "vl.inf" and keeps its bytes for VlInfUnchanged().
    void WriteClient();
    bool VlInfUnchanged() const;

    // ---- The update ----
    // Fills `server` with an update to 1.01 over `protocol` ("http:", "ftp:" with the FTP
    // server's login, "file:") with two files: data.txt replaces the product's own,
    // lib/extra.dat is new.
    void MakeServer(TvlServer& server, const std::string& protocol) const;
    // Places the server information file and the listed files where the server's protocol finds
    // them, and points the configuration's entry there: below /<test path>/ on nginx or the FTP
    // server (files below files/), or Served() for the file protocol. A listed file's bytes are
    // NewContent(name) unless `contents` gives them.
    void Publish(const TvlServer& server, const std::map<std::string, std::string>& contents = {});
    // Places `name` beside the server information file Publish placed (a signature file, say).
    void PublishBeside(const std::string& name, const std::string& bytes);
    std::string Served() const { return served_->path().string() + "/"; }
    // The path below which this test's update lies on nginx: "/agent<n>/".
    std::string HttpPath() const { return "/" + path_ + "/"; }
    static std::string NewContent(const std::string& name);
    // Both files of the update in place, with their new content / both as before the update.
    void ExpectUpdated() const;
    void ExpectNotUpdated() const;
    // nginx's answered requests whose path starts with HttpPath() + `under`, waiting up to two
    // seconds for `atLeast` of them (nginx logs a request after it has answered it).
    Lines Requests(const std::string& under, std::size_t atLeast = 0) const;

    // ---- Running ----
    // Runs vl.exe with `args`, `answers` for its questions, and waits for it to end (a minute at
    // most). Then waits until every program it started has ended too: the updater, the relaunched
    // vl.exe and the product (see WaitQuiet). Without `answers` (nullopt), no script answers and
    // vl.exe asks as it would a user.
    AgentRun RunAgent(const Lines& args = {}, const std::optional<std::string>& answers = std::string());
    // The two halves of RunAgent: vl.exe started, and waited for (with what it started).
    pid_t StartAgent(const Lines& args = {}, const std::optional<std::string>& answers = std::string());
    AgentRun WaitAgent(pid_t pid);
    // Waits until no program from the test's folders runs apart from those StartProduct started.
    void WaitQuiet();
    // Starts the product from the product folder (or a copy of it in `folder`) with `args`, as the
    // user would, and waits until it has recorded its start. It is ended (SIGKILL) at the end of
    // the test.
    pid_t StartProduct(const Lines& args, const std::string& folder = {});
    bool Running(pid_t pid) const;

    // ---- What was left ----
    // The product's runs, oldest first, without the process id: "nice=<n> args=[a][b]".
    Lines ProductRuns() const;
    // The process ids of the product's runs, oldest first.
    std::vector<pid_t> ProductPids() const;
    // Waits up to `limit` until the product has recorded `count` runs; true when it has.
    bool WaitForProductRuns(std::size_t count, std::chrono::milliseconds limit) const;
    // The record lines of the product process `pid` after its start ("term", "term-ignored").
    Lines ProductEvents(pid_t pid) const;
    // The questions vl.exe asked in this test, "<title> / <text>" (line breaks as "|").
    Lines Questions() const;
    // The lines of the engine log in the product folder.
    Lines Log() const;
    std::string LogText() const;

    TestServers& servers = SharedServers();
    TvlClient client;  // the configuration the tests adjust before WriteClient()

private:
    // Fresh at every SetUp, so that a test may run SetUp again for each case of a table.
    std::unique_ptr<TempFolder> productDir_, served_, records_;
    std::string path_;
    std::string record_;
    std::string questions_;
    std::string vlInfBytes_;
    std::vector<pid_t> products_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    int runs_ = 0;
    std::map<pid_t, int> agentRuns_;  // vl.exe started by StartAgent, and the number of its run
};

// The bytes of a file, or empty text when there is none.
std::string ContentOf(const std::string& path);
// A socket listening on a free port of 127.0.0.1 with `backlog`, its port in `port`; -1 (and a
// test failure) when none could be had.
int ListenOnLoopback(int backlog, int& port);
// Waits up to half a minute until vl.log in `folder` has a line with `text`.
bool WaitForLogLine(const std::string& folder, const std::string& text);
// The bytes of a server information file as the manager saves it.
std::string StreamOf(const TvlServer& server);

// The nice value the test runs at: vl.exe and what it starts should run at it too.
int OwnNice();
// What the product records of a start with the configuration's parameters, at the test's nice value.
std::string Launched();
// "hh:mm" as a TDateTime of the time of day `offset` from now, in local time.
TDateTime TimeOfDayFromNow(std::chrono::minutes offset);

}  // namespace vellum::test
