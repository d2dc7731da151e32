// Releasing in steps on the installation's side: the installation id kept in the product's folder,
// the bucket it gives each release, and which releases are offered.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "engine/Rollout.h"
#include "engine/VersionRecord.h"
#include "support/TempFolder.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

// 100,000 installations with ids from a seeded generator (the same ids at every run).
std::vector<InstallationId> Installations()
{
    std::mt19937_64 random(20261216);
    std::vector<InstallationId> ids(100000);
    for (InstallationId& id : ids)
        for (std::uint8_t& byte : id)
            byte = static_cast<std::uint8_t>(random());
    return ids;
}

TEST(Rollout, SharesOf1And10And50PercentReachTheirShareAndGrowBySuperset)
{
    const std::vector<InstallationId> ids = Installations();
    std::set<std::size_t> inside1, inside10, next1;
    std::size_t inside50 = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t bucket = RolloutBucket(ids[i], "{1234}", "2.0", "2024-05-01");
        ASSERT_LT(bucket, 10000u);
        if (bucket < 100)
            inside1.insert(i);
        if (bucket < 1000)
            inside10.insert(i);
        inside50 += bucket < 5000 ? 1 : 0;
        if (RolloutBucket(ids[i], "{1234}", "2.1", "2024-06-01") < 100)
            next1.insert(i);
    }
    const auto percent = [&](std::size_t count) { return 100.0 * static_cast<double>(count) / 100000.0; };
    EXPECT_NEAR(percent(inside1.size()), 1.0, 0.5);
    EXPECT_NEAR(percent(inside10.size()), 10.0, 0.5);
    EXPECT_NEAR(percent(inside50), 50.0, 0.5);
    EXPECT_TRUE(std::includes(inside10.begin(), inside10.end(), inside1.begin(), inside1.end()))
        << "raising the share keeps every installation inside";
    // The next release's first 1 % are others: about 1 % of this release's first 1 %.
    std::size_t again = 0;
    for (const std::size_t i : next1)
        again += inside1.count(i);
    EXPECT_LT(again, inside1.size() / 10) << "the same installations are not always first";
}

TEST(Rollout, TheBucketHashesTheIdTheStampAndTheVersionInTheirDocumentedLayout)
{
    InstallationId id{};
    for (std::size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<std::uint8_t>(i);
    // SHA-256 of 00..0f "{1234}" 00 "2.0" 00 "2024-05-01": first 8 bytes big-endian, mod 10000.
    EXPECT_EQ(RolloutBucket(id, "{1234}", "2.0", "2024-05-01"), 1552u);
    // Fields are kept apart: moving a character across the separator gives another bucket.
    EXPECT_NE(RolloutBucket(id, "{1234}2", ".0", "2024-05-01"), RolloutBucket(id, "{1234}", "2.0", "2024-05-01"));
}

TEST(Rollout, AHaltStopsEveryOneTheShareTheScheduleOnly)
{
    const struct {
        sign::Rollout rollout;
        std::optional<std::uint32_t> bucket;
        bool asked;
        Offer offer;
    } cases[] = {
        {{10000, false}, std::nullopt, false, Offer::Offered},
        {{1000, false}, 999, false, Offer::Offered},
        {{1000, false}, 1000, false, Offer::NotYet},
        {{0, false}, 0, false, Offer::NotYet},
        {{1000, false}, std::nullopt, false, Offer::NotYet},  // no id could be kept
        {{0, false}, 9999, true, Offer::Offered},
        {{10000, true}, 0, false, Offer::Halted},
        {{10000, true}, 0, true, Offer::Halted},
        {{5000, true}, 1, true, Offer::Halted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rollout.share) + (c.rollout.halted ? " halted" : "") + (c.asked ? " asked" : ""));
        EXPECT_EQ(OfferOf(c.rollout, c.bucket, c.asked), c.offer);
    }
}

TEST(Rollout, TheInstallationIdIsDrawnOnceAndKept)
{
    TempFolder folder, other;
    const std::string dir = folder.path().string() + "/";
    const std::string path = dir + std::string(kInstallationIdFileName);
    std::string error;
    const auto first = KeptInstallationId(dir, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(fs::file_size(path), 33u);
    EXPECT_EQ(KeptInstallationId(dir, error), first);
    EXPECT_NE(KeptInstallationId(other.path().string() + "/", error), first);

    // A file that holds no id is not taken, nor replaced.
    for (const char* bad : {"", "00112233445566778899aabbccddeeff", "00112233445566778899AABBCCDDEEFF\n",
                            "00112233445566778899aabbccddeeff0\n"}) {
        SCOPED_TRACE(bad);
        WriteFile(path, bad);
        error.clear();
        EXPECT_FALSE(KeptInstallationId(dir, error));
        EXPECT_NE(error.find("does not hold an installation id"), std::string::npos) << error;
        EXPECT_EQ(ReadFile(path), bad);
    }
    // A folder where none can be written: no id, and the reason.
    error.clear();
    EXPECT_FALSE(KeptInstallationId(dir + "missing/", error));
    EXPECT_FALSE(error.empty());
}

TEST(VersionRecordChannels, TheInstalledChannelAndOneOtherChannelsTimestampAreKept)
{
    VersionRecord record = ParseVersionRecord("installed-version=1.02\nhighest-version=1.02\nhighest-timestamp=A\n");
    KeepTimestampOf(record, "beta", "B");
    record = RecordInstalledOf(record, "1.03", "", "beta", false);
    const std::string text = VersionRecordText(record);
    EXPECT_NE(text.find("installed-channel=beta\nhighest-timestamp-beta=B\n"), std::string::npos) << text;
    VersionRecord back = ParseVersionRecord(text);
    EXPECT_EQ(HighestTimestampOf(back, "stable"), "A");
    EXPECT_EQ(HighestTimestampOf(back, "beta"), "B");
    EXPECT_EQ(back.installedChannel, "beta");

    // Another channel takes the place of the last; stable's stays.
    KeepTimestampOf(back, "nightly", "N");
    EXPECT_EQ(HighestTimestampOf(back, "beta"), "");
    EXPECT_EQ(HighestTimestampOf(back, "nightly"), "N");
    EXPECT_EQ(HighestTimestampOf(back, "stable"), "A");

    // A return to an older stable release makes it the highest; stable writes no channel line.
    const VersionRecord returned = RecordInstalledOf(back, "1.01", "", "stable", true);
    EXPECT_EQ(returned.highestVersion, "1.01");
    EXPECT_EQ(VersionRecordText(returned).find("installed-channel"), std::string::npos);
    // Without the return, the highest stays.
    EXPECT_EQ(RecordInstalledOf(back, "1.01", "", "stable", false).highestVersion, "1.03");
}

}  // namespace
}  // namespace vellum::test
