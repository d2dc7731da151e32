// The shared text helpers: ASCII letters only change case, whatever the bytes around them.
#include <gtest/gtest.h>

#include "model/Text.h"

namespace vellum {
namespace {

TEST(Text, CaseBlindComparisonOfAsciiLettersOnly)
{
    struct Case {
        std::string_view a, b;
        int order;  // sign of CompareText(a, b)
    };
    const Case cases[] = {
        {"TvlClient", "tvlclient", 0},
        {"", "", 0},
        {"abc", "ABD", -1},
        {"beta", "Alpha", 1},
        {"ab", "ABC", -1},           // a prefix comes first
        {"[", "a", -1},              // '[' lies between 'Z' and 'a': compared as it is
        {"\xC9", "\xE9", -1},        // bytes above 127 keep their value and order as unsigned
        {"\xE9", "z", 1},
    };
    for (const Case& c : cases) {
        const int order = CompareText(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(SameText(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(StartsWithText("Basic realm=x", "basic"));
    EXPECT_FALSE(StartsWithText("Bas", "basic"));
    EXPECT_EQ(LowerText("Vl_01.INF \xC9"), "vl_01.inf \xC9");
}

}  // namespace
}  // namespace vellum
