#pragma once
// A command line text split into arguments, by the rules the updater's command line and its
// parameter texts follow:
//  - every character of code 32 or lower separates arguments;
//  - a double quote starts or ends a quoted stretch, in which separators belong to the argument;
//    the quotes themselves are dropped;
//  - pairs of double quotes with nothing between them at the start of an argument are skipped
//    (so "" alone gives no argument).
#include <string>
#include <string_view>
#include <vector>

namespace vellum::platform {

std::vector<std::string> SplitCommandLine(std::string_view text);

// The argument at `index` (0-based), or empty text when there are not so many.
std::string ArgumentAt(const std::vector<std::string>& args, std::size_t index);

// Quotes an argument for a command line text that SplitCommandLine reads back as that argument,
// as long as it holds no double quote.
std::string QuoteArgument(std::string_view arg);

}  // namespace vellum::platform
