// Release keys in the job: the signature file is checked from the root key of vl.pub down to the
// manifest, against the highest release key serial this product's folder has seen, kept in its
// version record beside the installed version. A higher serial seen is written there at once, so
// that the revocation it says holds from then on, even when this check installs nothing.
#include "engine/UpdateJob.h"
#include "engine/UpdateJobOwner.h"
#include "engine/VersionRecord.h"
#include "model/Errors.h"
#include "platform/AtomicFile.h"

namespace vellum {

sign::VerifiedRelease UpdateJob::VerifyReleaseChain(const sign::PublicKey& root, std::string_view signature,
                                                    std::string_view info)
{
    VersionRecord record;
    std::string error;
    if (ReadVersionRecord(VersionRecordPath(), record, error) == RecordState::Unreadable)
        throw VlError("The version record cannot be read: " + error);
    const std::optional<std::uint64_t> highest = KeySerialOf(record);
    if (!highest)
        throw VlError("The version record " + VersionRecordPath() + " holds no key serial but \"" +
                      record.highestKeySerial + "\"");
    return sign::VerifyRelease(root, signature, info, *highest, component_.Now());
}

void UpdateJob::RememberKeySerial(std::uint64_t serial)
{
    keySerial_ = serial;
    VersionRecord record;
    std::string error;
    const RecordState state = ReadVersionRecord(VersionRecordPath(), record, error);
    const std::optional<std::uint64_t> recorded = KeySerialOf(record);
    if (state == RecordState::Unreadable || (recorded && *recorded >= serial))
        return;
    RaiseKeySerial(record, serial);
    if (platform::WriteFileAtomically(VersionRecordPath(), VersionRecordText(record), &error))
        Log("Release key certificate " + std::to_string(serial) + " recorded: lower ones are revoked for " +
            appDir_ + ".");
    else
        Log("Release key certificate " + std::to_string(serial) + " not recorded: " + error);
}

}  // namespace vellum
