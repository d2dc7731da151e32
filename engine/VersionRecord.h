#pragma once
// The version record: a small text file in the product's folder that says which version of an
// update entry is installed there and the highest version that ever was, whoever installed it.
// The settings store is each user's own and can be lost; the record is the folder's, so that no
// user (and no user who lost the store) takes an older release over a newer one.
//
// One file per entry, named after its server information file ("update_01.inf" gives
// "update_01.ver"), with four lines of "key=value", each ending in a line feed:
//   installed-version=1.02
//   installed-date=2026-11-01 10:00:00
//   highest-version=1.02
//   highest-date=2026-11-01 10:00:00
// A value may be empty (an update published with a version number only has no date). Signed
// updates add three lines, written only when they have a value, kept at every verified check:
//   highest-key-serial=4                      the highest release key certificate serial seen
//   highest-timestamp=2026-12-16T10:00:00Z   the issue time of the newest server timestamp seen
//   minimum-version=1.01                      the highest minimum version a signed release declared
// A product that follows a channel other than stable keeps, only while it has a value:
//   installed-channel=beta                    the channel of the installed release, when not stable
//   highest-timestamp-beta=2026-12-16T...    the newest timestamp seen of that channel's file
// (each channel's server information file has a timestamp of its own, signed on its own timer).
// Certificates below the highest serial are revoked; the check writes a higher one as soon as it
// sees it, whether or not it installs. Lines that are not one of these keys are ignored. The
// updater puts the record in place together with the update's files, all or nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vellum {

struct VersionRecord {
    std::string installedVersion;
    std::string installedDate;
    std::string highestVersion;
    std::string highestDate;
    // Kept by signed updates; empty otherwise.
    std::string highestTimestamp{};
    std::string minimumVersion{};
    std::string highestKeySerial{};  // decimal
    std::string installedChannel{};  // empty: stable
    // The newest timestamp seen of the channel other than stable that was followed last (stable's
    // is highestTimestamp): see KeepTimestampOf.
    std::map<std::string, std::string, std::less<>> channelTimestamps{};
};

// The newest timestamp seen of `channel`'s server information file ("" when none).
std::string HighestTimestampOf(const VersionRecord& record, std::string_view channel);
// Keeps `timestamp` as the newest seen of `channel`. The record keeps stable's and that of one
// other channel, the one followed last, so that switching back and forth cannot grow it.
void KeepTimestampOf(VersionRecord& record, std::string_view channel, const std::string& timestamp);

// `urlFile` with the extension after its last "." replaced by ".ver" (appended when it has none).
std::string VersionRecordFileName(std::string_view urlFile);

VersionRecord ParseVersionRecord(std::string_view text);
std::string VersionRecordText(const VersionRecord& record);

// The record once `number` and `date` are installed over `previous`: they are the installed
// version; the highest of each kind is kept (an empty one says nothing), and so are the signed
// updates' lines and the key serial.
VersionRecord RecordInstalled(const VersionRecord& previous, const std::string& number, const std::string& date);
// The same for a release of `channel`. A return to an older release of the stable channel
// (`returning`, see UpdateJob::ReturnsToStable) makes it the highest version too: from then on the
// product is held to the stable channel's versions only.
VersionRecord RecordInstalledOf(const VersionRecord& previous, const std::string& number, const std::string& date,
                                std::string_view channel, bool returning);

// The highest key serial as a number: 0 when none is recorded, nothing when the text is no number.
std::optional<std::uint64_t> KeySerialOf(const VersionRecord& record);
// Raises the record's highest key serial to `serial` when that is higher (a bad text is replaced).
void RaiseKeySerial(VersionRecord& record, std::uint64_t serial);

enum class RecordState { Missing, Read, Unreadable };
// Reads the record at `path`. A record larger than any real one counts as unreadable.
RecordState ReadVersionRecord(const std::string& path, VersionRecord& record, std::string& error);

}  // namespace vellum
