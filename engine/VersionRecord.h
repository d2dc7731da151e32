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
// Certificates below the highest serial are revoked; the check writes a higher one as soon as it
// sees it, whether or not it installs. Lines that are not one of these keys are ignored. The
// updater puts the record in place together with the update's files, all or nothing.
#include <cstdint>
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
};

// `urlFile` with the extension after its last "." replaced by ".ver" (appended when it has none).
std::string VersionRecordFileName(std::string_view urlFile);

VersionRecord ParseVersionRecord(std::string_view text);
std::string VersionRecordText(const VersionRecord& record);

// The record once `number` and `date` are installed over `previous`: they are the installed
// version; the highest of each kind is kept (an empty one says nothing), and so are the signed
// updates' lines and the key serial.
VersionRecord RecordInstalled(const VersionRecord& previous, const std::string& number, const std::string& date);

// The highest key serial as a number: 0 when none is recorded, nothing when the text is no number.
std::optional<std::uint64_t> KeySerialOf(const VersionRecord& record);
// Raises the record's highest key serial to `serial` when that is higher (a bad text is replaced).
void RaiseKeySerial(VersionRecord& record, std::uint64_t serial);

enum class RecordState { Missing, Read, Unreadable };
// Reads the record at `path`. A record larger than any real one counts as unreadable.
RecordState ReadVersionRecord(const std::string& path, VersionRecord& record, std::string& error);

}  // namespace vellum
