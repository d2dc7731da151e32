#include <gtest/gtest.h>

#include <QLocale>

#include "engine/Format.h"

namespace vellum {
namespace {

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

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

TEST_F(FormatTest, UsesTheLocaleSeparators)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatText("%.2n", {Arg(1234.5)}), "1.234,50");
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
