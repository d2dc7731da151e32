#include "inet/InetConnected.h"

#include <arpa/inet.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "inet/InetUrl.h"
#include "inet/Transfer.h"
#include "model/Text.h"

namespace vellum {
namespace {

constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT

std::vector<std::string> Fields(const std::string& line)
{
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

bool Usable(const std::string& flags)
{
    const unsigned long value = std::stoul(flags, nullptr, 16);
    return (value & kRouteUp) && !(value & kRouteReject);
}

// /proc/net/route: a heading, then Iface Destination Gateway Flags ... per route.
bool HasIpv4Route(std::string_view table)
{
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        auto f = Fields(line);
        if (f.size() >= 4 && f[0] != "lo" && Usable(f[3]))
            return true;
    }
    return false;
}

// /proc/net/ipv6_route: destination, its prefix length, source, its length, next hop, metric,
// use count, reference count, flags, interface.
bool HasIpv6Route(std::string_view table)
{
    std::istringstream lines{std::string(table)};
    std::string line;
    while (std::getline(lines, line)) {
        auto f = Fields(line);
        if (f.size() < 10 || f[9] == "lo" || !Usable(f[8]))
            continue;
        const std::string& destination = f[0];
        if (destination.starts_with("fe80") || destination.starts_with("ff"))
            continue;
        return true;
    }
    return false;
}

// The whole of a file under /proc (whose size reads as 0); empty when it cannot be read.
std::string ReadWhole(const char* path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path, "re")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

}  // namespace

bool IsLoopbackHost(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string name = LowerText(host);
    if (name == "localhost" || name.ends_with(".localhost"))
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The kernel's routing tables as text: two small files answer what a netlink query would,
// without a library or a socket protocol for it.
bool HasOutsideRoute(std::string_view ipv4, std::string_view ipv6)
{
    return HasIpv4Route(ipv4) || HasIpv6Route(ipv6);
}

bool NeedsOutsideRoute(const std::string& url)
{
    auto parts = InetCrackUrl(url);
    return parts && !IsLoopbackHost(parts->host);
}

bool MachineHasOutsideRoute()
{
    return HasOutsideRoute(ReadWhole("/proc/net/route"), ReadWhole("/proc/net/ipv6_route"));
}

bool InetIsConnected(const std::string& url) { return !NeedsOutsideRoute(url) || MachineHasOutsideRoute(); }

}  // namespace vellum
