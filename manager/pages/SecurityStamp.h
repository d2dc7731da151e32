#pragma once
// The security stamp of a product: the braced, dashed MD5 text of its trimmed executable name.
#include <string>
#include <string_view>

namespace vellum::manager {

// "{ 82B32-8F46-BB6F-8B78-5605F-B03B2-B99A4 }" for "abc.exe".
std::string SecurityStamp(std::string_view execName);

}  // namespace vellum::manager
