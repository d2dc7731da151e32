// The mapping of the configuration and one entry onto the engine's component, property by
// property, and the entries it cannot map.
#include <gtest/gtest.h>

#include <functional>

#include "ComponentMapping.h"
#include "engine/TtqVellum.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"

namespace vellum::agent {
namespace {

// Both overloads turn values into text, so that every case compares two strings and a mismatch
// prints readably.
std::string Text(bool value) { return value ? "true" : "false"; }
std::string Text(int value) { return std::to_string(value); }

// Each setting of the configuration and of the entry gets a distinct value, so that a property
// taken from the wrong source shows up as a mismatch.
TEST(AgentComponentMapping, EveryPropertyComesFromTheEntryOrTheConfiguration)
{
    TvlClient client;
    client.AppName = "My App - Pro";
    client.AppFile = "myapp";
    client.MsgStrs = {"My caption", "Checking..."};
    // Only mNoFile is set here; the mapping is expected to add mPromptCancel to it.
    client.ShowMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mNoFile));
    client.AccessType = TvlAccessType::atUseProxy;
    client.ProxyServer = "proxy.example";
    client.ProxyPort = 3128;
    client.ProxyBypass = "localhost";
    client.ProxyUsername = "pu";
    // Passwords are held scrambled; the cases apply ScrambleText to the component's value and
    // expect the plain text back.
    client.ProxyPassword = ScrambleText("pp");
    client.CacheOptions = static_cast<TvlCacheOptions>(Bit(TvlCacheOption::coAlwaysReload));
    client.InternetOptions = static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection));
    client.ThreadPriority = TThreadPriority::tpHigh;
    client.TransferBufferSize = 4096;
    client.WarnOnCancel = true;
    client.WarnOnRestart = false;
    client.LogFile = false;
    client.CreateBackup = true;
    client.RunMode = TvlRunMode::rmSilent;
    client.StayOnTop = false;
    client.HideFileLocation = true;
    client.CheckSecurityCode = true;
    client.SecurityCode = "{code}";
    client.Schedule = TvlSchedule::schWeek;
    // CloseEXE and LaunchApp are set to false so that the cases can show the mapping turns both on
    // regardless of the configuration.
    client.CloseEXE = false;
    client.LaunchApp = false;
    client.LaunchParams = "--product-args";
    TInfoFile& entry = client.InfoFiles.Add();
    entry.URLPrefix = "ftp:";
    // The URL has no trailing slash; the component's path is expected to end with one.
    entry.URL = "127.0.0.1/pub";
    entry.FileName = "update_02.inf";
    entry.Port = 2121;
    entry.Login = true;
    entry.UserName = "user";
    entry.Password = ScrambleText("secret");
    entry.VersionControl = TvlVersionControl::byVersion;
    entry.VersionNumber = "1.00";
    entry.VersionDate = "2006-10-01 21:08:42";
    entry.FTPPassive = true;

    TtqVellum c;
    std::string error;
    // ConfigureComponent returns false and fills the error when the entry cannot be mapped.
    ASSERT_TRUE(ConfigureComponent(c, client, entry, &error)) << error;

    const TvlShowMessages shown =
        static_cast<TvlShowMessages>(Bit(TvlShowMessage::mNoFile) | Bit(TvlShowMessage::mPromptCancel));
    // Each case pairs the component's value with the expected one, both as text; Msg(27) lies
    // beyond the two messages configured and is expected to keep its own text, and the schedule,
    // close and relaunch cases expect the agent's fixed values rather than the configuration's.
    const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
        {"protocol", {Text(static_cast<int>(c.URLProtocol())), Text(static_cast<int>(TvlProtocol::pFTP))}},
        {"port", {Text(c.Port()), "2121"}},
        {"path", {c.URLPath(), "127.0.0.1/pub/"}},
        {"file", {c.URLFile(), "update_02.inf"}},
        {"login", {Text(c.Login()), "true"}},
        {"user", {c.UserName(), "user"}},
        {"password", {ScrambleText(c.Password()), "secret"}},
        {"passive", {Text(c.FTPPassive()), "true"}},
        {"version control", {Text(static_cast<int>(c.VersionControl())), Text(static_cast<int>(TvlVersionControl::byVersion))}},
        {"version", {c.VersionNumber(), "1.00"}},
        {"date", {c.VersionDate(), "2006-10-01 21:08:42"}},
        {"host title", {c.HostTitle(), "My App - Pro"}},
        {"registry name", {c.RegistryName(), "My App - Pro"}},
        {"caption", {c.Msg(0), "My caption"}},
        {"message 1", {c.Msg(1), "Checking..."}},
        {"message kept", {c.Msg(27), "A newer version of this software was not found."}},
        {"messages, installs only when completed", {Text(static_cast<int>(c.ShowMessages())), Text(static_cast<int>(shown))}},
        {"access", {Text(static_cast<int>(c.AccessType())), Text(static_cast<int>(TvlAccessType::atUseProxy))}},
        {"proxy", {c.ProxyServer(), "proxy.example"}},
        {"proxy port", {Text(c.ProxyPort()), "3128"}},
        {"bypass", {c.ProxyBypass(), "localhost"}},
        {"proxy user", {c.ProxyUsername(), "pu"}},
        {"proxy password", {ScrambleText(c.ProxyPassword()), "pp"}},
        {"cache", {Text(static_cast<int>(c.CacheOptions())), Text(static_cast<int>(client.CacheOptions))}},
        {"internet", {Text(static_cast<int>(c.InternetOptions())), Text(static_cast<int>(client.InternetOptions))}},
        {"priority", {Text(static_cast<int>(c.ThreadPriority())), Text(static_cast<int>(TThreadPriority::tpHigh))}},
        {"buffer", {Text(c.TransferBufferSize()), "4096"}},
        {"warn cancel", {Text(c.WarnOnCancel()), "true"}},
        {"warn restart", {Text(c.WarnOnRestart()), "false"}},
        {"log", {Text(c.LogFile()), "false"}},
        {"backup", {Text(c.CreateBackup()), "true"}},
        {"mode", {Text(static_cast<int>(c.RunMode())), Text(static_cast<int>(TvlRunMode::rmSilent))}},
        {"on top", {Text(c.StayOnTop()), "false"}},
        {"hide location", {Text(c.HideFileLocation()), "true"}},
        {"security check", {Text(c.CheckSecurityCode()), "true"}},
        {"security code", {c.SecurityCode(), "{code}"}},
        {"registry", {Text(c.UseRegistry()), "true"}},
        // The agent keeps the schedule, and closes and starts the product itself: the component
        // checks only when told, and hands over with vl.exe closed and started again.
        {"schedule", {Text(static_cast<int>(c.Schedule())), Text(static_cast<int>(TvlSchedule::schNone))}},
        {"close vl.exe", {Text(c.CloseEXE()), "true"}},
        {"relaunch vl.exe", {Text(c.LaunchApp()), "true"}},
        {"relaunch params", {c.LaunchParams(), kRelaunchParams}},
    };
    for (const auto& [name, values] : cases)
        EXPECT_EQ(values.first, values.second) << name;
}

// Prefixes are expected to be trimmed and matched in any case, with or without "//". Port 0 means
// the protocol's default, 80, 443 or 21, and stays 0 for file; a port given is kept. An unknown,
// empty or doubled prefix is refused.
TEST(AgentComponentMapping, ProtocolsAndPorts)
{
    struct Case {
        std::string prefix;
        int port;
        bool known;
        TvlProtocol protocol;
        int expectedPort;
    } cases[] = {
        {"http:", 0, true, TvlProtocol::pHTTP, 80},
        {" HTTPS: ", 0, true, TvlProtocol::pHTTPS, 443},
        {"ftp://", 0, true, TvlProtocol::pFTP, 21},
        {"file:", 0, true, TvlProtocol::pFILE, 0},
        {"http:", 8080, true, TvlProtocol::pHTTP, 8080},
        {"gopher:", 0, false, TvlProtocol::pHTTP, 0},
        {"", 0, false, TvlProtocol::pHTTP, 0},
        {"http:ftp:", 0, false, TvlProtocol::pHTTP, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        TvlClient client;
        TInfoFile& entry = client.InfoFiles.Add();
        entry.URLPrefix = c.prefix;
        entry.Port = c.port;
        entry.FileName = "u.inf";
        TtqVellum component;
        // This file name shows whether a refused entry changed the component at all.
        component.SetURLFile("untouched.inf");
        std::string error;
        EXPECT_EQ(ConfigureComponent(component, client, entry, &error), c.known);
        // A refused entry names the unknown protocol in the error and leaves the component as it
        // was.
        if (!c.known) {
            EXPECT_NE(error.find("unknown protocol"), std::string::npos);
            EXPECT_EQ(component.URLFile(), "untouched.inf");
            continue;
        }
        EXPECT_EQ(component.URLProtocol(), c.protocol);
        EXPECT_EQ(component.Port(), c.expectedPort);
    }
}

// With Login off, the user name and password an entry holds are not passed on.
TEST(AgentComponentMapping, NoLoginWithoutTheLoginSwitch)
{
    TvlClient client;
    TInfoFile& entry = client.InfoFiles.Add();
    entry.Login = false;
    entry.UserName = "left";
    entry.Password = ScrambleText("over");
    TtqVellum component;
    // A null error pointer is accepted.
    ASSERT_TRUE(ConfigureComponent(component, client, entry, nullptr));
    EXPECT_EQ(component.UserName(), "");
    EXPECT_EQ(component.Password(), "");
}

// Anything below 256, negatives included, gives 0; from 256 up to 1 << 20 the size is kept, and
// anything larger, up to the largest int, gives 1 << 20.
TEST(AgentComponentMapping, BufferSizes)
{
    const std::pair<int, int> cases[] = {{0, 0}, {-5, 0}, {255, 0}, {256, 256}, {4096, 4096},
                                         {1 << 20, 1 << 20}, {(1 << 20) + 1, 1 << 20}, {2147483647, 1 << 20}};
    for (const auto& [configured, block] : cases)
        EXPECT_EQ(TransferBlockSize(configured), block) << configured;
}

}  // namespace
}  // namespace vellum::agent
