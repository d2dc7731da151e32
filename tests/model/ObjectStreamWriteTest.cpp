// The bytes the writer produces, compared with the format's reference vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "model/ObjectStream.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "StreamBytes.h"

namespace vellum {
namespace {

using test::StreamBytes;

// Prints streams as hex, so that a mismatch shows where the bytes part.
std::string Hex(const Bytes& bytes)
{
    // Two uppercase digits and a space for each byte, so that the failure diff lines up byte
    // positions.
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}

bool Contains(const Bytes& haystack, const Bytes& needle)
{
    // Matches `needle` as a run of consecutive bytes anywhere in `haystack`.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

TEST(ObjectStreamWrite, FreshServerIsThe134ByteReferenceStream)
{
    const Bytes expected = StreamBytes(
        "'TPF0' \"TvlServer\" 00"
        " \"ServerFiles\" 0E 00"
        " \"Port\" 02 00"
        " \"Login\" 08"
        " \"UpgradeMethod\" 07 \"umSelfUpgrade\""
        " \"ExitCode\" 02 00"
        " \"CloseVellum\" 08"
        " \"MiscFilesUpgrade\" 07 \"mfuAlwaysDownload\""
        " 00 00");
    // Counting the quoted texts as a length byte plus their characters: 4 signature + 10 class
    // name + 1 empty name + 117 for the seven entries + 2 end markers = 134.
    ASSERT_EQ(expected.size(), 134u);
    TvlServer server;
    EXPECT_EQ(Hex(WriteObjectStream(server)), Hex(expected));
}

TEST(ObjectStreamWrite, FreshClientWritesOnlyTheUndefaultedProperties)
{
    // The empty collection is written as 0E 00. ProxyPort 03 90 1F is the int16 0x1F90 = 8080, and
    // a boolean written as 08 carries no payload.
    const Bytes expected = StreamBytes(
        "'TPF0' \"TvlClient\" 00"
        " \"InfoFiles\" 0E 00"
        " \"AutoCheckDelay\" 02 00"
        " \"ProxyPort\" 03 90 1F"
        " \"ProxyBypass\" 06 \"127.0.0.1\""
        " \"CacheOptions\" 0B 00"
        " \"InternetOptions\" 0B 00"
        " \"ThreadPriority\" 07 \"tpLow\""
        " \"TransferBufferSize\" 02 00"
        " \"CreateBackup\" 08"
        " \"RunMode\" 07 \"rmNormal\""
        " \"CheckSecurityCode\" 08"
        " \"CheckSelf\" 08"
        " \"Schedule\" 07 \"schStart\""
        " \"CheckDay\" 07 \"Sunday\""
        " 00 00");
    TvlClient client;
    EXPECT_EQ(Hex(WriteObjectStream(client)), Hex(expected));
}

TEST(ObjectStreamWrite, ServerFileItem)
{
    TvlServer server;
    TServerFile& file = server.ServerFiles.Add();
    file.FileName = "setup.exe";
    file.FileSize = 150000;
    file.TargetDir = TvlTargetDir::tdTempDir;
    // The item is laid out as 01, FileName, FileSize as the int32 0x000249F0 = 150000, TargetDir,
    // then 00 for the item and 00 for the collection. "Port" following directly shows the
    // collection has closed.
    const Bytes entry = StreamBytes(
        "\"ServerFiles\" 0E 01 \"FileName\" 06 \"setup.exe\" \"FileSize\" 04 F0 49 02 00"
        " \"TargetDir\" 07 \"tdTempDir\" 00 00 \"Port\"");
    EXPECT_TRUE(Contains(WriteObjectStream(server), entry)) << Hex(WriteObjectStream(server));
}

TEST(ObjectStreamWrite, MessagesComeFirstAndEveryWrittenClientPropertyKeepsItsOrder)
{
    TvlClient client;
    client.MsgStrs.assign(35, "text");
    client.WizEnabled = false;
    client.CheckTime = 0.5;
    client.LaunchParams = "-q";
    const Bytes bytes = WriteObjectStream(client);
    // The message texts come straight after the header, ahead of InfoFiles, the first entry of a
    // fresh client.
    const Bytes head = StreamBytes("'TPF0' \"TvlClient\" 00 \"MsgStrs.Strings\" 01 06 \"text\"");
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

    // The offsets of these names must rise strictly, so each one that is written keeps its place
    // relative to the others.
    std::size_t last = 0;
    for (std::string name : {"InfoFiles", "AutoCheckDelay", "WizEnabled", "CheckDay", "CheckTime",
                             "LaunchParams"}) {
        const Bytes key = StreamBytes("\"" + name + "\"");
        const auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
        ASSERT_NE(at, bytes.end()) << name;
        const auto offset = static_cast<std::size_t>(at - bytes.begin());
        EXPECT_GT(offset, last) << name;
        last = offset;
    }
}

struct ValueCase {
    const char* label;
    // Changes one property of a fresh client; `entry` must then appear somewhere in its stream.
    std::function<void(TvlClient&)> set;
    const char* entry;  // expected entry, in StreamBytes notation
};

class ObjectStreamWriteValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ObjectStreamWriteValue, EntryBytes)
{
    TvlClient client;
    GetParam().set(client);
    const Bytes bytes = WriteObjectStream(client);
    EXPECT_TRUE(Contains(bytes, StreamBytes(GetParam().entry))) << Hex(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ObjectStreamWriteValue,
    ::testing::Values(
        ValueCase{"SetInBitOrder",
                  [](TvlClient& c) { c.ShowMessages = 3; },
                  "\"ShowMessages\" 0B \"mAskUpgrade\" \"mPromptCancel\" 00"},
        ValueCase{"InternetOptionsTwoBytes",
                  [](TvlClient& c) { c.InternetOptions = 0x201; },
                  "\"InternetOptions\" 0B \"ioIgnoreCertificateInvalid\" \"ioSecure\" 00"},
        ValueCase{"DateTimeAsExtended",
                  [](TvlClient& c) { c.CheckTime = 1.0 / 12; },
                  "\"CheckTime\" 05 00 A8 AA AA AA AA AA AA FB 3F"},
        ValueCase{"Int16", [](TvlClient& c) { c.AutoCheckDelay = 150; }, "\"AutoCheckDelay\" 03 96 00"},
        ValueCase{"Int8Negative", [](TvlClient& c) { c.AutoCheckDelay = -1; }, "\"AutoCheckDelay\" 02 FF"},
        ValueCase{"Int8Bounds", [](TvlClient& c) { c.AutoCheckDelay = -128; }, "\"AutoCheckDelay\" 02 80"},
        ValueCase{"Int16Bounds", [](TvlClient& c) { c.AutoCheckDelay = 32767; }, "\"AutoCheckDelay\" 03 FF 7F"},
        ValueCase{"Int32", [](TvlClient& c) { c.AutoCheckDelay = 40000; },
                  "\"AutoCheckDelay\" 04 40 9C 00 00"},
        ValueCase{"BooleanNotDefault", [](TvlClient& c) { c.StayOnTop = false; }, "\"StayOnTop\" 08"},
        ValueCase{"EnumerationNotDefault", [](TvlClient& c) { c.AccessType = TvlAccessType::atUseProxy; },
                  "\"AccessType\" 07 \"atUseProxy\""},
        ValueCase{"NonAsciiShorterAsUtf8", [](TvlClient& c) { c.AppName = "h\xC3\xA9llo"; },
                  "\"AppName\" 14 06 00 00 00 'h' C3 A9 'llo'"},
        ValueCase{"NonAsciiNotShorterAsWide", [](TvlClient& c) { c.AppName = "\xC3\xA9"; },
                  "\"AppName\" 12 01 00 00 00 E9 00"},
        ValueCase{"SurrogatePairAsWide", [](TvlClient& c) { c.AppName = "\xF0\x9F\x98\x80"; },
                  "\"AppName\" 12 02 00 00 00 3D D8 00 DE"},
        ValueCase{"NonAsciiInTextListAlwaysUtf8", [](TvlClient& c) { c.MsgStrs = {"\xC3\xA9"}; },
                  "\"MsgStrs.Strings\" 01 14 02 00 00 00 C3 A9 00"},
        ValueCase{"EmptyTextInTextList", [](TvlClient& c) { c.MsgStrs = {"", "a"}; },
                  "\"MsgStrs.Strings\" 01 06 00 06 01 'a' 00"},
        ValueCase{"BytesThatAreNoUtf8KeptAsString", [](TvlClient& c) { c.ProxyPassword = "\x99\xF3"; },
                  "\"ProxyPassword\" 06 02 99 F3"}),
    [](const auto& tc) { return std::string(tc.param.label); });

// Each integer goes in the smallest kind that holds it; the values on either side of each kind's
// edge show an off-by-one in either direction, and each reads back as written.
TEST(ObjectStreamWrite, IntegerKindsAtTheirEdges)
{
    struct Case {
        std::int32_t value;
        const char* entry;
    };
    // Each pair sits on either side of an int8, int16 or int32 edge. For example, -129 does not
    // fit an int8 and is the int16 0xFF7F, which is why it reads as 7F FF.
    const Case cases[] = {
        {127, "02 7F"},
        {128, "03 80 00"},
        {-128, "02 80"},
        {-129, "03 7F FF"},
        {32767, "03 FF 7F"},
        {32768, "04 00 80 00 00"},
        {-32768, "03 00 80"},
        {-32769, "04 FF 7F FF FF"},
        {2147483647, "04 FF FF FF 7F"},
        {-2147483647 - 1, "04 00 00 00 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TvlClient client;
        client.AutoCheckDelay = c.value;
        const Bytes bytes = WriteObjectStream(client);
        EXPECT_TRUE(Contains(bytes, StreamBytes(std::string("\"AutoCheckDelay\" ") + c.entry))) << Hex(bytes);
        TvlClient back;
        // Reading back checks that each smaller kind is sign-extended to the full value.
        ReadObjectStream(std::span<const std::uint8_t>(bytes), back);
        EXPECT_EQ(back.AutoCheckDelay, c.value);
    }
}

TEST(ObjectStreamWrite, TextLengthChoosesStringOrLongString)
{
    struct Case {
        std::size_t length;
        const char* prefix;
    };
    // 255 still fits the one-byte length of 06. 256 needs 0C with the 32-bit length 0x100. 70000
    // is 0x00011170, which gives 70 11 01 00.
    for (const Case& c : {Case{255, "06 FF"}, Case{256, "0C 00 01 00 00"}, Case{70000, "0C 70 11 01 00"}}) {
        TvlClient client;
        client.LaunchParams.assign(c.length, 'x');
        const Bytes expected = StreamBytes(std::string("\"LaunchParams\" ") + c.prefix + " 'xxxx'");
        EXPECT_TRUE(Contains(WriteObjectStream(client), expected)) << c.length;
    }
}

TEST(ObjectStreamWrite, UnsignedExitCodeTravelsAsItsSignedEquivalent)
{
    TvlServer server;
    server.ExitCode = 4294967295u;
    // 4294967295 as an int32 is -1 and fits an int8 (FF). 2147483648 becomes INT32_MIN, which
    // needs all four bytes.
    EXPECT_TRUE(Contains(WriteObjectStream(server), StreamBytes("\"ExitCode\" 02 FF")));
    server.ExitCode = 2147483648u;
    EXPECT_TRUE(Contains(WriteObjectStream(server), StreamBytes("\"ExitCode\" 04 00 00 00 80")));
}

TEST(ObjectStreamWrite, OmissionRules)
{
    TvlClient client;
    client.ProxyServer.clear();    // empty text: omitted
    client.ProxyBypass.clear();    // empty, but its constructor value is not: written
    client.ShowMessages = 0;       // differs from the default 69: written, as an empty set
    client.CheckTime = -0.0;       // zero: omitted
    client.Tag = 7;                // base property with default 0
    client.Name = "Client1";       // travels in no entry
    const Bytes bytes = WriteObjectStream(client);
    EXPECT_FALSE(Contains(bytes, StreamBytes("\"ProxyServer\"")));
    EXPECT_TRUE(Contains(bytes, StreamBytes("\"ProxyBypass\" 06 00")));
    EXPECT_TRUE(Contains(bytes, StreamBytes("\"ShowMessages\" 0B 00")));
    EXPECT_FALSE(Contains(bytes, StreamBytes("\"CheckTime\"")));
    // Tag, a base property whose default is 0, is written first, right after the header. The
    // header's object name stays empty (00), since Name is never written.
    EXPECT_TRUE(Contains(bytes, StreamBytes("'TPF0' \"TvlClient\" 00 \"Tag\" 02 07 \"InfoFiles\"")));
    EXPECT_FALSE(Contains(bytes, StreamBytes("'Client1'")));
}

TEST(ObjectStreamWrite, ScheduleTheClientDoesNotKnowIsRefused)
{
    TvlClient client;
    client.Schedule = TvlSchedule::schNone;
    try {
        WriteObjectStream(client);
        FAIL() << "schNone was written";
    } catch (const VlError& e) {
        // A schedule the client refuses when reading is refused on writing too. The message
        // carries no "Error reading" prefix.
        EXPECT_STREQ(e.what(), "Invalid property value");
    }
}

}  // namespace
}  // namespace vellum
