/*
 * Describes the stored properties of an update-information entry and of the client configuration
 * through static PropInfo tables, which the shared helpers walk to copy, compare and load them. A
 * TInfoFile starts with the current date stamp as its VersionDate. TvlClient::Reset copies every
 * table entry from a freshly constructed client, and LoadFromFile hands that reset to
 * LoadModelFile together with the object to fill, so the tables decide what is loaded, reset and
 * compared.
 */
#include "model/TvlClient.h"

#include "model/ModelFile.h"
#include "model/VersionDate.h"

namespace vellum {

// ---- TInfoFile ----------------------------------------------------------------------------------

TInfoFile::TInfoFile() : VersionDate(CurrentVersionDate()) {}

std::span<const PropInfo> TInfoFile::Properties() const
{
    using C = TInfoFile;
    // Each entry binds a stored name to a member pointer, so the one table, built on the first
    // call, serves every instance.
    static const PropInfo props[] = {
        TextProp<&C::URL>("URL"),
        TextProp<&C::UserName>("UserName"),
        TextProp<&C::Password>("Password", kScrambled),
        EnumProp<&C::VersionControl>("VersionControl"),
        TextProp<&C::VersionDate>("VersionDate", kWrittenWhenEmpty),
        BooleanProp<&C::VersionDateAutoSet>("VersionDateAutoSet", true),
        TextProp<&C::VersionNumber>("VersionNumber", kWrittenWhenEmpty),
        TextProp<&C::UpgradeMsg>("UpgradeMsg"),
        TextProp<&C::FileName>("FileName"),
        TextProp<&C::FileDesc>("FileDesc"),
        TextProp<&C::URLPrefix>("URLPrefix", kWrittenWhenEmpty),
        BooleanProp<&C::Login>("Login"),
        IntegerProp<&C::Port>("Port"),
        BooleanProp<&C::FTPPassive>("FTPPassive"),
    };
    return props;
}

void TInfoFile::CopyFrom(const TCollectionItem& source)
{
    // Only another TInfoFile can be copied in; any other item class throws VlError naming both
    // classes instead of copying part of it.
    const auto* other = dynamic_cast<const TInfoFile*>(&source);
    if (!other)
        throw VlError(errors::CannotAssign(source.ClassName(), ClassName()));
    *this = *other;
}

std::string TInfoFile::DisplayText() const
{
    // An entry without a file name shows its class name instead, so its display text is never
    // empty.
    return FileName.empty() ? std::string(ClassName()) : FileName;
}

// ---- TvlClient ----------------------------------------------------------------------------------

TvlClient::TvlClient() = default;

std::span<const PropInfo> TvlClient::Properties() const
{
    using C = TvlClient;
    // Name has an entry, marked kNotStored, so the helpers that walk this table reach it too.
    static const PropInfo props[] = {
        TextProp<&C::Name>("Name", kNotStored),
        IntegerProp<&C::Tag>("Tag", 0),
        TextListProp<&C::MsgStrs>("MsgStrs"),
        CollectionProp<&C::InfoFiles>("InfoFiles"),
        IntegerProp<&C::AutoCheckDelay>("AutoCheckDelay"),
        BooleanProp<&C::WizEnabled>("WizEnabled", true),
        BooleanProp<&C::HideFileLocation>("HideFileLocation", false),
        BooleanProp<&C::StayOnTop>("StayOnTop", true),
        SetProp<&C::ShowMessages, TvlShowMessage>("ShowMessages", kDefaultShowMessages),
        EnumProp<&C::AccessType>("AccessType", TvlAccessType::atPreconfig),
        IntegerProp<&C::ProxyPort>("ProxyPort"),
        TextProp<&C::ProxyServer>("ProxyServer"),
        TextProp<&C::ProxyBypass>("ProxyBypass", kWrittenWhenEmpty),
        TextProp<&C::ProxyUsername>("ProxyUsername"),
        TextProp<&C::ProxyPassword>("ProxyPassword", kScrambled),
        SetProp<&C::CacheOptions, TvlCacheOption>("CacheOptions"),
        SetProp<&C::InternetOptions, TvlInternetOption>("InternetOptions"),
        EnumProp<&C::ThreadPriority>("ThreadPriority"),
        IntegerProp<&C::TransferBufferSize>("TransferBufferSize"),
        BooleanProp<&C::WarnOnCancel>("WarnOnCancel", false),
        BooleanProp<&C::WarnOnRestart>("WarnOnRestart", true),
        BooleanProp<&C::LogFile>("LogFile", true),
        BooleanProp<&C::CreateBackup>("CreateBackup"),
        BooleanProp<&C::RunComplete>("RunComplete", true),
        EnumProp<&C::RunMode>("RunMode"),
        BooleanProp<&C::CheckSecurityCode>("CheckSecurityCode"),
        TextProp<&C::SecurityCode>("SecurityCode"),
        BooleanProp<&C::CheckSelf>("CheckSelf"),
        BooleanProp<&C::TrayIcon>("TrayIcon", true),
        BooleanProp<&C::CheckExpiryOnMedia>("CheckExpiryOnMedia", true),
        TextProp<&C::AppName>("AppName"),
        TextProp<&C::AppFile>("AppFile"),
        TextProp<&C::VerDate>("VerDate"),
        TextProp<&C::VerNumber>("VerNumber"),
        // The client configuration knows three schedules: schNone is not one of its members.
        EnumProp<&C::Schedule>("Schedule", std::nullopt,
                               IdentsOf<TvlSchedule>().first(kClientScheduleCount)),
        EnumProp<&C::CheckDay>("CheckDay"),
        DateTimeProp<&C::CheckTime>("CheckTime"),
        BooleanProp<&C::CloseEXE>("CloseEXE", true),
        BooleanProp<&C::PromptCloseEXE>("PromptCloseEXE", true),
        BooleanProp<&C::LaunchApp>("LaunchApp", true),
        TextProp<&C::LaunchParams>("LaunchParams"),
    };
    return props;
}

void TvlClient::Reset()
{
    // The constructor values are taken from a fresh object, so the member initializers remain the
    // one place that defines them.
    const TvlClient fresh;
    for (const PropInfo& prop : Properties())
        CopyProperty(prop, fresh, *this);
}

void TvlClient::LoadFromFile(const std::filesystem::path& path)
{
    // Reset is handed over as a callback rather than called here, leaving to LoadModelFile whether
    // and when the properties are reset.
    LoadModelFile(path, *this, [this] { Reset(); });
}

bool TvlClient::operator==(const TvlClient& other) const
{
    // Compares by walking the property table, so a member left out of the table would not take
    // part in the comparison.
    return SameProperties(*this, other);
}

}  // namespace vellum
