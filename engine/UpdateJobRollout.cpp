// Which releases the job takes besides "newer than installed": a release in steps is offered only
// to the installations inside its share (or to a user who asked), a halted one to no one; and a
// product that left the stable channel returns to it when its user asks.
#include "engine/Rollout.h"
#include "engine/UpdateJob.h"
#include "engine/VersionRecord.h"
#include "model/Channel.h"
#include "sign/Rollout.h"

namespace vellum {

std::string UpdateJob::ServerFileName() const { return ChannelServerFile(settings_.urlFile, settings_.channel); }

// Offers every unsigned update and every release whose rollout reaches everyone; otherwise OfferOf
// decides from the rollout, this installation's bucket and whether the user asked.
bool UpdateJob::ReleaseIsOffered()
{
    if (!manifest_ || manifest_->rollout.ToEveryone())
        return true;
    const sign::Rollout& rollout = manifest_->rollout;
    const std::string version = "Version " + (server_->VersionNumber.empty() ? server_->VersionDate : server_->VersionNumber);
    const std::string share = sign::ShareText(rollout.share) + " of installations";
    // Left empty when the release is halted, when the user asked, or when no installation id can
    // be kept, so OfferOf then gets no bucket.
    std::optional<std::uint32_t> bucket;
    if (!rollout.halted && !settings_.askedByUser) {
        std::string error;
        // The bucket comes from the id kept for appDir_ together with the release's security code,
        // number and date, so one installation can fall in a different bucket for each release.
        if (const std::optional<InstallationId> id = KeptInstallationId(appDir_, error))
            bucket = RolloutBucket(*id, manifest_->securityCode, manifest_->versionNumber, manifest_->versionDate);
        else
            Log("The installation id cannot be kept (" + error + "): this installation is in no share of a release "
                "in steps.");
    }
    switch (OfferOf(rollout, bucket, settings_.askedByUser)) {
    case Offer::Halted:
        Log(version + " is halted by its publisher: it is not offered.");
        return false;
    case Offer::NotYet:
        Log(version + " is released in steps, to " + share + ", and not yet offered to this one.");
        return false;
    case Offer::Offered:
        break;
    }
    // Reached only for Offer::Offered.
    Log(version + " is released in steps, to " + share + (settings_.askedByUser ? "; offered as the user asked." : "; this one is among them."));
    return true;
}

bool UpdateJob::ReturnsToStable()
{
    if (!manifest_ || manifest_->channel != kStableChannel)
        return false;
    VersionRecord record;
    std::string error;
    // Anything but a record that was read, and naming a channel other than stable, keeps the
    // product where it is.
    if (ReadVersionRecord(VersionRecordPath(), record, error) != RecordState::Read || record.installedChannel.empty() ||
        record.installedChannel == kStableChannel)
        return false;
    // Numbers or dates are picked only for the log line; the choice itself is made from the record
    // and askedByUser.
    const bool byVersion = settings_.versionControl == TvlVersionControl::byVersion;
    const std::string offered = byVersion ? server_->VersionNumber : server_->VersionDate;
    const std::string installed = byVersion ? settings_.versionNumber : settings_.versionDate;
    const std::string start = "Version " + offered + " of the stable channel is older than the installed " + installed +
                              " of the " + record.installedChannel + " channel: ";
    // A scheduled or start-up check never switches back; only a check the user asked for returns
    // true.
    if (!settings_.askedByUser) {
        Log(start + "the product stays on it until stable passes it, or until the user asks for updates.");
        return false;
    }
    Log(start + "the product returns to the stable channel, as the user asked.");
    return true;
}

}  // namespace vellum
