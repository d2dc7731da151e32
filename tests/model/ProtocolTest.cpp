// Protocol text as the files hold it, and what each protocol stands for.
#include <gtest/gtest.h>

#include <optional>

#include "model/Protocol.h"

namespace vellum {
namespace {

TEST(Protocol, ReadFromTheTextsTheFilesHold)
{
    struct Case {
        const char* text;
        std::optional<TvlProtocol> protocol;
    } cases[] = {
        {"http:", TvlProtocol::pHTTP},      {"https:", TvlProtocol::pHTTPS},   {"ftp:", TvlProtocol::pFTP},
        {"file:", TvlProtocol::pFILE},      {" HTTPS: ", TvlProtocol::pHTTPS}, {"ftp://", TvlProtocol::pFTP},
        {"File://", TvlProtocol::pFILE},    {"http", TvlProtocol::pHTTP},      {" file ", TvlProtocol::pFILE},
        {"", std::nullopt},                 {"gopher:", std::nullopt},         {"http:ftp:", std::nullopt},
        {"http:/", std::nullopt},           {"file:///", std::nullopt},        {"https:x", std::nullopt},
        {"ht tp:", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProtocolFromText(c.text), c.protocol) << '"' << c.text << '"';
        EXPECT_EQ(IsFileProtocol(c.text), c.protocol == TvlProtocol::pFILE) << '"' << c.text << '"';
    }
}

TEST(Protocol, SchemePrefixAndDefaultPort)
{
    struct Case {
        TvlProtocol protocol;
        const char* scheme;
        const char* prefix;
        int port;
    } cases[] = {
        {TvlProtocol::pHTTP, "http", "http://", 80},
        {TvlProtocol::pHTTPS, "https", "https://", 443},
        {TvlProtocol::pFTP, "ftp", "ftp://", 21},
        {TvlProtocol::pFILE, "file", "file://", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProtocolScheme(c.protocol), c.scheme);
        EXPECT_EQ(ProtocolUrlPrefix(c.protocol), c.prefix);
        // The file protocol is expected to have default port 0, unlike the three network schemes.
        EXPECT_EQ(DefaultPort(c.protocol), c.port);
        // What the manager writes reads back as the same protocol.
        EXPECT_EQ(ProtocolFromText(std::string(c.scheme) + ":"), c.protocol);
    }
}

}  // namespace
}  // namespace vellum
