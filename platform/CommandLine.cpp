/*
 * Splits a command line text into arguments in one scan, where quoted stretches keep separators
 * and lose their quotes. ArgumentAt reads an argument by index without going out of range, and
 * QuoteArgument wraps text so that SplitCommandLine reads it back.
 */
#include "platform/CommandLine.h"

namespace vellum::platform {
namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        // Separators and empty quote pairs before an argument.
        for (;;) {
            while (i < n && IsSeparator(text[i]))
                ++i;
            // Given `"" a`, the pair and then the space are skipped, leaving just "a". A lone `""`
            // reaches the end and adds nothing.
            if (i + 1 < n && text[i] == '"' && text[i + 1] == '"')
                i += 2;
            else
                break;
        }
        if (i >= n)
            break;
        std::string arg;
        // Quoted and plain stretches join into one argument, so a"b c"d gives `ab cd`, and an
        // unclosed quote runs to the end.
        while (i < n && !IsSeparator(text[i])) {
            if (text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"')
                    arg += text[i++];
                if (i < n)
                    ++i;  // the closing quote
            } else {
                arg += text[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string ArgumentAt(const std::vector<std::string>& args, std::size_t index)
{
    return index < args.size() ? args[index] : std::string();
}

std::string QuoteArgument(std::string_view arg) { return "\"" + std::string(arg) + "\""; }

}  // namespace vellum::platform
