#pragma once
// Which URLs go through the configured proxy.
#include <string>
#include <string_view>

namespace vellum {

// Whether `host` is on the proxy bypass list as users write it: entries separated by ";", ","
// or blanks; "<local>" stands for every host name without a dot; "*" and "?" are wildcards
// ("127.0.0.*", "*.example.org"); a leading "." means "*." ; letters match in either case.
bool ProxyBypassed(std::string_view host, std::string_view bypassList);

// The proxy the environment names for a URL of `scheme` ("ftp", "http", "https") on `host`, as
// libcurl reads it: "<scheme>_proxy" (also in capitals, except "HTTP_PROXY"), else "all_proxy" /
// "ALL_PROXY"; empty when none is named or `host` is on the "no_proxy" / "NO_PROXY" list
// (entries separated by ","; "*" alone: every host; an entry is the host itself or a domain it
// lies in, with or without a leading "."; letters match in either case).
std::string EnvironmentProxy(std::string_view scheme, std::string_view host);

}  // namespace vellum
