#pragma once
// The parts of a transfer's URL.
#include <optional>
#include <string>
#include <string_view>

namespace vellum {

struct InetUrlParts {
    std::string fullUrl;    // exactly as passed to InetDownloadFile
    std::string scheme;     // without colon and slashes, lower case: "http"
    std::string host;
    std::string path;       // canonical, without query or fragment: "/pub/updates/update_01.inf"
    std::string fileName;   // "update_01.inf"
    std::string directory;  // "pub/updates/"
};

// Canonicalises `url` ("\" read as "/", as in paths; unsafe characters escaped, blanks become
// %20; "." and ".." segments resolved) and splits it. Query, fragment, login and port of the URL are dropped. nullopt when
// the URL cannot be split or has no host.
std::optional<InetUrlParts> InetCrackUrl(const std::string& url);

// The path after its last "/" or "\"; the whole path when it has none.
std::string ExtractUrlFileName(std::string_view path);
// The path up to and including its last "/" or "\" (empty when it has none), without one
// leading "/" or "\".
std::string ExtractUrlDirectory(std::string_view path);

// The URL of `file` in the folder `location` of a server, reached by `scheme` ("http", "ftp"):
// `location` is the host and folder as the publisher wrote them ("example.com:8080/my app/"),
// `file` a name in that folder ("sub\setup.sh"). Written by libcurl's URL API as the transfer reads
// every URL (see InetCrackUrl): "\" is "/", blanks and other unsafe characters are escaped, "."
// and ".." segments are resolved, the scheme is in lower case. A "?" or "#" in `file` is part of
// the name, not a query or a fragment. Blanks around the whole are dropped. When libcurl cannot
// read the result (no host, say), the text joined as it is: the transfer fails on it as on any
// URL it cannot read.
std::string BuildUrl(std::string_view scheme, std::string_view location, std::string_view file = {});

// `url` as it is written to the log: canonical, without the login written in it and with the
// port the transfer uses (`port`; 0: the URL's own), unless that is the scheme's default. The
// login-free `url` when it cannot be split.
std::string UrlForLog(const std::string& url, int port);

// `location` (a URL as the publisher wrote it: "http://example.com/myapp/") as it is shown to a
// person, with the port a transfer to it uses: `port` (0: the scheme's) is written after the host
// unless it is the scheme's default, and a port written in `location` gives way to it, as it does
// in the transfer. Everything else stays as written. A location without "://" (a folder of this
// computer) is returned as it is.
std::string LocationWithPort(const std::string& location, int port);

// `url`, a web page's address, as it is handed to a browser: unsafe characters escaped, read by
// libcurl's URL API whatever its scheme; nothing when it cannot be read (no scheme, no host).
std::optional<std::string> WebAddress(const std::string& url);

// `url` without the login written in it ("ftp://user:secret@host/x" gives "ftp://host/x").
std::string UrlWithoutLogin(std::string_view url);

}  // namespace vellum
