#include <gtest/gtest.h>

#include <ctime>

#include "engine/Format.h"
#include "engine/LocaleText.h"
#include "platform/Process.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace vellum {
namespace {

// The C locale's forms, whatever the machine's locale is.
class FormatTest : public ::testing::Test {
protected:
    test::ScopedEnv locale_{"LC_ALL", "C.UTF-8"};
};

// A folder of compiled locales holding de_DE.UTF-8 (LOCPATH), made once with localedef; empty
// when the system cannot make it.
std::string GermanLocaleFolder()
{
    static const test::TempFolder folder;
    static const bool made = [] {
        const std::string localedef = platform::FindProgram("localedef");
        return !localedef.empty() &&
               platform::RunAndWait({localedef, "-i", "de_DE", "-f", "UTF-8", folder.file("de_DE.UTF-8")}) == 0;
    }();
    return made ? folder.path().string() : std::string();
}

TEST_F(FormatTest, FillsEachKindOfPlaceholder)
{
    struct Case {
        const char* format;
        std::initializer_list<FormatArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"File: %s", {Arg("a.exe")}, "File: a.exe"},
        {"Downloading file %d of %d", {Arg(2), Arg(10)}, "Downloading file 2 of 10"},
        {"%d.%.2d min", {Arg(1), Arg(5)}, "1.05 min"},
        {"%.2d", {Arg(123)}, "123"},
        {"%.2d", {Arg(-5)}, "-05"},
        {"(%.2n of %.2n Kb)", {Arg(1500.0), Arg(3000.0)}, "(1,500.00 of 3,000.00 Kb)"},
        {"%.2n", {Arg(0.125)}, "0.13"},
        {"%.2n", {Arg(1234567)}, "1,234,567.00"},
        {"%.2n", {Arg(2.675)}, "2.67"},      // just below the half, as the double holds it
        {"%.0n", {Arg(999999.5)}, "1,000,000"},  // the carry makes a new group
        {"%.2n", {Arg(-1234.5)}, "-1,234.50"},
        {"%.2n", {Arg(999.0)}, "999.00"},
        {"100%% sure", {}, "100% sure"},
        {"[%5s|%-3d]", {Arg("ab"), Arg(7)}, "[   ab|7  ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(c.format, c.args), c.expected) << c.format;
}

TEST_F(FormatTest, ElapsedAndRemainingLineReadsLikeTheProgressDisplay)
{
    EXPECT_EQ(FormatText("Elapsed: %d.%.2d min, remaining: %d.%.2d min  (%.2n of %.2n Kb)",
                         {Arg(1), Arg(0), Arg(1), Arg(0), Arg(1500.0), Arg(3000.0)}),
              "Elapsed: 1.00 min, remaining: 1.00 min  (1,500.00 of 3,000.00 Kb)");
}

TEST_F(FormatTest, UsesTheLocalesSeparatorsAndFormats)
{
    const std::string folder = GermanLocaleFolder();
    if (folder.empty())
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    const test::ScopedEnv path("LOCPATH", folder.c_str());
    const test::ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(FormatText("%.2n", {Arg(1234.5)}), "1.234,50");
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 6;
    moment.tm_hour = 14;
    moment.tm_min = 5;
    moment.tm_sec = 9;
    EXPECT_EQ(ShortDateText(moment), "06.12.2026");
    EXPECT_EQ(LongTimeText(moment).substr(0, 8), "14:05:09");
    // Without the locale's data, its texts fall back to the C forms.
    const test::ScopedEnv missing("LC_ALL", "xx_XX.UTF-8");
    EXPECT_EQ(FormatText("%.2n", {Arg(1234.5)}), "1,234.50");
    EXPECT_EQ(ShortDateText(moment), "6 Dec 2026");
}

TEST_F(FormatTest, MismatchedPlaceholdersStopTheTextWhereItCannotBeFilled)
{
    struct Case {
        const char* format;
        std::initializer_list<FormatArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"a %s b %s c", {Arg("x")}, "a x b "},       // too few arguments
        {"n=%d", {Arg("text")}, "n="},                // text for a number
        {"t=%s", {Arg(3)}, "t="},                     // number for a text
        {"bad %q here", {Arg(1)}, "bad "},            // unknown placeholder
        {"trailing %", {}, "trailing "},              // lone percent at the end
        {"%.2n", {Arg("x")}, ""},
        {"no placeholders", {Arg(1), Arg(2)}, "no placeholders"},  // extra arguments are unused
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(c.format, c.args), c.expected) << c.format;
}

}  // namespace
}  // namespace vellum
