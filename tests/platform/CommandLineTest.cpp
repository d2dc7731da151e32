#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace vellum::platform {

TEST(CommandLine, SplitsByTheRulesOfTheHandOver)
{
    using Args = std::vector<std::string>;
    struct Case {
        const char* text;
        Args expected;
    } cases[] = {
        {"", {}},
        {"   \t\r\n ", {}},
        {"a b", {"a", "b"}},
        {"a\tb\x01" "c", {"a", "b", "c"}},  // every code up to 32 separates
        {"\"/opt/my app/app\" /silent", {"/opt/my app/app", "/silent"}},
        {"pre\"fix suf\"fix", {"prefix suffix"}},  // quotes may sit inside an argument
        {"\"unterminated stretch", {"unterminated stretch"}},
        {"\"\" x", {"x"}},               // an empty pair alone is no argument
        {"\"\"\"\"x \"\"", {"x"}},       // pairs at the start of an argument are skipped
        {"x\"\" y", {"x", "y"}},         // an empty pair inside an argument adds nothing
        {"+", {"+"}},
        {"+/silent /dir=\"C:\\a b\"", {"+/silent", "/dir=C:\\a b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.expected) << "[" << c.text << "]";
}

TEST(CommandLine, QuotedArgumentsReadBack)
{
    for (const char* arg : {"plain", "/tmp/with space/x", ""}) {
        std::string line = "prog " + QuoteArgument(arg) + " next";
        std::vector<std::string> args = SplitCommandLine(line);
        EXPECT_EQ(ArgumentAt(args, 1), *arg ? arg : "next") << arg;
    }
    EXPECT_EQ(ArgumentAt({"a"}, 5), "");
}

}  // namespace vellum::platform
