// Identifier conversions of the enumerations and sets.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "model/Enums.h"

namespace vellum {
namespace {

using Idents = std::vector<std::string_view>;

// ToIdent gives the identifier in its declared case, while FromIdent matches a name in any case
// ("UMREDIRECTTOURL", "pftp"). An unknown or empty name gives std::nullopt rather than an
// exception.
TEST(Enums, IdentifiersBothWays)
{
    EXPECT_EQ(ToIdent(TvlSchedule::schNone), "schNone");
    EXPECT_EQ(ToIdent(TvlTargetDir::tdSystemDrive), "tdSystemDrive");
    EXPECT_EQ(FromIdent<TvlDay>("Saturday"), TvlDay::Saturday);
    EXPECT_EQ(FromIdent<TvlUpgradeMethod>("UMREDIRECTTOURL"), TvlUpgradeMethod::umRedirectToURL);
    EXPECT_EQ(FromIdent<TvlProtocol>("pftp"), TvlProtocol::pFTP);
    // A name that only begins with a member's identifier does not match; the whole name has to
    // match.
    EXPECT_EQ(FromIdent<TvlRunMode>("rmNormalX"), std::nullopt);
    EXPECT_EQ(FromIdent<TvlRunMode>(""), std::nullopt);
}

// The count is checked against the length of IdentsOf, so a member added to an enumeration fails
// here until the count is raised. The loop takes the members to be numbered 0 to count-1 without
// gaps.
template <class E>
void ExpectEveryMemberRoundTrips(int count)
{
    ASSERT_EQ(static_cast<int>(IdentsOf<E>().size()), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(FromIdent<E>(ToIdent(static_cast<E>(i))), static_cast<E>(i)) << i;
}

TEST(Enums, EveryMemberOfEveryTypeRoundTrips)
{
    ExpectEveryMemberRoundTrips<TvlVersionControl>(2);
    ExpectEveryMemberRoundTrips<TvlShowMessage>(7);
    ExpectEveryMemberRoundTrips<TvlAccessType>(3);
    ExpectEveryMemberRoundTrips<TvlProtocol>(4);
    ExpectEveryMemberRoundTrips<TvlRunMode>(3);
    ExpectEveryMemberRoundTrips<TvlSchedule>(4);
    ExpectEveryMemberRoundTrips<TvlDay>(7);
    ExpectEveryMemberRoundTrips<TvlCacheOption>(7);
    ExpectEveryMemberRoundTrips<TvlInternetOption>(10);
    ExpectEveryMemberRoundTrips<TThreadPriority>(3);
    ExpectEveryMemberRoundTrips<TvlUpgradeMethod>(3);
    ExpectEveryMemberRoundTrips<TvlTargetDir>(9);
    ExpectEveryMemberRoundTrips<TvlMiscFilesUpgradeBehavior>(2);
}

TEST(Enums, SetsListTheirMembersInBitOrder)
{
    // 69 is 0x45, which sets bits 0, 2 and 6. Those bits give the members at positions 0, 2 and 6,
    // listed from the lowest bit up.
    EXPECT_EQ(SetToIdents<TvlShowMessage>(69), (Idents{"mAskUpgrade", "mConnLost", "mPasswordRequest"}));
    EXPECT_EQ(SetToIdents<TvlShowMessage>(0), Idents{});
    EXPECT_EQ(SetToIdents<TvlInternetOption>(0x200), Idents{"ioSecure"});
    // 0xFF sets eight bits but TvlCacheOption has seven members, so bit 7 produces no name and
    // only seven come back.
    EXPECT_EQ(SetToIdents<TvlCacheOption>(0xFF).size(), 7u);  // a bit beyond the members is ignored

    const std::string_view named[] = {"ioSecure", "IONOCOOKIES", "ioBogus"};
    // ioSecure is bit 9 (0x200, as the line above shows) and IONOCOOKIES, in any case, gives 0x80;
    // ioBogus adds nothing and raises no error, so the result is 0x280.
    EXPECT_EQ(SetFromIdents(IdentsOf<TvlInternetOption>(), named), 0x280u);
}

TEST(Enums, MasksOfTheCheckBoxes)
{
    // The nine internet check boxes leave out ioNoCookieDialog.
    TvlInternetOptions all = 0;
    for (auto option : {TvlInternetOption::ioIgnoreCertificateInvalid,
                        TvlInternetOption::ioIgnoreCertificateDateInvalid, TvlInternetOption::ioSecure,
                        TvlInternetOption::ioIgnoreRedirectToHTTP, TvlInternetOption::ioIgnoreRedirectToHTTPS,
                        TvlInternetOption::ioKeepConnection, TvlInternetOption::ioNoAuthentication,
                        TvlInternetOption::ioNoAutoRedirect, TvlInternetOption::ioNoCookies})
        all |= Bit(option);
    // The nine options cover bits 0 to 7 and bit 9, so the mask is 0xFF | 0x200 = 0x2FF. Bit 8 is
    // left clear, and the check below shows it is ioNoCookieDialog's bit.
    EXPECT_EQ(all, 0x2FF);
    EXPECT_TRUE(Contains(all, TvlInternetOption::ioSecure));
    EXPECT_FALSE(Contains(all, TvlInternetOption::ioNoCookieDialog));
}

TEST(Enums, TargetDirTokens)
{
    // Each token starts with a space and wraps a display name in braces. The name is not the
    // identifier without its prefix: tdApp shows as ApplicationDir.
    EXPECT_EQ(TargetDirDisplayToken(TvlTargetDir::tdApp), " { ApplicationDir }");
    EXPECT_EQ(TargetDirDisplayToken(TvlTargetDir::tdTempDir), " { TempDir }");
    EXPECT_EQ(TargetDirDisplayToken(TvlTargetDir::tdSystemDrive), " { SystemDrive }");
}

}  // namespace
}  // namespace vellum
