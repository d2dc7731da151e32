/*
 * Turns the version record between its text of "key=value" lines and a VersionRecord, and updates
 * one as releases are installed and checked. ParseVersionRecord and VersionRecordText are the two
 * directions; RecordInstalled and RecordInstalledOf carry every other field of the previous record
 * forward while moving the installed and highest fields. Timestamps go to stable's field or to a
 * map that holds at most one other channel. The key serial is kept as decimal text and read back
 * through KeySerialOf. ReadVersionRecord reads a size-limited file and hands it to the parser.
 */
#include "engine/VersionRecord.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/Channel.h"
#include "utils/UtilsVersion.h"

namespace vellum {
namespace {

// Ten short lines at most; anything much larger is not a record.
constexpr std::size_t kLargestRecord = 4096;
// Keys with this prefix followed by a channel name other than stable hold that channel's
// timestamp; stable's lives in highest-timestamp.
constexpr std::string_view kChannelTimestampKey = "highest-timestamp-";

// The newer of two version texts; an empty one counts as none.
std::string Higher(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    // Equal versions keep `a`; dates are also compared this way by RecordInstalled.
    return CompareVersions(a, b) >= 0 ? a : b;
}

// The lines of signed updates, only where they have a value: a record of an unsigned product
// stays as it always was.
std::string SignedLines(const VersionRecord& record)
{
    // A field with an empty value gives no line, so a record without signed data gets no extra
    // lines.
    std::string text;
    if (!record.highestKeySerial.empty())
        text += "highest-key-serial=" + record.highestKeySerial + "\n";
    if (!record.highestTimestamp.empty())
        text += "highest-timestamp=" + record.highestTimestamp + "\n";
    if (!record.minimumVersion.empty())
        text += "minimum-version=" + record.minimumVersion + "\n";
    if (!record.installedChannel.empty())
        text += "installed-channel=" + record.installedChannel + "\n";
    for (const auto& [channel, timestamp] : record.channelTimestamps)
        if (!timestamp.empty())
            text += std::string(kChannelTimestampKey) + channel + "=" + timestamp + "\n";
    return text;
}

}  // namespace

std::string VersionRecordFileName(std::string_view urlFile)
{
    const auto dot = urlFile.rfind('.');
    const auto slash = urlFile.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "dir.v1/update" gives "dir.v1/update.ver",
    // while "update_01.inf" gives "update_01.ver".
    const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    return std::string(hasExtension ? urlFile.substr(0, dot) : urlFile) + ".ver";
}

VersionRecord ParseVersionRecord(std::string_view text)
{
    VersionRecord record;
    const std::pair<std::string_view, std::string*> keys[] = {
        {"installed-version", &record.installedVersion},
        {"installed-date", &record.installedDate},
        {"highest-version", &record.highestVersion},
        {"highest-date", &record.highestDate},
        {"highest-key-serial", &record.highestKeySerial},
        {"highest-timestamp", &record.highestTimestamp},
        {"minimum-version", &record.minimumVersion},
        {"installed-channel", &record.installedChannel},
    };
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a line feed is still parsed.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto eq = line.find('=');
        // Lines without "=" are skipped; the split is at the first "=", so a value may itself
        // contain "=".
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        // When a key appears twice, the later line wins.
        for (const auto& [name, value] : keys)
            if (key == name)
                *value = std::string(line.substr(eq + 1));
        // Stable is left out so that it cannot land in the map beside highestTimestamp; names that
        // IsChannelName rejects are dropped.
        if (key.starts_with(kChannelTimestampKey) && IsChannelName(key.substr(kChannelTimestampKey.size())) &&
            key.substr(kChannelTimestampKey.size()) != kStableChannel)
            record.channelTimestamps[std::string(key.substr(kChannelTimestampKey.size()))] =
                std::string(line.substr(eq + 1));
    }
    return record;
}

std::string VersionRecordText(const VersionRecord& record)
{
    // The four base lines are always written, even when empty, and the signed lines follow.
    return "installed-version=" + record.installedVersion + "\ninstalled-date=" + record.installedDate +
           "\nhighest-version=" + record.highestVersion + "\nhighest-date=" + record.highestDate + "\n" +
           SignedLines(record);
}

VersionRecord RecordInstalled(const VersionRecord& previous, const std::string& number, const std::string& date)
{
    VersionRecord next = previous;
    next.installedVersion = number;
    next.installedDate = date;
    // An empty previous highest takes the new value; installing a lower version keeps the old
    // highest.
    next.highestVersion = Higher(previous.highestVersion, number);
    next.highestDate = Higher(previous.highestDate, date);
    return next;
}

VersionRecord RecordInstalledOf(const VersionRecord& previous, const std::string& number, const std::string& date,
                                std::string_view channel, bool returning)
{
    VersionRecord next = RecordInstalled(previous, number, date);
    next.installedChannel = channel == kStableChannel ? std::string() : std::string(channel);
    if (returning) {
        // A return overrides the highest values even when they go down.
        next.highestVersion = number;
        next.highestDate = date;
    }
    return next;
}

std::string HighestTimestampOf(const VersionRecord& record, std::string_view channel)
{
    // An empty channel counts as stable.
    if (channel.empty() || channel == kStableChannel)
        return record.highestTimestamp;
    const auto found = record.channelTimestamps.find(channel);
    return found != record.channelTimestamps.end() ? found->second : std::string();
}

void KeepTimestampOf(VersionRecord& record, std::string_view channel, const std::string& timestamp)
{
    if (channel.empty() || channel == kStableChannel) {
        record.highestTimestamp = timestamp;
        return;
    }
    // Clearing first keeps at most one channel other than stable in the map.
    record.channelTimestamps.clear();
    record.channelTimestamps.emplace(std::string(channel), timestamp);
}

std::optional<std::uint64_t> KeySerialOf(const VersionRecord& record)
{
    const std::string& text = record.highestKeySerial;
    std::uint64_t serial = 0;
    if (text.empty())
        return serial;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), serial);
    // Trailing characters or a number too large for 64 bits give nullopt: "4x" is not a serial.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return serial;
}

void RaiseKeySerial(VersionRecord& record, std::uint64_t serial)
{
    const std::optional<std::uint64_t> recorded = KeySerialOf(record);
    // A serial of 0 is never written; a recorded text that does not parse is replaced by any
    // positive serial.
    if (serial > 0 && (!recorded || *recorded < serial))
        record.highestKeySerial = std::to_string(serial);
}

RecordState ReadVersionRecord(const std::string& path, VersionRecord& record, std::string& error)
{
    // Cleared first, so every failure leaves an empty record.
    record = {};
    // A link is not followed: the record is a plain file of the product's folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return RecordState::Missing;
        error = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return RecordState::Unreadable;
    }
    struct stat st {};
    // One byte beyond the limit is read so that an oversized file can be told apart from one of
    // exactly 4096 bytes.
    std::string text(kLargestRecord + 1, '\0');
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, text.data(), text.size());
    else
        errno = EINVAL;
    // Saved because close may change errno.
    const int err = errno;
    ::close(fd);
    if (n < 0 || static_cast<std::size_t>(n) > kLargestRecord) {
        error = "Cannot read \"" + path + "\": " + (n < 0 ? std::strerror(err) : "it is not a version record");
        return RecordState::Unreadable;
    }
    text.resize(static_cast<std::size_t>(n));
    record = ParseVersionRecord(text);
    return RecordState::Read;
}

}  // namespace vellum
