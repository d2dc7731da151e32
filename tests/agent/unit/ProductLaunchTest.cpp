// Starting the product: its parameters split as a shell splits words, nothing expanded, and its
// name held to the agent's folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ProductLaunch.h"
#include "support/TempFolder.h"

namespace vellum::agent {
namespace {

using test::ReadFile;
using test::TempFolder;

using Words = std::vector<std::string>;

// Each case pairs a text with the words it must split into, or nullopt for a quote left open.
// Quotes only group characters, so `$HOME`, `~`, globs, backticks and `;` come through as literal
// text.
TEST(AgentProductLaunch, ParametersAreSplitLikeAShellWithoutExpansion)
{
    // A blank text gives no words, while `''` gives one empty word. Inside double quotes, a
    // backslash drops out before `"` and `$` but stays before `n`, so `\n` remains two characters.
    // Adjacent quoted and unquoted parts join into one word, as `x''y""z` becomes `xyz`.
    struct Case {
        std::string text;
        std::optional<Words> words;
    } cases[] = {
        {"", Words{}},
        {"  \t ", Words{}},
        {"-a -b", Words{"-a", "-b"}},
        {"--name 'two words'", Words{"--name", "two words"}},
        {"\"double \\\"quoted\\\" \\$HOME\"", Words{"double \"quoted\" $HOME"}},
        {"\"keeps \\n as is\"", Words{"keeps \\n as is"}},
        {"a\\ b c", Words{"a b", "c"}},
        {"''", Words{""}},
        {"x''y\"\"z", Words{"xyz"}},
        {"$HOME ~ *.txt `id` $(id) ;", Words{"$HOME", "~", "*.txt", "`id`", "$(id)", ";"}},
        {"'it''s'", Words{"its"}},
        {"'open", std::nullopt},
        {"\"open", std::nullopt},
    };
    // The text is streamed with the failure so that a mismatch names its case.
    for (const auto& c : cases)
        EXPECT_EQ(SplitShellWords(c.text), c.words) << c.text;
}

// Only a bare name passes: spaces and a leading dot are fine, but empty, `.`, `..` and anything
// with a slash, relative or absolute, are refused.
TEST(AgentProductLaunch, OnlyAFileNameOfTheAgentsFolder)
{
    for (const char* name : {"myapp", "My App.bin", ".hidden"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../myapp", "bin/myapp", "/usr/bin/myapp"})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
}

TEST(AgentProductLaunch, StartsTheProductWithItsWords)
{
    TempFolder folder;
    const std::string dir = folder.path().string() + "/";
    const std::string record = dir + "args.txt";
    {
        // The product is a shell script that writes each argument it received, in brackets, one
        // per line, to a `.part` file and then renames it into place. The record therefore appears
        // whole or not at all.
        std::ofstream script(dir + "product");
        script << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << record << ".part'\nmv '" << record
               << ".part' '" << record << "'\n";
    }
    std::filesystem::permissions(dir + "product", std::filesystem::perms::owner_all);
    std::string error;
    ASSERT_TRUE(LaunchProduct(dir, "product", "--open 'a file.txt' $HOME", 0, &error)) << error;
    // The wait is up to 200 × 20 ms = 4 s for the record to appear after the launch.
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // `$HOME` arriving unchanged shows that no shell expanded it.
    EXPECT_EQ(ReadFile(record), "[--open]\n[a file.txt]\n[$HOME]\n");

    // A name reaching out of the folder, an unclosed quote and a file that is not there each fail;
    // the quote case's message must mention the quote.
    EXPECT_FALSE(LaunchProduct(dir, "../product", "", 0, &error));
    EXPECT_FALSE(LaunchProduct(dir, "product", "'open", 0, &error));
    EXPECT_NE(error.find("quote"), std::string::npos);
    EXPECT_FALSE(LaunchProduct(dir, "missing", "", 0, &error));
}

}  // namespace
}  // namespace vellum::agent
