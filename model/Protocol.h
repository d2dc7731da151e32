#pragma once
// The transfer protocols as text. The client configuration's URLPrefix and a server information
// file's Protocol hold "http:", "https:", "ftp:" or "file:" (what the manager writes); a URL
// starts with the scheme and "://".
#include <optional>
#include <string>
#include <string_view>

#include "model/Enums.h"

namespace vellum {

// The protocol `text` names, without regard to letter case and blanks around it, with or without
// its ":" or "://" ("http:", "HTTPS://", " ftp", "file"); nothing for any other text.
std::optional<TvlProtocol> ProtocolFromText(std::string_view text);

// The URL scheme: "http", "https", "ftp", "file".
std::string_view ProtocolScheme(TvlProtocol protocol);

// The start of a URL: "http://", "https://", "ftp://", "file://".
std::string ProtocolUrlPrefix(TvlProtocol protocol);

// The port a connection goes to when none is given: 80, 443, 21; 0 for a file of this computer.
int DefaultPort(TvlProtocol protocol);

// Whether `text` names the file protocol: the files are read from a folder of this computer.
bool IsFileProtocol(std::string_view text);

}  // namespace vellum
