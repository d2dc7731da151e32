/*
 * Splits a bypass list into entries and tests each against the host with fnmatch, ignoring case;
 * the first matching entry ends the search.
 */
#include "engine/InetProxy.h"

#include <fnmatch.h>

#include <string>

namespace vellum {
namespace {

bool Matches(const std::string& host, std::string_view entry)
{
    if (entry == "<local>")
        return host.find('.') == std::string::npos;
    const std::string pattern = (entry.starts_with('.') ? "*" : "") + std::string(entry);
    return ::fnmatch(pattern.c_str(), host.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace

bool ProxyBypassed(std::string_view host, std::string_view bypassList)
{
    const std::string name(host);
    while (!bypassList.empty()) {
        size_t end = bypassList.find_first_of(",; \t");
        std::string_view entry = bypassList.substr(0, end);
        // Consecutive separators yield empty entries, which the check below skips.
        bypassList.remove_prefix(end == std::string_view::npos ? bypassList.size() : end + 1);
        if (!entry.empty() && Matches(name, entry))
            return true;
    }
    return false;
}

}  // namespace vellum
