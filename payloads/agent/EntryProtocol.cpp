/*
 * Maps an entry's URLPrefix text to a protocol, ignoring case, surrounding blanks and a trailing
 * "://".
 */
#include "EntryProtocol.h"

#include "model/Text.h"

namespace vellum::agent {

std::optional<TvlProtocol> ProtocolOfPrefix(const std::string& prefix)
{
    std::string name = LowerText(TrimText(prefix));
    if (name.ends_with("//"))
        name.resize(name.size() - 2);
    if (name.ends_with(':'))
        name.pop_back();
    if (name == "http")
        return TvlProtocol::pHTTP;
    if (name == "https")
        return TvlProtocol::pHTTPS;
    if (name == "ftp")
        return TvlProtocol::pFTP;
    if (name == "file")
        return TvlProtocol::pFILE;
    return std::nullopt;
}

}  // namespace vellum::agent
