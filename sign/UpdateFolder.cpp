/*
 * Signs and verifies an update held as files on disk. SignServerFile builds a manifest from the
 * server information file's bytes and the digests of the files that file lists. It writes the
 * signature file, then a timestamp over those new bytes. VerifyServerFile reads the signature file
 * under a size cap and verifies the release. It then parses the same server bytes, matches them
 * against the manifest and checks each listed file. Listed file names pass through LocalFilePath
 * before they are used on disk.
 */
#include "sign/UpdateFolder.h"

#include <filesystem>

#include "model/Errors.h"
#include "model/ObjectStream.h"
#include "model/TvlServer.h"
#include "platform/AtomicFile.h"
#include "sign/Timestamp.h"

namespace vellum::sign {
namespace {

namespace fs = std::filesystem;

// The `what` file at `path` ("signature file"), refused unread when it is larger than `limit`.
std::string ReadSmallFile(const std::string& path, std::uintmax_t limit, const std::string& what)
{
    std::error_code ec;
    // The size is read before any bytes are, so an oversized file is never loaded.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw VlError("No " + what + " " + path + ": " + ec.message());
    if (size > limit)
        throw VlError(path + " is larger than " + std::to_string(limit) + " bytes");
    return platform::ReadWholeFileOrThrow(path);
}

// The server information is read from the very bytes that were hashed, never from the file again.
void ReadServer(std::string_view bytes, TvlServer& server) { ReadObjectStream(bytes, server); }

}  // namespace

std::string SignaturePath(const std::string& serverFile) { return serverFile + ".sig"; }

std::string CertificatePath(const std::string& keyFile) { return keyFile + ".cert"; }

std::string ReadCertificateBeside(const std::string& keyFile)
{
    const std::string path = CertificatePath(keyFile);
    std::error_code ec;
    // Only a path with nothing at it means "no certificate"; anything else there is read.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found)
        return {};
    const std::uintmax_t size = fs::file_size(path, ec);
    // When the size cannot be read, the cap is skipped and the read below decides.
    if (!ec && size > kMaxCertificateSize)
        throw VlError(path + " is not a release key's certificate: it holds more than " +
                      std::to_string(kMaxCertificateSize) + " bytes");
    return platform::ReadWholeFileOrThrow(path);
}

std::string LocalFilePath(const std::string& folder, std::string_view fileName)
{
    std::string relative(fileName);
    // Backslashes become '/', so "sub\app.exe" means sub/app.exe and "..\x" is caught as a climb
    // below.
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    bool climbs = false;
    // Every part of the path is compared, so "a/../b" is refused even though it ends inside the
    // folder.
    for (const fs::path& part : fs::path(relative))
        climbs = climbs || part == "..";
    if (relative.empty() || relative.front() == '/' || climbs)
        throw VlError("The file name " + std::string(fileName) + " does not name a file inside the update's folder");
    return (fs::path(folder) / relative).string();
}

void CheckFile(const ManifestFile& entry, const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // symlink_status does not follow links, so a dangling link is not reported as missing; it goes
    // on to DigestOfFile, which refuses links.
    if (status.type() == fs::file_type::not_found)
        throw VlError(entry.fileName + " is missing (" + path + ")");
    // Only a regular file's size is compared here; anything else reaches DigestOfFile, which
    // refuses it.
    if (status.type() == fs::file_type::regular) {
        const std::uintmax_t size = fs::file_size(path, ec);
        if (!ec && size != entry.digest.size)
            throw VlError(entry.fileName + " differs: " + std::to_string(size) + " bytes, signed " +
                          std::to_string(entry.digest.size));
    }
    if (DigestOfFile(path).sha256 != entry.digest.sha256)
        throw VlError(entry.fileName + " differs: its SHA-256 is not the signed one");
}

Manifest BuildManifest(std::string_view serverInfoBytes, const std::string& folder)
{
    TvlServer server;
    ReadServer(serverInfoBytes, server);
    return MakeManifest(server, serverInfoBytes, [&](const std::string& fileName) {
        const std::string path = LocalFilePath(folder, fileName);
        std::error_code ec;
        // This uses the same missing test as CheckFile. A link or other non-regular file is left
        // for DigestOfFile to refuse.
        if (fs::symlink_status(path, ec).type() == fs::file_type::not_found)
            throw VlError(fileName + " is missing in " + folder);
        return DigestOfFile(path);
    });
}

Manifest SignServerFile(const std::string& serverFile, const std::string& folder, const PrivateKey& key,
                        std::string_view certificate, const ReleaseBinding& binding)
{
    // This is checked before any file is read, so a refused call writes nothing.
    if (binding.forOldAgents && !certificate.empty())
        throw VlError("The first signature form takes no certificate: the agents it is for read none, and take "
                      "a release signed by the one key of their vl.pub");
    Manifest manifest = BuildManifest(platform::ReadWholeFileOrThrow(serverFile), folder);
    // The binding is placed on the manifest after it is built and before it is signed.
    manifest.channel = binding.channel;
    manifest.platform = binding.platform;
    manifest.minimumVersion = binding.minimumVersion;
    std::string error;
    const std::string signature = binding.forOldAgents ? SignManifestForOldAgents(manifest, key)
                                                       : SignRelease(manifest, key, certificate);
    if (!platform::WriteFileAtomically(SignaturePath(serverFile), signature, &error))
        throw VlError(error);
    // This must follow the signature write, because WriteTimestamp reads and hashes the signature
    // file just written. If it throws, the new signature file stays in place.
    WriteTimestamp(serverFile, key, Now());
    return manifest;
}

VerifiedRelease VerifyServerFile(const std::string& serverFile, const std::string& folder, const PublicKey& root)
{
    const std::string signature = ReadSmallFile(SignaturePath(serverFile), kMaxSignatureFileSize, "signature file");
    const std::string serverInfo = platform::ReadWholeFileOrThrow(serverFile);
    VerifiedRelease release = VerifyRelease(root, signature, serverInfo, 0, Now());
    TvlServer server;
    // The server information is parsed from the very bytes that VerifyRelease was given, then
    // matched against the verified manifest.
    ReadServer(serverInfo, server);
    MatchServer(release.manifest, server);
    // Files are checked in manifest order. The first mismatch throws, and the files after it go
    // unchecked.
    for (const ManifestFile& entry : release.manifest.files)
        CheckFile(entry, LocalFilePath(folder, entry.fileName));
    return release;
}

Timestamp VerifyTimestampFile(const std::string& serverFile, const PublicKey& key)
{
    // The timestamp file is capped at kMaxTimestampFileSize; the signature file is read whole
    // here, with no cap.
    return VerifyTimestamp(key, ReadSmallFile(TimestampPath(serverFile), kMaxTimestampFileSize, "timestamp file"),
                           platform::ReadWholeFileOrThrow(SignaturePath(serverFile)));
}

}  // namespace vellum::sign
