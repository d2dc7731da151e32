// Splitting a transfer's URL.
#include <gtest/gtest.h>

#include "inet/InetUrl.h"
#include "model/Text.h"

namespace vellum {
namespace {

TEST(InetCrackUrl, SplitsAndCanonicalises)
{
    struct Case {
        std::string url, scheme, host, path, fileName, directory;
    } cases[] = {
        {"http://example.com/pub/updates/update_01.inf", "http", "example.com", "/pub/updates/update_01.inf",
         "update_01.inf", "pub/updates/"},
        {"http://example.com/pub/update.inf?x=1#top", "http", "example.com", "/pub/update.inf", "update.inf", "pub/"},
        {"HTTPS://user:secret@Example.com:8443/a/b", "https", "Example.com", "/a/b", "b", "a/"},
        {"http://example.com/my updates/new file.inf", "http", "example.com", "/my%20updates/new%20file.inf",
         "new%20file.inf", "my%20updates/"},
        {"http://example.com/a/./b/../c.inf", "http", "example.com", "/a/c.inf", "c.inf", "a/"},
        {"ftp://127.0.0.1/a/b/file.inf", "ftp", "127.0.0.1", "/a/b/file.inf", "file.inf", "a/b/"},
        {"http://example.com/file.inf", "http", "example.com", "/file.inf", "file.inf", ""},
        {"http://example.com", "http", "example.com", "/", "", ""},
        // "\" reads as "/", as in paths (a FileName "subdir\filename.exe").
        {"http://example.com/pub/subdir\\filename.exe", "http", "example.com", "/pub/subdir/filename.exe",
         "filename.exe", "pub/subdir/"},
        {"ftp://127.0.0.1\\a\\file.inf", "ftp", "127.0.0.1", "/a/file.inf", "file.inf", "a/"},
    };
    for (const auto& c : cases) {
        auto parts = InetCrackUrl(c.url);
        ASSERT_TRUE(parts) << c.url;
        EXPECT_EQ(parts->fullUrl, c.url);
        EXPECT_EQ(parts->scheme, c.scheme) << c.url;
        EXPECT_EQ(parts->host, c.host) << c.url;
        EXPECT_EQ(parts->path, c.path) << c.url;
        EXPECT_EQ(parts->fileName, c.fileName) << c.url;
        EXPECT_EQ(parts->directory, c.directory) << c.url;
    }
}

TEST(InetCrackUrl, RefusesWhatCannotBeSplit)
{
    for (const char* url : {"", "update_01.inf", "http://", "://host/x", "http://exa mple.com/x"})
        EXPECT_FALSE(InetCrackUrl(url)) << url;
}

TEST(ExtractUrlParts, SplitAtTheLastSlashOrBackslash)
{
    struct Case {
        std::string path, fileName, directory;
    } cases[] = {
        {"/pub/updates/update_01.inf", "update_01.inf", "pub/updates/"},
        {"pub\\updates\\update_01.inf", "update_01.inf", "pub\\updates\\"},
        {"\\pub/mixed\\f.inf", "f.inf", "pub/mixed\\"},
        {"update_01.inf", "update_01.inf", ""},
        {"/update_01.inf", "update_01.inf", ""},
        {"//server/f.inf", "f.inf", "/server/"},
        {"/pub/", "", "pub/"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractUrlFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(ExtractUrlDirectory(c.path), c.directory) << c.path;
    }
}

// The job's URLs: a server's folder as the publisher wrote it and a file name in it.
TEST(BuildUrl, JoinsFolderAndFileAsTheTransferReadsThem)
{
    struct Case {
        std::string scheme, location, file, url;
        bool sameAsJoined;  // the transfer requests what it requested for the text joined by hand
    } cases[] = {
        {"http", "example.com/updates/", "update_01.inf", "http://example.com/updates/update_01.inf", true},
        {"https", "example.com:8443/updates/", "a.bin", "https://example.com:8443/updates/a.bin", true},
        {"HTTP", "Example.com/x/", "y.inf", "http://Example.com/x/y.inf", true},
        {"http", "example.com/my updates/", "new file.exe", "http://example.com/my%20updates/new%20file.exe", true},
        {"http", "example.com/pub/", "subdir\\setup.sh", "http://example.com/pub/subdir/setup.sh", true},
        {"ftp", "127.0.0.1\\a\\", "file.inf", "ftp://127.0.0.1/a/file.inf", true},
        {"http", "example.com/a/b/", "../c.inf", "http://example.com/a/c.inf", true},
        {"http", "example.com/a/", "..\\..\\..\\etc\\passwd", "http://example.com/etc/passwd", true},
        {"ftp", "user:secret@127.0.0.1/pub/", "f.zip", "ftp://user:secret@127.0.0.1/pub/f.zip", true},
        {"http", "example.com/", "a%41.bin", "http://example.com/a%41.bin", true},
        {"http", "example.com/u/", "a.bin \r\n", "http://example.com/u/a.bin", true},
        {"http", "example.com/u/", "", "http://example.com/u/", true},
        {"file", "/srv/updates/", "update_01.inf", "file:///srv/updates/update_01.inf", true},
        // A name's "#" and "?" stay in the name (joined by hand, the name was cut there).
        {"http", "example.com/u/", "a#1?.exe", "http://example.com/u/a%231%3F.exe", false},
        // Nothing libcurl can read: the joined text, on which the transfer fails.
        {"http", "exa mple.com/u/", "a.bin", "http://exa mple.com/u/a.bin", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location + c.file);
        const std::string url = BuildUrl(c.scheme, c.location, c.file);
        EXPECT_EQ(url, c.url);
        const auto built = InetCrackUrl(url);
        const auto joined = InetCrackUrl(TrimText(c.scheme + "://" + c.location + c.file));
        ASSERT_EQ(built.has_value(), joined.has_value());
        if (built && c.sameAsJoined) {
            EXPECT_EQ(built->host, joined->host);
            EXPECT_EQ(built->path, joined->path);
        }
    }
}

TEST(UrlForLog, KeepsThePortInUseAndDropsTheLogin)
{
    struct Case {
        std::string url;
        int port;
        std::string expected;
    } cases[] = {
        {"http://127.0.0.1/x", 8080, "http://127.0.0.1:8080/x"},
        {"http://user:secret@127.0.0.1:1/x?a=1", 8080, "http://127.0.0.1:8080/x?a=1"},
        {"http://127.0.0.1/x", 80, "http://127.0.0.1/x"},
        {"https://127.0.0.1/x", 443, "https://127.0.0.1/x"},
        {"ftp://user:secret@127.0.0.1/a\\b.inf", 2121, "ftp://127.0.0.1:2121/a/b.inf"},
        {"http://127.0.0.1:81/x", 0, "http://127.0.0.1:81/x"},
        {"http://user:secret@/x", 80, "http:///x"},  // cannot be split: only the login goes
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlForLog(c.url, c.port), c.expected) << c.url;
}

TEST(LocationWithPort, ShowsThePortTheTransferUsesAndKeepsTheRestAsWritten)
{
    struct Case {
        std::string location;
        int port;
        std::string expected;
    } cases[] = {
        {"http://127.0.0.1/myapp/", 27843, "http://127.0.0.1:27843/myapp/"},
        {"http://127.0.0.1/myapp/", 80, "http://127.0.0.1/myapp/"},  // the scheme's own
        {"http://127.0.0.1/myapp/", 0, "http://127.0.0.1/myapp/"},   // 0: the scheme's
        {"https://example.com/x/", 443, "https://example.com/x/"},
        {"https://example.com/x/", 80, "https://example.com:80/x/"},
        {"ftp://example.com/x/", 21, "ftp://example.com/x/"},
        {"FTP://example.com/x/", 2121, "FTP://example.com:2121/x/"},
        // A port written in the location is not the one the transfer uses.
        {"http://example.com:81/x/", 8080, "http://example.com:8080/x/"},
        {"http://example.com:81/x/", 0, "http://example.com/x/"},
        {"http://example.com", 8080, "http://example.com:8080"},
        {"http://user:secret@example.com/x/", 8080, "http://user:secret@example.com:8080/x/"},
        {"http://[::1]/x/", 8080, "http://[::1]:8080/x/"},
        // As the publisher wrote it: blanks and "\" stay; "\" ends the host as "/" does.
        {"http://example.com\\my updates\\", 8080, "http://example.com:8080\\my updates\\"},
        // Folders of this computer have no port.
        {"/srv/updates/", 8080, "/srv/updates/"},
        {"file:///srv/updates/", 8080, "file:///srv/updates/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocationWithPort(c.location, c.port), c.expected) << c.location << " " << c.port;
}

TEST(UrlWithoutLogin, DropsUserAndPasswordOnly)
{
    struct Case {
        std::string url, expected;
    } cases[] = {
        {"ftp://user:secret@host/x.inf", "ftp://host/x.inf"},
        {"http://user@host:81/x?a=b@c", "http://host:81/x?a=b@c"},
        {"http://host/x@y", "http://host/x@y"},
        {"http://a:b@c@host", "http://host"},
        {"no scheme@host", "no scheme@host"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlWithoutLogin(c.url), c.expected) << c.url;
}

}  // namespace
}  // namespace vellum
