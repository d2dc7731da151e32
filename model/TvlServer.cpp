/*
 * Describes an update and its files through static PropInfo tables that the shared helpers walk to
 * copy, compare and load them. TvlServer::Reset restores constructor values by copying each entry
 * from a fresh object, and LoadFromFile passes that reset to LoadModelFile.
 */
#include "model/TvlServer.h"

#include "model/ModelFile.h"

namespace vellum {

// ---- TServerFile --------------------------------------------------------------------------------

std::span<const PropInfo> TServerFile::Properties() const
{
    using C = TServerFile;
    static const PropInfo props[] = {
        TextProp<&C::FileName>("FileName"),
        IntegerProp<&C::FileSize>("FileSize"),
        EnumProp<&C::TargetDir>("TargetDir"),
        TextProp<&C::SubDir>("SubDir"),
    };
    return props;
}

void TServerFile::CopyFrom(const TCollectionItem& source)
{
    const auto* other = dynamic_cast<const TServerFile*>(&source);
    // A TServerFile only accepts another TServerFile; any other item class throws VlError naming
    // both classes.
    if (!other)
        throw VlError(errors::CannotAssign(source.ClassName(), ClassName()));
    *this = *other;
}

std::string TServerFile::DisplayText() const
{
    // An unnamed file shows its class name, so the display text is never empty.
    return FileName.empty() ? std::string(ClassName()) : FileName;
}

// ---- TvlServer ----------------------------------------------------------------------------------

std::span<const PropInfo> TvlServer::Properties() const
{
    using C = TvlServer;
    static const PropInfo props[] = {
        TextProp<&C::Name>("Name", kNotStored),
        IntegerProp<&C::Tag>("Tag", 0),
        CollectionProp<&C::ServerFiles>("ServerFiles"),
        TextProp<&C::Protocol>("Protocol"),
        TextProp<&C::FilePath>("FilePath"),
        IntegerProp<&C::Port>("Port"),
        BooleanProp<&C::Login>("Login"),
        TextProp<&C::UserID>("UserID"),
        TextProp<&C::Password>("Password", kScrambled),
        TextProp<&C::VersionDate>("VersionDate"),
        TextProp<&C::VersionNumber>("VersionNumber"),
        TextProp<&C::UpgradeMsg>("UpgradeMsg"),
        EnumProp<&C::UpgradeMethod>("UpgradeMethod"),
        TextProp<&C::ExeFile>("ExeFile"),
        TextProp<&C::ExtractParams>("ExtractParams"),
        IntegerProp<&C::ExitCode>("ExitCode"),
        BooleanProp<&C::CloseVellum>("CloseVellum"),
        EnumProp<&C::MiscFilesUpgrade>("MiscFilesUpgrade"),
        TextProp<&C::SecurityCode>("SecurityCode"),
    };
    return props;
}

void TvlServer::Reset()
{
    // Defaults come from the member initializers through a fresh object rather than being repeated
    // here.
    const TvlServer fresh;
    for (const PropInfo& prop : Properties())
        CopyProperty(prop, fresh, *this);
}

void TvlServer::LoadFromFile(const std::filesystem::path& path)
{
    // Reset is passed as a callback, so LoadModelFile chooses whether and when it runs.
    LoadModelFile(path, *this, [this] { Reset(); });
}

bool TvlServer::operator==(const TvlServer& other) const
{
    // Only members with a table entry are compared.
    return SameProperties(*this, other);
}

}  // namespace vellum
