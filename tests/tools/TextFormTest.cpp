// The text form: how objects print, which variants of the form parse, and syntax errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/StreamCheck.h"
#include "model/ObjectStream.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "tools/Passwords.h"
#include "tools/TextForm.h"
#include "support/TempFolder.h"

namespace vellum {
namespace {

using textform::Parse;
using textform::Print;

// Parses the text form and hands the resulting binary stream to ReadObjectStream, so each test
// covers both the parser and the model's reader that fills root's properties.
void ReadText(const std::string& text, TNamedComponent& root)
{
    ReadObjectStream(Parse(text).stream, root);
}

// Returns the message of the VlError that Parse throws, or an empty string when the text parses;
// every syntax case below expects a non-empty message, so "" shows that text was wrongly accepted.
std::string ParseError(const std::string& text)
{
    try {
        Parse(text);
    } catch (const VlError& e) {
        return e.what();
    }
    return "";
}

TEST(TextFormPrint, FreshServer)
{
    // The printer writes one property per line, indented two spaces, with enumerations given by
    // name and booleans as False/True.
    EXPECT_EQ(Print(TvlServer()),
              "object TvlServer\n"
              "  ServerFiles = <>\n"
              "  Port = 0\n"
              "  Login = False\n"
              "  UpgradeMethod = umSelfUpgrade\n"
              "  ExitCode = 0\n"
              "  CloseVellum = False\n"
              "  MiscFilesUpgrade = mfuAlwaysDownload\n"
              "end\n");
}

TEST(TextFormPrint, EveryValueKind)
{
    TvlClient client;
    client.Name = "Client1";
    // Covers a quote that must be doubled, a CR LF pair that prints as #13#10 between quoted
    // parts, an empty string, and non-ASCII bytes that are kept as they are.
    client.MsgStrs = {"it's", "a\r\nb", "", "\xC3\xA9"};
    TInfoFile& entry = client.InfoFiles.Add();
    entry.FileName = "app.inf";
    entry.VersionDate = "";
    entry.Password = ScrambleText("secret");
    // Bits 0 and 2 are set, and the expected text shows them as the set [mAskUpgrade, mConnLost];
    // 0 prints as the empty set [].
    client.ShowMessages = 0x05;
    client.CacheOptions = 0;
    // 1/12 has no short decimal form, so the printer gives 0.08333333333333333; the parse test
    // below shows that 8.333...E-0002 reads back to the same double.
    client.CheckTime = 1.0 / 12;
    client.AutoCheckDelay = -40000;
    client.ProxyPassword = ScrambleText("hidden");

    const std::string text = Print(client);
    const char* expected[] = {
        "object Client1: TvlClient\n",
        "  MsgStrs.Strings = (\n    'it''s'\n    'a'#13#10'b'\n    ''\n    '\xC3\xA9')\n",
        "  InfoFiles = <\n    item\n      Password = '***'\n      VersionControl = byDate\n"
        "      VersionDate = ''\n      VersionNumber = '1.00.00'\n      FileName = 'app.inf'\n",
        "      FTPPassive = False\n    end>\n  AutoCheckDelay = -40000\n",
        "  ShowMessages = [mAskUpgrade, mConnLost]\n",
        "  ProxyPassword = '***'\n",
        "  CacheOptions = []\n",
        "  CheckTime = 0.08333333333333333\n",
    };
    // Parts are searched for rather than the whole text compared, so this test does not fix where
    // each part sits among the other printed properties.
    for (const char* part : expected)
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    // Passwords print as '***', and neither the plain text nor its scrambled form may appear
    // anywhere in the output.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find(ScrambleText("secret")), std::string::npos);
    EXPECT_EQ(text.find(ScrambleText("hidden")), std::string::npos);
}

TEST(TextFormPrint, WholeDayCountsKeepAPoint)
{
    TvlClient client;
    // A whole number still prints with ".0", which keeps the printed value a floating-point
    // literal.
    client.CheckTime = 46006;
    EXPECT_NE(Print(client).find("CheckTime = 46006.0\n"), std::string::npos);
}

TEST(TextFormParse, PrintedFormReadsBackToAnEqualObject)
{
    TvlServer server;
    server.ServerFiles.Add().FileName = "setup.exe";
    server.ServerFiles.Add().SubDir = "sub'dir";
    server.UpgradeMsg = "l\xC3\xA4ne 1\r\nline 2\ttab";
    // These are the extremes of each integer kind: the largest 32-bit unsigned ExitCode and a
    // negative Port must survive printing and parsing.
    server.ExitCode = 4294967295u;
    server.Port = -5;
    server.UpgradeMethod = TvlUpgradeMethod::umRedirectToURL;
    TvlServer serverBack;
    // Comparing the whole object checks every property, so anything the printer drops or alters
    // fails here.
    ReadText(Print(server), serverBack);
    EXPECT_EQ(serverBack, server);

    TvlClient client;
    client.MsgStrs = {"a", "", "'"};
    client.InfoFiles.Add().VersionDate = "";
    client.InternetOptions = 0x2FF;
    client.CheckTime = 45000.123456789;
    client.ProxyBypass = "";
    TvlClient clientBack;
    ReadText(Print(client), clientBack);
    EXPECT_EQ(clientBack, client);
}

TEST(TextFormParse, UsualVariantsOfTheForm)
{
    TvlClient client;
    // The variants are extra spaces, a float in exponent form, strings joined by + across lines,
    // #n and #$n character codes, a lowercase property path, a $ hex integer, a spaced set, and an
    // item with an [index] tag.
    ReadText(
        "object  Cfg :TvlClient\n"
        "    CheckTime   =   8.33333333333333287074E-0002\n"
        "  AppName = 'first part ' +\n"
        "     'second'#32'part' + #$41\n"
        "  msgstrs.strings=('x'\n'y')\n"
        "  AutoCheckDelay = $7FFFFFFF\n"
        "  ProxyPort = -1\n"
        "  ShowMessages = [ mAskUpgrade ,mNoFile ]\n"
        "  InfoFiles = <item [0] FileName = 'a' end\n item end>\n"
        "  LaunchParams = #233\n"
        "end\n",
        client);
    EXPECT_EQ(client.Name, "Cfg");
    EXPECT_EQ(client.CheckTime, 1.0 / 12);
    EXPECT_EQ(client.AppName, "first part second partA");
    EXPECT_EQ(client.MsgStrs, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(client.AutoCheckDelay, 2147483647);
    EXPECT_EQ(client.ProxyPort, -1);
    // mAskUpgrade is bit 0 and mNoFile is bit 4, so the set gives 0x11.
    EXPECT_EQ(client.ShowMessages, 0x11);
    ASSERT_EQ(client.InfoFiles.Count(), 2);
    EXPECT_EQ(client.InfoFiles.Item(0).FileName, "a");
    // The character code #233 is stored as the two bytes C3 A9.
    EXPECT_EQ(client.LaunchParams, "\xC3\xA9");
    // Parse also returns the class name that follows 'object' when no object name comes before it.
    EXPECT_EQ(Parse("object TvlServer end").className, "TvlServer");
}

TEST(TextFormParse, SyntaxErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Line 1: 'object' expected"},
        {"objekt TvlServer\nend\n", "Line 1: 'object' expected"},
        {"object TvlServer\n  Port 21\nend\n", "Line 2: '=' expected"},
        {"object TvlServer\n  Port = 21\n", "Line 3: 'end' expected"},
        {"object TvlServer\n  FilePath = 'abc\nend\n", "Line 2: unterminated string"},
        {"object TvlServer\n  FilePath = 'a' +\nend\n", "Line 3: string expected after '+'"},
        {"object TvlServer\n  FilePath = #1114112\nend\n", "Line 2: invalid character code"},
        {"object TvlServer\n  Port = 99999999999999999999\nend\n", "Line 2: invalid integer 99999999999999999999"},
        {"object TvlServer\n  Port = =\nend\n", "Line 2: value expected"},
        {"object TvlServer\n  ServerFiles = <end>\nend\n", "Line 2: 'item' expected"},
        {"object TvlServer\n  object Child: TvlServer\n  end\nend\n", "Line 2: child objects are not supported"},
        {"object TvlServer\nend\nend\n", "Line 3: end of text expected after 'end'"},
        {"object TvlServer\n  MsgStrs.Strings = ((((((((((((((((((((((((((((((((('x'", "Line 2: values nested too deeply"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

// Names and values the syntax allows but the class does not are refused by the model's reader.
TEST(TextFormParse, ReaderChecksNamesAndValues)
{
    struct Case {
        const char* entry;
        const char* message;
    };
    // 4294967296 is one past the largest ExitCode that round-trips above, so the parser accepts it
    // and the reader refuses it; in the same way, 1 is not a boolean and 1.5 is not an integer.
    const Case cases[] = {
        {"Bogus = 1", "Error reading TvlServer.Bogus: Property Bogus does not exist"},
        {"UpgradeMethod = umBogus", "Error reading TvlServer.UpgradeMethod: Invalid property value"},
        {"Port = 'x'", "Error reading TvlServer.Port: Invalid property value"},
        {"Port = 1.5", "Error reading TvlServer.Port: Invalid property value"},
        {"ExitCode = 4294967296", "Error reading TvlServer.ExitCode: Invalid property value"},
        {"Login = 1", "Error reading TvlServer.Login: Invalid property value"},
    };
    for (const Case& c : cases) {
        TvlServer server;
        try {
            // Every case is valid syntax, so any message must come from ReadObjectStream, prefixed
            // with the class and property name.
            ReadObjectStream(Parse(std::string("object TvlServer\n") + c.entry + "\nend\n").stream, server);
            ADD_FAILURE() << c.entry << " was accepted";
        } catch (const VlError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Every corpus file of the text-form fuzz target: a syntax error or a stream that passes the
// reader's check.
TEST(TextFormParse, FuzzCorpusReplay)
{
    const std::filesystem::path corpus =
        std::filesystem::path(VELLUM_SOURCE_DIR) / "fuzz" / "corpus" / "textform";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        // Only a VlError counts as an expected rejection; any other exception escapes the catch
        // and fails the test.
        try {
            fuzz::CheckStream(Parse(test::ReadFile(entry.path())).stream);
        } catch (const VlError&) {
        }
        ++files;
    }
    // Keeps an empty corpus folder from passing with nothing checked.
    EXPECT_GT(files, 0);
}

TEST(Passwords, ScrambleEveryPasswordAndRefuseTheMask)
{
    TvlClient client;
    client.ProxyPassword = "a";
    client.InfoFiles.Add().Password = "b";
    client.ProxyUsername = "user";
    // Only the password properties, at top level and inside collection items, are scrambled; the
    // user name stays as given.
    textform::ScramblePasswords(client);
    EXPECT_EQ(client.ProxyPassword, ScrambleText("a"));
    EXPECT_EQ(client.InfoFiles.Item(0).Password, ScrambleText("b"));
    EXPECT_EQ(client.ProxyUsername, "user");

    EXPECT_NO_THROW(textform::RefuseMaskedPasswords(client));
    client.InfoFiles.Item(0).Password = "***";
    // '***' is the mask Print writes, so this check stops a dumped text, built back unedited, from
    // storing the mask as the password.
    EXPECT_THROW(textform::RefuseMaskedPasswords(client), VlError);
}

}  // namespace
}  // namespace vellum
