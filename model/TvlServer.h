#pragma once
// The server update information: one update published on the server, stored as a server
// information file (an object stream whose root object is a TvlServer).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "model/Component.h"
#include "model/Enums.h"
#include "model/Properties.h"

namespace vellum {

class TvlServer;

// One file of an update and the folder it goes to.
class TServerFile : public TCollectionItem {
public:
    TServerFile() = default;

    std::string FileName;  // relative to the server's FilePath; may begin with a subfolder
    std::int32_t FileSize = 0;  // bytes; 0 when not entered
    TvlTargetDir TargetDir = TvlTargetDir::tdApp;
    std::string SubDir;  // below the target folder; empty for none

    static constexpr std::string_view kClassName = "TServerFile";
    std::string_view ClassName() const override { return kClassName; }
    std::span<const PropInfo> Properties() const override;
    void CopyFrom(const TCollectionItem& source) override;
    // FileName, or the class name when it is empty.
    std::string DisplayText() const override;

    bool operator==(const TServerFile& other) const { return SameProperties(*this, other); }
};

class TServerFiles : public TOwnedCollection<TServerFile, TvlServer> {
public:
    explicit TServerFiles(TvlServer* owner) : TOwnedCollection(owner) {}
    using TOwnedCollection::operator=;
    TvlServer* OwnerServer() const { return owner(); }
};

class TvlServer : public TNamedComponent {
public:
    TvlServer() = default;

    TServerFiles ServerFiles{this};
    std::string Protocol;  // "http:", "https:", "ftp:" or "file:"
    std::string FilePath;  // folder of the update's files, without the protocol
    std::int32_t Port = 0;
    bool Login = false;
    std::string UserID;    // stored plain
    std::string Password;  // stored through ScrambleText
    std::string VersionDate;
    std::string VersionNumber;
    std::string UpgradeMsg;
    TvlUpgradeMethod UpgradeMethod = TvlUpgradeMethod::umSelfUpgrade;
    std::string ExeFile;  // listed file run after the download; empty when none
    std::string ExtractParams;
    std::uint32_t ExitCode = 0;  // exit code of the external setup that means success
    bool CloseVellum = false;
    TvlMiscFilesUpgradeBehavior MiscFilesUpgrade = TvlMiscFilesUpgradeBehavior::mfuAlwaysDownload;
    std::string SecurityCode;

    static constexpr std::string_view kClassName = "TvlServer";
    std::string_view ClassName() const override { return kClassName; }
    std::span<const PropInfo> Properties() const override;

    // When a file exists at `path`: resets every property to its constructor value and reads the
    // file's object stream; read errors propagate (VlError). A missing file changes nothing.
    void LoadFromFile(const std::filesystem::path& path);
    // Saving is platform::SaveModelFile's, from the bytes WriteObjectStream gives.

    // Every property equal, collection items and Name included.
    bool operator==(const TvlServer& other) const;

private:
    void Reset();
};

}  // namespace vellum
