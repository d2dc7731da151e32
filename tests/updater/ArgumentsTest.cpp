/*
 * Checks how ReadArguments maps a command line of up to seven strings onto Arguments. Each table
 * row is checked field by field. Only the exact string "1" turns a flag on. Each parameter string
 * loses its first character, whatever that character is. A lone program path leaves every later
 * field empty or off.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/Arguments.h"

namespace vellum::updater {

TEST(Arguments, SevenArgumentsReadByTheirRules)
{
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        bool setup, relaunch, wait;
        const char* relaunchParams;
        const char* setupParams;
    } cases[] = {
        {{"/a/app", "/t/x.vli", "0", "1", "1", "+", "+"}, false, true, true, "", ""},
        {{"/a/app", "/t/x.vli", "1", "0", "0", "+/silent", "+/S /D=x"}, true, false, false, "/silent", "/S /D=x"},
        {{"/a/app", "/t/x.vli", "01", "true", " 1"}, false, false, false, "", ""},  // only "1" is on
        {{"/a/app", "/t/x.vli", "1", "1", "1", "-p", "xq"}, true, true, true, "p", "q"},  // any first char goes
        {{"/a/app"}, false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        Arguments a = ReadArguments(c.args);
        EXPECT_EQ(a.appPath, "/a/app");
        // The information path is expected only when a second argument exists; the one-element row
        // expects it empty.
        EXPECT_EQ(a.infoPath, c.args.size() > 1 ? "/t/x.vli" : "");
        EXPECT_EQ(a.setupMode, c.setup) << c.args.size();
        EXPECT_EQ(a.relaunch, c.relaunch);
        EXPECT_EQ(a.wait, c.wait);
        EXPECT_EQ(a.relaunchParams, c.relaunchParams);
        EXPECT_EQ(a.setupParams, c.setupParams);
    }
}

}  // namespace vellum::updater
