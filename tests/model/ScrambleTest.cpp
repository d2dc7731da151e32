// The password scramble and the constructor's date stamp.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "model/ObjectStream.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "model/VersionDate.h"

namespace vellum {
namespace {

// Holds all 256 byte values in one text. Scrambling must keep the length, change the text, and
// undo itself when applied again, while empty text stays empty.
TEST(Scramble, IsItsOwnInverseForEveryByte)
{
    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    const std::string scrambled = ScrambleText(every);
    ASSERT_EQ(scrambled.size(), every.size());
    EXPECT_NE(scrambled, every);
    EXPECT_EQ(ScrambleText(scrambled), every);
    EXPECT_EQ(ScrambleText(""), "");
}

TEST(Scramble, KeyIsTheConfiguredBuildSetting)
{
    // The key must be CONFIGURED_SCRAMBLE_KEY from the build, and a single byte is XORed with it:
    // "A" scrambles to 'A' ^ key.
    EXPECT_EQ(ScrambleKey(), CONFIGURED_SCRAMBLE_KEY);
    EXPECT_EQ(ScrambleText("A"), std::string(1, static_cast<char>('A' ^ CONFIGURED_SCRAMBLE_KEY)));
}

TEST(Scramble, TextHoldingTheKeyByteKeepsItsFullLength)
{
    // The middle byte equals the key, so it scrambles to a zero byte; the result must keep all
    // three bytes rather than end at that zero.
    const std::string plain = std::string("a") + static_cast<char>(ScrambleKey()) + "b";
    const std::string scrambled = ScrambleText(plain);
    ASSERT_EQ(scrambled.size(), 3u);
    EXPECT_EQ(scrambled[1], '\0');
    EXPECT_EQ(ScrambleText(scrambled), plain);
}

TEST(Scramble, StoredPasswordsSurviveTheFileWhateverTheirCharacters)
{
    // Plain ASCII, multibyte UTF-8 and a three-byte text with an embedded zero. Each is stored
    // scrambled in both password fields and read back through the object stream.
    for (const std::string& plain : {std::string("secret"), std::string("p\xC3\xA4ss\xE2\x82\xAC"), std::string("a\0b", 3)}) {
        TvlClient client;
        client.ProxyPassword = ScrambleText(plain);
        client.InfoFiles.Add().Password = ScrambleText(plain);
        TvlClient read;
        ReadObjectStream(WriteObjectStream(client), read);
        EXPECT_EQ(ScrambleText(read.ProxyPassword), plain);
        EXPECT_EQ(ScrambleText(read.InfoFiles.Item(0).Password), plain);
    }
}

TEST(VersionDate, ShortDateBlankLongTimeAndNoTimeAtMidnight)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* expected;
    };
    // Dates come out as MM/DD/YY, followed by HH:MM:SS unless the moment is exactly midnight.
    // 00:00:01 still gets a time, and the year 2000 shows as 00.
    for (const Case& c : {Case{2026, 12, 15, 10, 57, 4, "12/15/26 10:57:04"},
                          Case{2026, 1, 2, 0, 0, 0, "01/02/26"},
                          Case{2000, 2, 29, 0, 0, 1, "02/29/00 00:00:01"},
                          Case{1999, 7, 9, 23, 59, 59, "07/09/99 23:59:59"}}) {
        std::tm moment{};
        moment.tm_year = c.year - 1900;
        moment.tm_mon = c.month - 1;
        moment.tm_mday = c.day;
        moment.tm_hour = c.hour;
        moment.tm_min = c.minute;
        moment.tm_sec = c.second;
        EXPECT_EQ(VersionDateFromLocalTime(moment), c.expected);
    }
}

TEST(VersionDate, NewEntryCarriesTheCurrentMoment)
{
    const std::regex form(R"(\d\d/\d\d/\d\d( \d\d:\d\d:\d\d)?)");
    const std::string before = CurrentVersionDate();
    const std::string stamp = TInfoFile().VersionDate;
    const std::string after = CurrentVersionDate();
    EXPECT_TRUE(std::regex_match(stamp, form)) << stamp;
    // The stamp's date, its first eight characters, must match the clock read either before or
    // after the constructor, which allows for midnight passing in between.
    EXPECT_TRUE(stamp.substr(0, 8) == before.substr(0, 8) || stamp.substr(0, 8) == after.substr(0, 8));
}

}  // namespace
}  // namespace vellum
