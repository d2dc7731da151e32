#pragma once
// Which URLs go through the configured proxy.
#include <string_view>

namespace vellum {

// Whether `host` is on the proxy bypass list as users write it: entries separated by ";", ","
// or blanks; "<local>" stands for every host name without a dot; "*" and "?" are wildcards
// ("127.0.0.*", "*.example.org"); a leading "." means "*." ; letters match in either case.
bool ProxyBypassed(std::string_view host, std::string_view bypassList);

}  // namespace vellum
