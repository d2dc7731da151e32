#pragma once
// The protocol an entry of the configuration names.
#include <optional>
#include <string>

#include "model/Enums.h"

namespace vellum::agent {

// The protocol of an entry's URLPrefix ("http:", "HTTPS://", " ftp", "file:"); nothing for any
// other text.
std::optional<TvlProtocol> ProtocolOfPrefix(const std::string& prefix);

}  // namespace vellum::agent
