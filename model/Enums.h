#pragma once
// The enumerations and option sets of the update definition model.
//
// Files store every member by its identifier, never by number, so the identifiers below and their
// order are part of the file formats: the ordinal of a member is its position in its list. Sets are
// bit masks in which the member with ordinal n is bit n.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vellum {

// How a newer update is recognised.
enum class TvlVersionControl : std::uint8_t { byDate, byVersion };

// Situations the client agent reports with a message box (elements of TvlShowMessages).
enum class TvlShowMessage : std::uint8_t {
    mAskUpgrade,
    mPromptCancel,
    mConnLost,
    mHostUnreachable,
    mNoFile,
    mNoUpdateAvailable,
    mPasswordRequest,
};
using TvlShowMessages = std::uint8_t;

enum class TvlAccessType : std::uint8_t { atPreconfig, atDirect, atUseProxy };

// Transfer protocol of the engine's update location.
enum class TvlProtocol : std::uint8_t { pHTTP, pHTTPS, pFTP, pFILE };

enum class TvlRunMode : std::uint8_t { rmNormal, rmSilent, rmHide };

// When checks run. The engine knows all four members; the client configuration only the first
// three (kClientScheduleCount), so a client file that names schNone is refused when read.
enum class TvlSchedule : std::uint8_t { schStart, schDay, schWeek, schNone };
inline constexpr int kClientScheduleCount = 3;

// Day of a weekly check; the ordinal is the day's number in a week that begins on Sunday.
enum class TvlDay : std::uint8_t { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

enum class TvlCacheOption : std::uint8_t {
    coAlwaysReload,
    coReloadIfNoExpireInformation,
    coReloadUpdatedObjects,
    coPragmaNoCache,
    coNoCacheWrite,
    coCreateTempFilesIfCantCache,
    coUseCacheIfNetFail,
};
using TvlCacheOptions = std::uint8_t;

enum class TvlInternetOption : std::uint8_t {
    ioIgnoreCertificateInvalid,
    ioIgnoreCertificateDateInvalid,
    ioIgnoreRedirectToHTTP,
    ioIgnoreRedirectToHTTPS,
    ioKeepConnection,
    ioNoAuthentication,
    ioNoAutoRedirect,
    ioNoCookies,
    ioNoCookieDialog,
    ioSecure,
};
using TvlInternetOptions = std::uint16_t;

enum class TThreadPriority : std::uint8_t { tpLow, tpNormal, tpHigh };

// Transfer buffer size; the range is declared only, nothing enforces it.
using TvlBufferSize = std::int32_t;
inline constexpr TvlBufferSize kBufferSizeMin = 256;
inline constexpr TvlBufferSize kBufferSizeMax = 2147483647;

enum class TvlUpgradeMethod : std::uint8_t { umSelfUpgrade, umUseExternalSetup, umRedirectToURL };

enum class TvlTargetDir : std::uint8_t {
    tdApp,
    tdProgramFiles,
    tdWindows,
    tdSystem,
    tdCommonAppData,
    tdCommonDesktop,
    tdCommonProgramFiles,
    tdTempDir,
    tdSystemDrive,
};

enum class TvlMiscFilesUpgradeBehavior : std::uint8_t { mfuAlwaysDownload, mfuOnlyIfSizeDifferent };

// ---- Identifiers --------------------------------------------------------------------------------

// EnumIdents<E>::names lists the identifiers of E in ordinal order.
template <class E>
struct EnumIdents;

#define VELLUM_ENUM_IDENTS(E, ...)                                                      \
    template <>                                                                         \
    struct EnumIdents<E> {                                                              \
        static constexpr std::string_view names[] = {__VA_ARGS__};                                 \
    }

VELLUM_ENUM_IDENTS(TvlVersionControl, "byDate", "byVersion");
VELLUM_ENUM_IDENTS(TvlShowMessage, "mAskUpgrade", "mPromptCancel", "mConnLost",
                   "mHostUnreachable", "mNoFile", "mNoUpdateAvailable", "mPasswordRequest");
VELLUM_ENUM_IDENTS(TvlAccessType, "atPreconfig", "atDirect", "atUseProxy");
VELLUM_ENUM_IDENTS(TvlProtocol, "pHTTP", "pHTTPS", "pFTP", "pFILE");
VELLUM_ENUM_IDENTS(TvlRunMode, "rmNormal", "rmSilent", "rmHide");
VELLUM_ENUM_IDENTS(TvlSchedule, "schStart", "schDay", "schWeek", "schNone");
VELLUM_ENUM_IDENTS(TvlDay, "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                   "Friday", "Saturday");
VELLUM_ENUM_IDENTS(TvlCacheOption, "coAlwaysReload", "coReloadIfNoExpireInformation",
                   "coReloadUpdatedObjects", "coPragmaNoCache", "coNoCacheWrite",
                   "coCreateTempFilesIfCantCache", "coUseCacheIfNetFail");
VELLUM_ENUM_IDENTS(TvlInternetOption, "ioIgnoreCertificateInvalid",
                   "ioIgnoreCertificateDateInvalid", "ioIgnoreRedirectToHTTP",
                   "ioIgnoreRedirectToHTTPS", "ioKeepConnection", "ioNoAuthentication",
                   "ioNoAutoRedirect", "ioNoCookies", "ioNoCookieDialog", "ioSecure");
VELLUM_ENUM_IDENTS(TThreadPriority, "tpLow", "tpNormal", "tpHigh");
VELLUM_ENUM_IDENTS(TvlUpgradeMethod, "umSelfUpgrade", "umUseExternalSetup", "umRedirectToURL");
VELLUM_ENUM_IDENTS(TvlTargetDir, "tdApp", "tdProgramFiles", "tdWindows", "tdSystem",
                   "tdCommonAppData", "tdCommonDesktop", "tdCommonProgramFiles",
                   "tdTempDir", "tdSystemDrive");
VELLUM_ENUM_IDENTS(TvlMiscFilesUpgradeBehavior, "mfuAlwaysDownload", "mfuOnlyIfSizeDifferent");
#undef VELLUM_ENUM_IDENTS

using IdentList = std::span<const std::string_view>;

template <class E>
constexpr IdentList IdentsOf()
{
    return EnumIdents<E>::names;
}

// The position of `ident` in `names`, compared without regard to ASCII letter case; nullopt when
// no member has that identifier.
std::optional<int> FindIdent(IdentList names, std::string_view ident);

// Member to identifier, exactly as declared.
template <class E>
constexpr std::string_view ToIdent(E member)
{
    return EnumIdents<E>::names[static_cast<std::size_t>(member)];
}

// Identifier to member, without regard to case; nullopt when no member has that identifier.
template <class E>
std::optional<E> FromIdent(std::string_view ident)
{
    if (auto ordinal = FindIdent(IdentsOf<E>(), ident))
        return static_cast<E>(*ordinal);
    return std::nullopt;
}

// ---- Sets ---------------------------------------------------------------------------------------

// The bit of one set member.
template <class E>
constexpr std::uint32_t Bit(E member)
{
    return std::uint32_t{1} << static_cast<unsigned>(member);
}

template <class Mask, class E>
constexpr bool Contains(Mask set, E member)
{
    return (set & Bit(member)) != 0;
}

// The identifiers of the members present in `mask`, in ascending bit order.
std::vector<std::string_view> SetToIdents(IdentList names, std::uint32_t mask);
// The mask of the named members; identifiers that name no member are skipped.
std::uint32_t SetFromIdents(IdentList names, std::span<const std::string_view> idents);

template <class E>
std::vector<std::string_view> SetToIdents(std::uint32_t mask)
{
    return SetToIdents(IdentsOf<E>(), mask);
}

// ---- Display texts ------------------------------------------------------------------------------

// The token a target folder is listed with, leading blank included (" { ApplicationDir }").
constexpr std::string_view TargetDirDisplayToken(TvlTargetDir dir)
{
    constexpr std::string_view tokens[] = {
        " { ApplicationDir }", " { ProgramFilesDir }", " { WindowsDir }",
        " { SystemDir }", " { CommonAppDataDir }", " { CommonDesktopDir }",
        " { CommonProgramFilesDir }", " { TempDir }", " { SystemDrive }",
    };
    return tokens[static_cast<std::size_t>(dir)];
}

}  // namespace vellum
