/*
 * Maps TvlProtocol values to URL schemes and default ports through one table, and parses a scheme
 * name back to its protocol. NamesOf indexes the table by the enum's numeric value, so row i must
 * describe the protocol whose value is i.
 */
#include "model/Protocol.h"

#include "model/Text.h"

namespace vellum {
namespace {

struct ProtocolNames {
    TvlProtocol protocol;
    std::string_view scheme;
    int port;
};

constexpr ProtocolNames kProtocols[] = {
    {TvlProtocol::pHTTP, "http", 80},
    {TvlProtocol::pHTTPS, "https", 443},
    {TvlProtocol::pFTP, "ftp", 21},
    {TvlProtocol::pFILE, "file", 0},
};

const ProtocolNames& NamesOf(TvlProtocol protocol) { return kProtocols[static_cast<std::size_t>(protocol)]; }

}  // namespace

std::optional<TvlProtocol> ProtocolFromText(std::string_view text)
{
    std::string_view name = TrimView(text);
    if (name.ends_with("//"))
        name.remove_suffix(2);
    if (name.ends_with(':'))
        name.remove_suffix(1);
    for (const ProtocolNames& names : kProtocols) {
        // SameText does the comparison, so "HTTPS" matches the "https" row.
        if (SameText(name, names.scheme))
            return names.protocol;
    }
    return std::nullopt;
}

std::string_view ProtocolScheme(TvlProtocol protocol) { return NamesOf(protocol).scheme; }

std::string ProtocolUrlPrefix(TvlProtocol protocol) { return std::string(ProtocolScheme(protocol)) + "://"; }

int DefaultPort(TvlProtocol protocol) { return NamesOf(protocol).port; }

// A text that names no protocol yields nullopt, which never equals pFILE, so the result is false.
bool IsFileProtocol(std::string_view text) { return ProtocolFromText(text) == TvlProtocol::pFILE; }

}  // namespace vellum
