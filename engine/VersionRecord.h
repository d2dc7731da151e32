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
// updates add two lines, written only when they have a value, kept at every verified check:
//   highest-timestamp=2026-12-16T10:00:00Z   the issue time of the newest server timestamp seen
//   minimum-version=1.01                      the highest minimum version a signed release declared
// Lines that are not one of these keys are ignored. The updater puts the record in place together with the
// update's files, all or nothing.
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
};

// `urlFile` with the extension after its last "." replaced by ".ver" (appended when it has none).
std::string VersionRecordFileName(std::string_view urlFile);

VersionRecord ParseVersionRecord(std::string_view text);
std::string VersionRecordText(const VersionRecord& record);

// The record once `number` and `date` are installed over `previous`: they are the installed
// version; the highest of each kind is kept (an empty one says nothing), and so are the signed
// updates' lines.
VersionRecord RecordInstalled(const VersionRecord& previous, const std::string& number, const std::string& date);

enum class RecordState { Missing, Read, Unreadable };
// Reads the record at `path`. A record larger than any real one counts as unreadable.
RecordState ReadVersionRecord(const std::string& path, VersionRecord& record, std::string& error);

}  // namespace vellum
