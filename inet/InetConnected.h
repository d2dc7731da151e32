#pragma once
// Whether a URL's host can be reached at all (InetIsConnected), in parts that can be tried on
// their own.
#include <string>
#include <string_view>

namespace vellum {

// A host that is this machine: "localhost", 127.0.0.0/8, ::1.
bool IsLoopbackHost(std::string_view host);

// Whether a routing table, as the kernel shows it in /proc/net/route (`ipv4`) and
// /proc/net/ipv6_route (`ipv6`), has a usable route through an interface other than the
// loopback one. IPv6 link-local and multicast routes, which every interface has, and rejecting
// routes do not count.
bool HasOutsideRoute(std::string_view ipv4, std::string_view ipv6);

// Whether reaching `url` takes a route to somewhere other than this machine: false for a
// loopback host, and for a URL that cannot be split (it fails later, with its own lines).
bool NeedsOutsideRoute(const std::string& url);

// Whether the machine has such a route now, by its routing tables (HasOutsideRoute).
bool MachineHasOutsideRoute();

}  // namespace vellum
