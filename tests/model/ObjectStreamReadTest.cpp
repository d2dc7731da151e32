// The reader: what it accepts, what it refuses and with which message.
#include <gtest/gtest.h>

#include <string>

#include "model/ObjectStream.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "StreamBytes.h"

namespace vellum {
namespace {

using test::StreamBytes;

// A stream of one root object with the given entries (StreamBytes notation).
Bytes Stream(const std::string& className, const std::string& entries)
{
    // The stream is laid out as: the signature, the class name, an empty object name (00), the
    // entries, then 00 to end the properties and 00 to end the children.
    return StreamBytes("'TPF0' \"" + className + "\" 00 " + entries + " 00 00");
}

// The message of the VlError that reading `bytes` into `root` raises; "" when it succeeds.
std::string ReadError(const Bytes& bytes, TNamedComponent& root)
{
    // Only VlError is caught. Any other exception goes on to fail the test.
    try {
        ReadObjectStream(bytes, root);
    } catch (const VlError& e) {
        return e.what();
    }
    return "";
}

TEST(ObjectStreamRead, ReadsTheReferenceStreamsBack)
{
    TvlServer written;
    TServerFile& file = written.ServerFiles.Add();
    file.FileName = "setup.exe";
    file.FileSize = 150000;
    file.TargetDir = TvlTargetDir::tdTempDir;
    // 4294967295 travels as the signed -1 (see ObjectStreamWriteTest) and must read back as the
    // unsigned value.
    written.ExitCode = 4294967295u;

    TvlServer read;
    ReadObjectStream(WriteObjectStream(written), read);
    EXPECT_EQ(read, written);
    EXPECT_EQ(read.ExitCode, 4294967295u);
}

TEST(ObjectStreamRead, NamesAndIdentifiersMatchWithoutRegardToCase)
{
    TvlClient client;
    // 03 E8 03 is an int16, 0x03E8 = 1000. 07 takes an identifier, which enumerations and booleans
    // both use. 0B begins a set, ended by 00. 01 begins the text list, also ended by 00.
    // coAlwaysReload is bit 0, which gives CacheOptions 1.
    ReadObjectStream(Stream("TvlClient",
                            "\"proxyport\" 03 E8 03"
                            " \"PROXYSERVER\" 06 \"proxy\""
                            " \"msgstrs.STRINGS\" 01 06 \"a\" 00"
                            " \"accesstype\" 07 \"ATUSEPROXY\""
                            " \"StayOnTop\" 07 \"false\""
                            " \"WarnOnCancel\" 07 \"TRUE\""
                            " \"CacheOptions\" 0B \"COALWAYSRELOAD\" 00"),
                     client);
    EXPECT_EQ(client.ProxyPort, 1000);
    EXPECT_EQ(client.ProxyServer, "proxy");
    EXPECT_EQ(client.MsgStrs, std::vector<std::string>{"a"});
    EXPECT_EQ(client.AccessType, TvlAccessType::atUseProxy);
    EXPECT_FALSE(client.StayOnTop);
    EXPECT_TRUE(client.WarnOnCancel);
    EXPECT_EQ(client.CacheOptions, 1);
}

TEST(ObjectStreamRead, SetSkipsMembersItDoesNotKnow)
{
    TvlClient client;
    ReadObjectStream(
        Stream("TvlClient", "\"ShowMessages\" 0B \"mAskUpgrade\" \"mBogus\" \"mNoFile\" 00"), client);
    // mAskUpgrade is bit 0 and mNoFile bit 4, giving 0x11. The unknown mBogus is passed over,
    // whereas an unknown enumeration member is an error (see UnknownEnumerationMember).
    EXPECT_EQ(client.ShowMessages, 0x11);
}

TEST(ObjectStreamRead, TextsInEveryTextForm)
{
    struct Case {
        const char* value;
        std::string expected;
    };
    // 06 has a one-byte length. 0C and 14 have a 32-bit little-endian byte count, with 14 holding
    // UTF-8. 12 has a count of UTF-16LE code units. Every form ends up as UTF-8. For example, E9
    // 00 is U+00E9, which becomes C3 A9. The pair D83D DE00 becomes U+1F600. A lone D800 becomes
    // U+FFFD.
    const Case cases[] = {
        {"06 \"abc\"", "abc"},
        {"0C 03 00 00 00 'abc'", "abc"},
        {"14 02 00 00 00 C3 A9", "\xC3\xA9"},
        {"12 01 00 00 00 E9 00", "\xC3\xA9"},
        {"12 02 00 00 00 3D D8 00 DE", "\xF0\x9F\x98\x80"},
        {"12 01 00 00 00 00 D8", "\xEF\xBF\xBD"},  // unpaired surrogate
        {"06 00", ""},
    };
    for (const Case& c : cases) {
        TvlServer server;
        server.UpgradeMsg = "old";
        ReadObjectStream(Stream("TvlServer", std::string("\"UpgradeMsg\" ") + c.value), server);
        EXPECT_EQ(server.UpgradeMsg, c.expected) << c.value;
    }
}

TEST(ObjectStreamRead, DateTimeAsExtendedOrWholeDays)
{
    TvlClient client;
    // Tag 05 is followed by the ten bytes of an 80-bit extended value. Tag 03 is an int16: 0xA410
    // is 42000, read as signed, 42000 - 65536 = -23536 whole days.
    ReadObjectStream(Stream("TvlClient", "\"CheckTime\" 05 00 A8 AA AA AA AA AA AA FB 3F"), client);
    EXPECT_EQ(client.CheckTime, 1.0 / 12);
    ReadObjectStream(Stream("TvlClient", "\"CheckTime\" 03 10 A4"), client);
    EXPECT_EQ(client.CheckTime, -23536.0);
}

TEST(ObjectStreamRead, CollectionWithItemsReplacesAndEmptyOneKeeps)
{
    TvlServer server;
    for (int i = 0; i < 3; ++i)
        server.ServerFiles.Add().FileName = "old" + std::to_string(i);

    // An empty collection (0E 00) leaves the three items in place; the items are replaced only
    // when at least one item is read.
    ReadObjectStream(Stream("TvlServer", "\"ServerFiles\" 0E 00"), server);
    EXPECT_EQ(server.ServerFiles.Count(), 3);

    // The second item begins with an item position, which is read and ignored.
    ReadObjectStream(Stream("TvlServer", "\"ServerFiles\" 0E 01 \"FileName\" 06 \"a\" 00"
                                         " 02 05 01 \"SubDir\" 06 \"b\" 00 00"),
                     server);
    ASSERT_EQ(server.ServerFiles.Count(), 2);
    EXPECT_EQ(server.ServerFiles.Item(0).FileName, "a");
    EXPECT_EQ(server.ServerFiles.Item(1).FileName, "");
    EXPECT_EQ(server.ServerFiles.Item(1).SubDir, "b");
}

TEST(ObjectStreamRead, HeaderVariants)
{
    // A prefix with flag 2 carries a child position; the object name goes to the object; the
    // design position of a root object is accepted and ignored.
    TvlServer server;
    // The prefix byte F2 signals a child position, which follows as the int16 03 01 00. The class
    // name and then the object name come next. The design position properties Left and TOP, named
    // in any case, are accepted on the root, and Port 02 15 gives 21.
    ReadObjectStream(StreamBytes("'TPF0' F2 03 01 00 \"TvlServer\" \"Srv\" \"Left\" 02 08 \"TOP\" 03 00 01"
                                 " \"Port\" 02 15 00 00"),
                     server);
    EXPECT_EQ(server.Name, "Srv");
    EXPECT_EQ(server.Port, 21);
}

struct ErrorCase {
    const char* label;
    bool client;  // read into a TvlClient, else a TvlServer
    std::string bytes;  // StreamBytes notation of the whole stream
    const char* message;
};

class ObjectStreamReadError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ObjectStreamReadError, Message)
{
    TvlClient client;
    TvlServer server;
    // Both roots are built before the choice, so the reference stays valid whichever one is
    // chosen.
    TNamedComponent& root = GetParam().client ? static_cast<TNamedComponent&>(client) : server;
    EXPECT_EQ(ReadError(StreamBytes(GetParam().bytes), root), GetParam().message);
}

// The header here has an empty object name (the trailing 00), so messages use the class name as
// the object's name.
const std::string kClient = "'TPF0' \"TvlClient\" 00 ";
const std::string kServer = "'TPF0' \"TvlServer\" 00 ";

// A stream that ends inside the header or the entry list gives a bare "Stream read error". Once a
// property value is being read, the message is prefixed with "Error reading Object.Property:". The
// object is given by its Name, falling back to its class name. Items add a second prefix, and
// control characters in names show as '?'. A length of 0x7FFFFFFF with only two bytes left fails
// as a read error. An int64 (13) is refused even for a value that fits, and a double (11) is
// refused for a date-time.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectStreamReadError,
    ::testing::Values(
        ErrorCase{"WrongSignature", false, "'TPF1' \"TvlServer\" 00 00 00", "Invalid stream format"},
        ErrorCase{"EmptyFile", false, "", "Stream read error"},
        ErrorCase{"EndsInHeader", false, "'TPF0' 09 'TvlSe'", "Stream read error"},
        ErrorCase{"EndsBeforeEndMarker", false, kServer + "\"Port\" 02 00", "Stream read error"},
        ErrorCase{"EndsInValue", false, kServer + "\"Port\" 04 00 00",
                  "Error reading TvlServer.Port: Stream read error"},
        ErrorCase{"LongStringLongerThanStream", false, kServer + "\"FilePath\" 0C FF FF FF 7F 'ab'",
                  "Error reading TvlServer.FilePath: Stream read error"},
        ErrorCase{"WideStringLongerThanStream", false, kServer + "\"FilePath\" 12 FF FF FF FF 'ab'",
                  "Error reading TvlServer.FilePath: Stream read error"},
        ErrorCase{"UnknownProperty", false, kServer + "\"Foo\" 02 00 00 00",
                  "Error reading TvlServer.Foo: Property Foo does not exist"},
        ErrorCase{"UnknownPropertyNamesTheObject", false,
                  "'TPF0' \"TvlServer\" \"Srv\" \"Foo\" 02 00 00 00",
                  "Error reading Srv.Foo: Property Foo does not exist"},
        ErrorCase{"ControlCharactersInNamesShownAsQuestionMarks", false,
                  "'TPF0' \"TvlServer\" 03 'S' 00 'v' 04 'F' 00 0D 'o' 02 00 00 00",
                  "Error reading S?v.F??o: Property F??o does not exist"},
        ErrorCase{"UnknownPropertyInItem", true,
                  kClient + "\"InfoFiles\" 0E 01 \"Foo\" 02 00 00 00 00 00",
                  "Error reading TvlClient.InfoFiles: Error reading TInfoFile.Foo: Property Foo does "
                  "not exist"},
        ErrorCase{"DesignPositionOnlyOnTheRoot", false,
                  kServer + "\"ServerFiles\" 0E 01 \"Left\" 02 00 00 00 00 00",
                  "Error reading TvlServer.ServerFiles: Error reading TServerFile.Left: Property "
                  "Left does not exist"},
        ErrorCase{"ItemWithoutListTag", false, kServer + "\"ServerFiles\" 0E 02 00 06 00 00 00 00",
                  "Error reading TvlServer.ServerFiles: Invalid property value"},
        ErrorCase{"WrongTagForInteger", false, kServer + "\"Port\" 06 01 '1' 00 00",
                  "Error reading TvlServer.Port: Invalid property value"},
        ErrorCase{"Int64NotAnInteger", false, kServer + "\"Port\" 13 00 00 00 00 00 00 00 00 00 00",
                  "Error reading TvlServer.Port: Invalid property value"},
        ErrorCase{"WrongTagForBoolean", false, kServer + "\"Login\" 02 01 00 00",
                  "Error reading TvlServer.Login: Invalid property value"},
        ErrorCase{"BooleanIdentNotTrueOrFalse", false, kServer + "\"Login\" 07 \"Yes\" 00 00",
                  "Error reading TvlServer.Login: Invalid property value"},
        ErrorCase{"UnknownEnumerationMember", false, kServer + "\"UpgradeMethod\" 07 \"umBogus\" 00 00",
                  "Error reading TvlServer.UpgradeMethod: Invalid property value"},
        ErrorCase{"ClientKnowsNoSchNone", true, kClient + "\"Schedule\" 07 \"schNone\" 00 00",
                  "Error reading TvlClient.Schedule: Invalid property value"},
        ErrorCase{"EnumerationAsBoolean", false, kServer + "\"UpgradeMethod\" 09 00 00",
                  "Error reading TvlServer.UpgradeMethod: Invalid property value"},
        ErrorCase{"SetWithoutSetTag", true, kClient + "\"ShowMessages\" 07 \"mNoFile\" 00 00",
                  "Error reading TvlClient.ShowMessages: Invalid property value"},
        ErrorCase{"DateTimeAsDouble", true, kClient + "\"CheckTime\" 11 00 00 00 00 00 00 F0 3F 00 00",
                  "Error reading TvlClient.CheckTime: Invalid property value"},
        ErrorCase{"TextAsIdent", false, kServer + "\"FilePath\" 07 \"abc\" 00 00",
                  "Error reading TvlServer.FilePath: Invalid property value"},
        ErrorCase{"CollectionAsList", false, kServer + "\"ServerFiles\" 01 00 00 00",
                  "Error reading TvlServer.ServerFiles: Invalid property value"},
        ErrorCase{"TextListWithoutStrings", true, kClient + "\"MsgStrs\" 01 00 00 00",
                  "Error reading TvlClient.MsgStrs: Invalid property value"},
        ErrorCase{"TextListUnknownInnerName", true, kClient + "\"MsgStrs.Lines\" 01 00 00 00",
                  "Error reading TvlClient.MsgStrs.Lines: Property Lines does not exist"},
        ErrorCase{"PathThroughAPlainValue", true, kClient + "\"ProxyPort.Strings\" 01 00 00 00",
                  "Error reading TvlClient.ProxyPort.Strings: Property Strings does not exist"},
        ErrorCase{"TextListItemNotAText", true, kClient + "\"MsgStrs.Strings\" 01 02 05 00 00 00",
                  "Error reading TvlClient.MsgStrs.Strings: Invalid property value"},
        ErrorCase{"ChildObject", false, kServer + "00 \"TvlServer\" 00 00 00 00",
                  "Invalid stream format"}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(ObjectStreamRead, StopsAtTheFirstErrorKeepingWhatWasRead)
{
    TvlServer server;
    // Port 06 00 is a text where an integer is expected, so the read stops there. Login's 09 is
    // never reached, while FilePath, read before the failure, stays "dir".
    const Bytes bytes = Stream("TvlServer", "\"FilePath\" 06 \"dir\" \"Port\" 06 00 \"Login\" 09");
    EXPECT_NE(ReadError(bytes, server), "");
    EXPECT_EQ(server.FilePath, "dir");
    EXPECT_FALSE(server.Login);
}

// A list's entries cost two bytes in a stream and far more in memory: a reader stops at the limit.
TEST(ObjectStreamRead, ListsHoldAtMostTheLimit)
{
    // Builds `count` copies of one entry. Each empty item (01 00) or empty text (06 00) costs two
    // bytes.
    auto repeated = [](const char* entry, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += entry;
        return out;
    };
    struct Case {
        const char* label;
        bool client;
        const char* head;   // the entry up to its list
        const char* entry;  // one empty item or text
        const char* message;
    };
    const Case cases[] = {
        {"collection", false, "\"ServerFiles\" 0E", " 01 00",
         "Error reading TvlServer.ServerFiles: Too many list entries (more than 10000)"},
        {"text list", true, "\"MsgStrs.Strings\" 01", " 06 00",
         "Error reading TvlClient.MsgStrs.Strings: Too many list entries (more than 10000)"},
    };
    for (const Case& c : cases) {
        // The limit, 10000 as the messages show, admits exactly that many entries and refuses one
        // more.
        for (int count : {kMaxListEntries, kMaxListEntries + 1}) {
            TvlClient client;
            TvlServer server;
            TNamedComponent& root = c.client ? static_cast<TNamedComponent&>(client) : server;
            const Bytes bytes = Stream(c.client ? "TvlClient" : "TvlServer",
                                       std::string(c.head) + repeated(c.entry, count) + " 00");
            const bool fits = count <= kMaxListEntries;
            EXPECT_EQ(ReadError(bytes, root), fits ? "" : c.message) << c.label << " " << count;
            if (fits) {
                // When the list fits, every entry must have been stored, not just accepted.
                EXPECT_EQ(c.client ? static_cast<int>(client.MsgStrs.size()) : server.ServerFiles.Count(), count);
            }
        }
    }
}

TEST(ObjectStreamRead, ClassNameOfTheHeader)
{
    // Only the header is needed, and nothing after it is read. F1 carries no child position,
    // unlike F2. "05 'ab'" claims five bytes but two follow, so it throws.
    EXPECT_EQ(ReadStreamClassName(Stream("TvlClient", "")), "TvlClient");
    EXPECT_EQ(ReadStreamClassName(StreamBytes("'TPF0' F1 \"TvlServer\"")), "TvlServer");
    EXPECT_THROW(ReadStreamClassName(StreamBytes("'TPF0' 05 'ab'")), VlError);
}

}  // namespace
}  // namespace vellum
