#include <gtest/gtest.h>

#include <string>

#include "utils/UtilsVersion.h"

namespace vellum {

TEST(SplitVersion, FourPartsAlways)
{
    using Parts = std::array<std::string, 4>;
    struct Case {
        const char* text;
        Parts parts;
    } cases[] = {
        {"1.2", {"1", "2", "0", "0"}},
        {"1.2.3.4.5", {"1", "2", "3", "4"}},
        {"", {"", "0", "0", "0"}},
        {"abc", {"abc", "0", "0", "0"}},
        {"1..3", {"1", "", "3", "0"}},
        {"1.2.", {"1", "2", "", "0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitVersion(c.text), c.parts) << c.text;
}

TEST(CompareVersions, NumbersTextsAndDates)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.0", "1", 0},
        {"1.0.0.0.7", "1", 0},  // parts after the fourth do not count
        {"2.0b", "2.0a", 1},
        {"2.0c", "2.0a", 1},
        {"2.0A", "2.0a", 0},
        {"1.2", "1.x", -1},  // 2 against x compares as text
        {"2006-05-15 10:00:00", "2006-05-12 09:00:00", 1},
        {"2006-05-12", "2006-05-12", 0},
        {"15.05.2006", "12.06.2006", 1},  // a dotted date compares part by part, day first
        {"1.2.3.4", "1.2.3.5", -1},
        {"", "", 0},
        {"", "0", -1},      // an empty part is no number: "" is shorter than "0"
        {"1.a", "1.", 1},   // a longer text is greater than its own beginning
        {"010", "9", 1},    // leading zeros are still decimal
        {" 7", "6", 1},     // leading spaces before a number
        {"7 ", "6", 1},     // trailing space: text, "7 " > "6"
        {"7 ", "8", -1},
        {"-1", "0", -1},
        {"+5", "4", 1},
        // Hexadecimal after $, x or 0x, in either case.
        {"$1F", "30", 1},
        {"x1F", "31", 0},
        {"0x1F", "32", -1},
        {"0X1f", "$1F", 0},
        {"$FFFFFFFF", "0", -1},  // all 32 bits: -1
        {"-$10", "-15", -1},
        // Beyond 32 bits a part is text.
        {"2147483647", "2147483646", 1},
        {"2147483648", "3", -1},  // text: "2" < "3"
        {"-2147483648", "-2147483647", -1},
        {"$100000000", "$2", -1},
        {"$", "0", -1},  // "$" alone is text, and "$" sorts before "0"
        {"1.2.3", "1.2.3.0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

}  // namespace vellum
