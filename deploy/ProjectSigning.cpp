/*
 * Keeps a project's settings in its INI project file and manages the signing keys kept beside it.
 * The signing switch, media expiry and kept releases live in the Signing section, and the local
 * folder and channel of each server information file live in their own sections, keyed by that
 * file's name. Every write goes through Write, so a failed write throws VlError. The key files are
 * named from the project file: its extension is replaced by .key for the release key and by
 * .root.key for the root key. LoadProjectKeys checks what CreateProjectKeys produced, a release
 * key, its certificate and the root public key.
 */
#include "deploy/ProjectSigning.h"

#include <charconv>
#include <chrono>
#include <filesystem>

#include "deploy/ReleaseHistory.h"
#include "model/Channel.h"
#include "model/Errors.h"
#include "model/Moment.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "sign/Certificate.h"
#include "sign/UpdateFolder.h"

namespace vellum::deploy {
namespace {

constexpr const char* kSigningSection = "Signing";
constexpr const char* kOnKey = "On";
constexpr const char* kMediaExpiryKey = "MediaExpiry";
constexpr const char* kKeptReleasesKey = "KeptReleases";
constexpr const char* kFoldersSection = "LocalFolders";
constexpr const char* kChannelsSection = "Channels";

// The platform's error text is appended when it gives one.
void Write(const std::string& projectFile, const char* section, const std::string& key, const std::string& value)
{
    std::string error;
    if (!platform::WriteIniValue(projectFile, section, key, value, &error))
        throw VlError("Unable to write to " + projectFile + (error.empty() ? "" : ": " + error));
}

}  // namespace

bool ReadSigningOn(const std::string& projectFile)
{
    // Only the exact text "1" turns signing on, and a missing key reads as off.
    return platform::ReadIniValue(projectFile, kSigningSection, kOnKey, "0") == "1";
}

void WriteSigningOn(const std::string& projectFile, bool on)
{
    Write(projectFile, kSigningSection, kOnKey, on ? "1" : "0");
}

bool ReadMediaExpiry(const std::string& projectFile)
{
    // Any value other than exactly "0" counts as on, and so does a missing key.
    return platform::ReadIniValue(projectFile, kSigningSection, kMediaExpiryKey, "1") != "0";
}

void WriteMediaExpiry(const std::string& projectFile, bool on)
{
    // A project that never turned the check off keeps the lines it had.
    if (on && platform::ReadIniValue(projectFile, kSigningSection, kMediaExpiryKey).empty())
        return;
    Write(projectFile, kSigningSection, kMediaExpiryKey, on ? "1" : "0");
}

// An empty value gives kDefaultKeptReleases. Otherwise the whole text must be an integer from 0 to
// 100, so "12x", " 5" or "101" all throw.
int ReadKeptReleases(const std::string& projectFile)
{
    const std::string text = platform::ReadIniValue(projectFile, kSigningSection, kKeptReleasesKey);
    if (text.empty())
        return kDefaultKeptReleases;
    int kept = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), kept);
    if (ec != std::errc() || end != text.data() + text.size() || kept < 0 || kept > 100)
        throw VlError(std::string(kKeptReleasesKey) + "=" + text + " in [" + kSigningSection + "] of " + projectFile +
                      " is not a number of versions from 0 to 100");
    return kept;
}

std::string ReadLocalFolder(const std::string& projectFile, const std::string& serverFile)
{
    // Empty when the project has no folder for serverFile.
    return platform::ReadIniValue(projectFile, kFoldersSection, serverFile);
}

void WriteLocalFolder(const std::string& projectFile, const std::string& serverFile, const std::string& folder)
{
    Write(projectFile, kFoldersSection, serverFile, folder);
}

std::string ReadChannel(const std::string& projectFile, const std::string& serverFile)
{
    std::string channel = platform::ReadIniValue(projectFile, kChannelsSection, serverFile);
    // A missing or invalid name reads as the stable channel.
    return IsChannelName(channel) ? channel : std::string(kStableChannel);
}

void WriteChannel(const std::string& projectFile, const std::string& serverFile, const std::string& channel)
{
    if (!IsChannelName(channel))
        throw VlError("\"" + channel + "\" is not a channel name: use 1 to " + std::to_string(kMaxChannelNameLength) +
                      " letters, digits, '-' or '_'");
    // A file that has no entry already reads as stable, so nothing is written.
    if (channel == kStableChannel && platform::ReadIniValue(projectFile, kChannelsSection, serverFile).empty())
        return;
    Write(projectFile, kChannelsSection, serverFile, channel);
}

std::string KeyFileOf(const std::string& projectFile)
{
    // "app.vlp" gives "app.key", and a name without an extension gets ".key" appended.
    return std::filesystem::path(projectFile).replace_extension(".key").string();
}

std::string RootKeyFileOf(const std::string& projectFile)
{
    return std::filesystem::path(projectFile).replace_extension(".root.key").string();
}

ProjectKeys LoadProjectKeys(const std::string& projectFile)
{
    const std::string keyFile = KeyFileOf(projectFile);
    sign::PrivateKey key = sign::LoadPrivateKey(keyFile);
    std::string certificate = sign::ReadCertificateBeside(keyFile);
    // Without a certificate, the release key's own public key is returned in place of a root key.
    if (certificate.empty()) {
        sign::PublicKey shipped = sign::PublicKeyOf(key);
        return ProjectKeys{std::move(key), std::move(certificate), std::move(shipped)};
    }
    const std::string rootPub = RootKeyFileOf(projectFile) + ".pub";
    sign::PublicKey root = sign::LoadPublicKey(rootPub);
    const std::string certFile = sign::CertificatePath(keyFile);
    // The certificate must verify under the root public key, be in force now, and name exactly
    // this release key as a public key line.
    try {
        const sign::Certificate checked = sign::VerifyCertificate(root, certificate);
        sign::CheckCertificateInForce(checked, 0, Now());
        if (checked.releaseKey + "\n" != sign::PublicKeyLine(sign::PublicKeyOf(key)))
            throw VlError("it certifies another key than " + keyFile);
    } catch (const std::exception& e) {
        // Every failure is rethrown with the certificate's path and the command that renews it.
        throw VlError(certFile + " cannot sign updates: " + e.what() +
                      ". Certify the release key again with the root key (vlstream certify).");
    }
    return ProjectKeys{std::move(key), std::move(certificate), std::move(root)};
}

ProjectKeys CreateProjectKeys(const std::string& projectFile)
{
    // Writes the root key pair, the release key and then its certificate, all named from the
    // project file.
    const std::string rootFile = RootKeyFileOf(projectFile);
    const sign::PrivateKey root = sign::GenerateKey();
    sign::PrivateKey release = sign::GenerateKey();
    sign::WritePrivateKey(rootFile, root);
    sign::WritePublicKey(rootFile + ".pub", sign::PublicKeyOf(root));
    const std::string keyFile = KeyFileOf(projectFile);
    sign::WritePrivateKey(keyFile, release);
    // Expiry is 731 days from now.
    const Moment expiry = Now() + std::chrono::days(2 * 365 + 1);
    // "YYYY-MM-DD" of the UTC text "YYYY-MM-DDTHH:MM:SSZ".
    std::string certificate =
        sign::CertifyReleaseKey(sign::PublicKeyOf(release), 1, UtcText(expiry).substr(0, 10), root);
    std::string error;
    if (!platform::WriteFileAtomically(sign::CertificatePath(keyFile), certificate, &error, 0644))
        throw VlError(error);
    // Returns the same three parts that LoadProjectKeys returns for a certified project.
    return ProjectKeys{std::move(release), std::move(certificate), sign::PublicKeyOf(root)};
}

std::string RootKeyAdvice(const std::string& rootKey)
{
    // The text ends with a newline.
    return "The root key " + rootKey +
           " belongs offline: copy it to removable media (two copies, kept apart) and remove it from this "
           "computer. It is needed only to certify a new release key: before the certificate expires, and at "
           "once if a release key leaks. If it is lost, users can no longer verify new updates once the last "
           "certificate has expired.\n";
}

}  // namespace vellum::deploy
