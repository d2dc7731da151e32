// The fixture itself: every server answers, checked with the curl command-line tool.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "servers/TestServers.h"

namespace vellum::test {
namespace {

// Runs curl with `args` and returns what it printed (the HTTP status with -w).
std::string Curl(const std::string& args)
{
    std::string command = "curl -s -o /dev/null -w '%{http_code}' " + args;
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::array<char, 256> buf{};
    while (size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        out.append(buf.data(), n);
    ::pclose(pipe);
    return out;
}

TEST(TestServers, EveryServerAnswers)
{
    auto& s = SharedServers();
    s.PutFile("hello.txt", "hello\n");
    s.PutFile("auth/hello.txt", "secret\n");
    s.PutFtpFile("dir/hello.txt", "ftp\n");
    const std::string ca = " --cacert " + s.CaFile().string() + " ";
    const std::string httpLogin = std::string(" -u ") + TestServers::kHttpUser + ":" + TestServers::kHttpPassword;
    const std::string proxy = " -x 127.0.0.1:" + std::to_string(s.ProxyPort()) + " --noproxy '' ";

    struct Case {
        std::string args;
        std::string status;
    } cases[] = {
        {s.HttpUrl() + "/hello.txt", "200"},
        {s.HttpUrl() + "/missing.txt", "404"},
        {s.HttpUrl() + "/bad", "400"},
        {s.HttpUrl() + "/moved/hello.txt", "302"},
        {s.HttpUrl() + "/to-https/hello.txt", "302"},
        {s.HttpUrl() + "/auth/hello.txt", "401"},
        {s.HttpUrl() + "/auth/hello.txt" + httpLogin, "200"},
        {"-L " + s.HttpUrl() + "/cookie/start", "403"},
        {"-L -b '' " + s.HttpUrl() + "/cookie/start", "200"},
        {ca + s.HttpsUrl() + "/hello.txt", "200"},
        {ca + s.HttpsWrongNameUrl() + "/hello.txt", "000"},
        {ca + s.HttpsExpiredUrl() + "/hello.txt", "000"},
        {ca + s.HttpsUntrustedUrl() + "/hello.txt", "000"},
        {ca + "-k " + s.HttpsUntrustedUrl() + "/hello.txt", "200"},
        {proxy + s.HttpUrl() + "/hello.txt", "407"},
        {proxy + "-U " + TestServers::kProxyUser + ":" + TestServers::kProxyPassword + " " + s.HttpUrl() + "/hello.txt",
         "200"},
        {s.OddUrl() + "/nolength/100", "200"},
        {std::string("-u ") + TestServers::kFtpUser + ":" + TestServers::kFtpPassword + " " + s.FtpUrl() +
             "/dir/hello.txt",
         "226"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Curl(c.args), c.status) << c.args;

    // Plain, valid HTTPS, untrusted HTTPS with -k, and through the proxy.
    EXPECT_EQ(s.HttpLog("/hello.txt", 4).size(), 4u);
    EXPECT_EQ(s.OddLog("/nolength/100", 1).size(), 1u);
}

TEST(TestServers, PatternBytesRepeatEvery251)
{
    std::string p = PatternBytes(600);
    EXPECT_EQ(static_cast<unsigned char>(p[250]), 250u);
    EXPECT_EQ(p[251], 0);
    EXPECT_EQ(p.substr(251, 251), p.substr(0, 251));
}

}  // namespace
}  // namespace vellum::test
