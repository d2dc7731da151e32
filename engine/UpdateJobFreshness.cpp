// What a verified release is for, and whether it is current: its signed channel and platform, its
// timestamp and its minimum version. A server (or a mirror, or a cache between) that keeps
// serving yesterday's correctly signed files is noticed here once their timestamp expires, and
// one that turns back to older files than this folder has seen is refused at once.
#include "engine/RemoveOnExit.h"
#include "engine/UpdateJob.h"
#include "engine/UpdateJobOwner.h"
#include "engine/VersionRecord.h"
#include "model/Errors.h"
#include "platform/AtomicFile.h"
#include "sign/Timestamp.h"
#include "utils/UtilsVersion.h"

namespace vellum {
namespace {

// The refusal of what a release is not for: "... is for the platform linux-aarch64, not linux-x86_64".
void RefuseOther(std::string_view what, const std::string& signedValue, const std::string& own)
{
    if (signedValue != own)
        throw VlError("The release is for the " + std::string(what) + " \"" + signedValue + "\", not this program's \"" +
                      own + "\"");
}

}  // namespace

bool UpdateJob::ReleaseIsCurrent(const sign::PublicKey& key, const std::string& signature,
                                 const sign::Manifest& manifest, const TvlServer& server, const std::string& target)
{
    try {
        RefuseOther("channel", manifest.channel, settings_.channel);
        RefuseOther("platform", manifest.platform, sign::ThisPlatform());
    } catch (const std::exception& refused) {
        RefuseUpdate(std::string(refused.what()) + ".", false);
        return false;
    }

    const std::string timestampTarget = target + ".ts";
    const RemoveOnExit timestampCopy(timestampTarget);
    std::string timestampFile;
    if (!FetchBeside(".ts", sign::kMaxTimestampFileSize, "timestamp file", timestampTarget, timestampFile))
        return false;
    VersionRecord record;
    std::string error;
    if (ReadVersionRecord(VersionRecordPath(), record, error) == RecordState::Unreadable) {
        RefuseUpdate("The version record cannot be read: " + error + ".", false);
        return false;
    }
    const bool checkExpiry = settings_.urlProtocol != TvlProtocol::pFILE || settings_.checkExpiryOnMedia;
    if (!checkExpiry)
        Log("The expiry of the update's timestamp is not checked: the update comes from offline media, and the "
            "project turned that check off.");
    sign::Timestamp timestamp;
    try {
        timestamp = sign::VerifyTimestamp(key, timestampFile, signature);
    } catch (const std::exception& refused) {
        RefuseUpdate(std::string(refused.what()) + ".", false);
        return false;
    }
    try {
        // Each channel's file has a timestamp of its own, signed on its own timer.
        sign::CheckTimestampFresh(timestamp, component_.Now(), ParseMoment(HighestTimestampOf(record, manifest.channel)),
                                  checkExpiry);
    } catch (const std::exception& refused) {
        RefuseUpdate(std::string(refused.what()) + ": no update was installed.", false);
        return false;
    }

    // Versions below the highest signed minimum seen here (this release's own included) are never
    // installed again, whatever the installed version is.
    std::string minimum = record.minimumVersion;
    if (minimum.empty() || (!manifest.minimumVersion.empty() && CompareVersions(manifest.minimumVersion, minimum) > 0))
        minimum = manifest.minimumVersion;
    if (!minimum.empty() && (server.VersionNumber.empty() || CompareVersions(server.VersionNumber, minimum) < 0)) {
        RefuseUpdate("Version " + server.VersionNumber + " is below version " + minimum +
                         ", the lowest version a signed release allows to be installed again.",
                     false);
        return false;
    }

    VersionRecord next = record;
    KeepTimestampOf(next, manifest.channel, UtcText(timestamp.issued));  // not older than the one kept: checked above
    next.minimumVersion = minimum;
    if (VersionRecordText(next) != VersionRecordText(record)) {
        // Not kept, the freshness still holds by the expiry; the next check sees the old record.
        if (!platform::WriteFileAtomically(VersionRecordPath(), VersionRecordText(next), &error, 0600))
            Log("The version record cannot be written: " + error);
    }
    Log("Timestamp of the server information verified: issued " + UtcText(timestamp.issued) + ", expires " +
        UtcText(timestamp.expires) + ".");
    return true;
}

}  // namespace vellum
