#include "inet/InetUrl.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "utils/UtilsPaths.h"
#include "model/Text.h"

namespace vellum {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Escapes what may not stand in a URL as it is: controls, blanks, bytes above 127 and a few
// delimiters; a "\" becomes "/" (a FileName such as "subdir\filename.exe" names a sub-folder).
// Existing escapes ("%41") are kept.
std::string EscapeUnsafe(std::string_view url)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += '/';
        } else if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>`{}|^", c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

// A name's "?" and "#" as escapes, so that they stay in the path.
std::string EscapeQueryMarks(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        if (ch == '?')
            out += "%3F";
        else if (ch == '#')
            out += "%23";
        else
            out += ch;
    }
    return out;
}

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned int flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
        return std::nullopt;
    std::string value = text;
    curl_free(text);
    return value;
}

size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

// The port a URL of `scheme` has when none is written; 0 when libcurl does not know the scheme.
int DefaultPort(const std::string& scheme)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, (scheme + "://localhost/").c_str(), 0) != CURLUE_OK)
        return 0;
    const auto port = Part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return port ? std::atoi(port->c_str()) : 0;
}

}  // namespace


std::optional<InetUrlParts> InetCrackUrl(const std::string& url)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle)
        return std::nullopt;
    const std::string escaped = EscapeUnsafe(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = Part(handle.get(), CURLUPART_SCHEME);
    auto host = Part(handle.get(), CURLUPART_HOST);
    auto path = Part(handle.get(), CURLUPART_PATH);
    if (!scheme || !host || host->empty() || !path)
        return std::nullopt;
    InetUrlParts parts;
    parts.fullUrl = url;
    parts.scheme = *scheme;
    parts.host = *host;
    parts.path = *path;
    parts.fileName = ExtractUrlFileName(parts.path);
    parts.directory = ExtractUrlDirectory(parts.path);
    return parts;
}

std::string BuildUrl(std::string_view scheme, std::string_view location, std::string_view file)
{
    const std::string joined =
        TrimText(std::string(scheme) + "://" + std::string(location) + EscapeQueryMarks(file));
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    const std::string escaped = EscapeUnsafe(joined);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return joined;
    return Part(handle.get(), CURLUPART_URL).value_or(joined);
}

std::optional<std::string> WebAddress(const std::string& url)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    const std::string escaped = EscapeUnsafe(TrimText(url));
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return Part(handle.get(), CURLUPART_URL);
}

std::string UrlForLog(const std::string& url, int port)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    const std::string escaped = EscapeUnsafe(url);
    char* text = nullptr;
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        (port > 0 && curl_url_set(handle.get(), CURLUPART_PORT, std::to_string(port).c_str(), 0) != CURLUE_OK) ||
        curl_url_get(handle.get(), CURLUPART_URL, &text, CURLU_NO_DEFAULT_PORT) != CURLUE_OK)
        return UrlWithoutLogin(url);
    std::string logged = text;
    curl_free(text);
    return logged;
}

// Written by hand: libcurl's URL API would give the location back canonical (blanks escaped,
// "\" turned into "/"), while a person reads it as it was written.
std::string LocationWithPort(const std::string& location, int port)
{
    const std::size_t schemeEnd = location.find("://");
    if (schemeEnd == std::string::npos)
        return location;
    const std::size_t authority = schemeEnd + 3;
    std::size_t end = location.find_first_of("/\\?#", authority);
    if (end == std::string::npos)
        end = location.size();
    // The host follows a login written in the location; an IPv6 address is in brackets.
    const std::size_t at = location.rfind('@', end - 1);
    const std::size_t host = at != std::string::npos && at >= authority ? at + 1 : authority;
    const std::size_t bracket = location[host] == '[' ? location.find(']', host) : std::string::npos;
    std::size_t colon = location.find(':', bracket != std::string::npos && bracket < end ? bracket : host);
    if (colon >= end)
        colon = end;
    std::string scheme = location.substr(0, schemeEnd);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == end || scheme == "file")
        return location;  // no host, no port: a folder of this computer
    const bool shown = port > 0 && port != DefaultPort(scheme);
    return location.substr(0, colon) + (shown ? ":" + std::to_string(port) : std::string()) + location.substr(end);
}

std::string ExtractUrlFileName(std::string_view path)
{
    size_t sep = LastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractUrlDirectory(std::string_view path)
{
    size_t sep = LastSeparator(path);
    return sep == std::string_view::npos ? std::string() : StripLeadingSlash(path.substr(0, sep + 1));
}

// Written by hand: it serves the URLs that libcurl's URL API (which UrlForLog uses to drop a
// login) refuses to parse, and it keeps the rest of the URL exactly as written.
std::string UrlWithoutLogin(std::string_view url)
{
    size_t authority = url.find("://");
    if (authority == std::string_view::npos)
        return std::string(url);
    authority += 3;
    size_t end = url.find_first_of("/?#", authority);
    size_t at = url.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < authority)
        return std::string(url);
    return std::string(url.substr(0, authority)) + std::string(url.substr(at + 1));
}

}  // namespace vellum
