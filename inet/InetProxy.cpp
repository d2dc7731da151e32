/*
 * Decides whether a host skips a proxy, in two ways. ProxyBypassed splits the configured bypass
 * list on commas, semicolons and blanks and matches each entry as a case-blind shell pattern.
 * EnvironmentProxy looks up the proxy variable for a scheme and drops it when InNoProxyList finds
 * the host on the no_proxy list, by a whole-name or domain-suffix match.
 */
#include "inet/InetProxy.h"

#include <fnmatch.h>

#include <initializer_list>
#include <string>

#include "model/Text.h"
#include "platform/Environment.h"

namespace vellum {
namespace {

bool Matches(const std::string& host, std::string_view entry)
{
    if (entry == "<local>")
        return host.find('.') == std::string::npos;
    // A leading dot is widened to "*.", so ".example.org" matches "a.example.org" but, since the
    // dot stays, not "example.org" itself.
    const std::string pattern = (entry.starts_with('.') ? "*" : "") + std::string(entry);
    return ::fnmatch(pattern.c_str(), host.c_str(), FNM_CASEFOLD) == 0;
}

// The first of `names` that is set in the environment, else empty.
std::string FirstSet(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (std::string value = platform::GetEnv(name); !value.empty())
            return value;
    return {};
}

bool InNoProxyList(const std::string& host, std::string_view list)
{
    const std::string name = LowerText(host);
    while (!list.empty()) {
        const std::size_t end = list.find(',');
        std::string entry = LowerText(TrimView(list.substr(0, end)));
        // When no comma is left, find gives npos and the whole rest is consumed, which ends the
        // loop.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (entry == "*")
            return true;
        if (entry.starts_with('.'))
            entry.erase(0, 1);
        if (entry.empty())
            continue;
        // The dot before the entry is required: "example.org" matches "a.example.org" but not
        // "badexample.org".
        if (name == entry || (name.size() > entry.size() && name.ends_with("." + entry)))
            return true;
    }
    return false;
}

}  // namespace

std::string EnvironmentProxy(std::string_view scheme, std::string_view host)
{
    const std::string lower = LowerText(scheme);
    std::string proxy;
    if (lower == "http") {
        proxy = FirstSet({"http_proxy"});  // never HTTP_PROXY: a CGI program's request can set it
    } else if (!lower.empty()) {
        const std::string small = lower + "_proxy";
        std::string capital = small;
        // ASCII-only uppercasing, so "ftp" also looks up "FTP_PROXY".
        for (char& c : capital)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        proxy = FirstSet({small.c_str(), capital.c_str()});
    }
    if (proxy.empty())
        proxy = FirstSet({"all_proxy", "ALL_PROXY"});
    if (proxy.empty() || InNoProxyList(std::string(host), FirstSet({"no_proxy", "NO_PROXY"})))
        return {};
    return proxy;
}

bool ProxyBypassed(std::string_view host, std::string_view bypassList)
{
    const std::string name(host);
    while (!bypassList.empty()) {
        size_t end = bypassList.find_first_of(",; \t");
        std::string_view entry = bypassList.substr(0, end);
        bypassList.remove_prefix(end == std::string_view::npos ? bypassList.size() : end + 1);
        if (!entry.empty() && Matches(name, entry))
            return true;
    }
    return false;
}

}  // namespace vellum
