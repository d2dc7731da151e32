#pragma once
// The client agent configuration, stored as the client configuration file (an object stream whose
// root object is a TvlClient), and its update-information entries.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/Component.h"
#include "model/Enums.h"
#include "model/Properties.h"

namespace vellum {

class TvlClient;

// One update-information entry: where the client finds one server information file.
class TInfoFile : public TCollectionItem {
public:
    TInfoFile();

    std::string URL;       // server folder of the server information file, without the protocol
    std::string UserName;  // stored plain
    std::string Password;  // stored through ScrambleText
    TvlVersionControl VersionControl = TvlVersionControl::byDate;
    std::string VersionDate;  // the creation moment (see CurrentVersionDate)
    bool VersionDateAutoSet = true;
    std::string VersionNumber = "1.00.00";
    std::string UpgradeMsg;
    std::string FileName;  // file name of the server information file; the entry's name
    std::string FileDesc;
    std::string URLPrefix = "http:";  // "http:", "https:", "ftp:" or "file:"
    bool Login = false;
    std::int32_t Port = 0;
    bool FTPPassive = false;

    static constexpr std::string_view kClassName = "TInfoFile";
    std::string_view ClassName() const override { return kClassName; }
    std::span<const PropInfo> Properties() const override;
    void CopyFrom(const TCollectionItem& source) override;
    // FileName, or the class name when it is empty.
    std::string DisplayText() const override;

    bool operator==(const TInfoFile& other) const { return SameProperties(*this, other); }
};

class TInfoFiles : public TOwnedCollection<TInfoFile, TvlClient> {
public:
    explicit TInfoFiles(TvlClient* owner) : TOwnedCollection(owner) {}
    using TOwnedCollection::operator=;
};

class TvlClient : public TNamedComponent {
public:
    TvlClient();

    std::vector<std::string> MsgStrs;  // the 35 texts of the message table
    TInfoFiles InfoFiles{this};
    std::int32_t AutoCheckDelay = 0;  // milliseconds
    bool WizEnabled = true;
    bool HideFileLocation = false;
    bool StayOnTop = true;
    TvlShowMessages ShowMessages = kDefaultShowMessages;
    TvlAccessType AccessType = TvlAccessType::atPreconfig;
    std::int32_t ProxyPort = 8080;
    std::string ProxyServer;
    std::string ProxyBypass = "127.0.0.1";
    std::string ProxyUsername;  // stored plain
    std::string ProxyPassword;  // stored through ScrambleText
    TvlCacheOptions CacheOptions = 0;
    TvlInternetOptions InternetOptions = 0;
    TThreadPriority ThreadPriority = TThreadPriority::tpLow;
    TvlBufferSize TransferBufferSize = 0;
    bool WarnOnCancel = false;
    bool WarnOnRestart = true;
    bool LogFile = true;
    bool CreateBackup = false;
    bool RunComplete = true;
    TvlRunMode RunMode = TvlRunMode::rmNormal;
    bool CheckSecurityCode = false;
    std::string SecurityCode;
    bool CheckSelf = false;
    bool TrayIcon = true;
    // False: a signed update's timestamp on offline media (file:) is not held to its expiry.
    // A configuration written before the setting existed has none and checks it.
    bool CheckExpiryOnMedia = true;
    std::string AppName;
    std::string AppFile;
    std::string VerDate;
    std::string VerNumber;
    TvlSchedule Schedule = TvlSchedule::schStart;  // never schNone
    TvlDay CheckDay = TvlDay::Sunday;
    TDateTime CheckTime = 0;  // only hour and minute matter
    bool CloseEXE = true;
    bool PromptCloseEXE = true;
    bool LaunchApp = true;
    std::string LaunchParams;

    // mAskUpgrade, mConnLost, mPasswordRequest
    static constexpr TvlShowMessages kDefaultShowMessages = 69;

    static constexpr std::string_view kClassName = "TvlClient";
    std::string_view ClassName() const override { return kClassName; }
    std::span<const PropInfo> Properties() const override;

    // When a file exists at `path`: resets every property to its constructor value and reads the
    // file's object stream; read errors propagate (VlError). A missing file changes nothing.
    void LoadFromFile(const std::filesystem::path& path);
    // Saving is platform::SaveModelFile's, from the bytes WriteObjectStream gives.

    // Every property equal, collection items and Name included.
    bool operator==(const TvlClient& other) const;

private:
    void Reset();
};

}  // namespace vellum
