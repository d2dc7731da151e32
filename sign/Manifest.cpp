#include "sign/Manifest.h"

#include <charconv>
#include <memory>
#include <openssl/evp.h>

#include "model/Errors.h"
#include "model/TvlServer.h"
#include "sign/Base64.h"

namespace vellum::sign {
namespace {

constexpr std::string_view kSignatureKey = "signature\t";
constexpr std::size_t kSignatureSize = 64;

struct CtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CtxHandle = std::unique_ptr<EVP_MD_CTX, CtxDeleter>;

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

void RefuseControlCharacters(std::string_view what, std::string_view text)
{
    if (HasControlCharacter(text))
        throw VlError("Cannot sign: " + std::string(what) + " holds a control character");
}

std::string DigestFields(const Digest& digest) { return digest.sha256 + "\t" + std::to_string(digest.size); }

std::string ManifestLines(const Manifest& m)
{
    std::string text = std::string(kFormatLine) + "\n";
    text += "security-code\t" + m.securityCode + "\n";
    text += "version\t" + m.versionNumber + "\n";
    text += "date\t" + m.versionDate + "\n";
    text += "info\t" + DigestFields(m.serverInfo) + "\n";
    for (const ManifestFile& file : m.files)
        text += "file\t" + DigestFields(file.digest) + "\t" + file.fileName + "\n";
    return text;
}

// ---- Reading the signed lines ------------------------------------------------------------------

[[noreturn]] void Malformed(std::size_t line, std::string_view why)
{
    throw VlError("The signature file is malformed (line " + std::to_string(line) + "): " + std::string(why));
}

std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

bool IsSha256Hex(std::string_view text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A decimal size as ManifestLines writes it: digits only, no leading zero, within 64 bits.
bool ParseSize(std::string_view text, std::uint64_t& size)
{
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    return ec == std::errc() && end == text.data() + text.size();
}

Digest ParseDigest(std::size_t line, std::string_view hex, std::string_view size)
{
    Digest digest;
    if (!IsSha256Hex(hex))
        Malformed(line, "not a SHA-256");
    if (!ParseSize(size, digest.size))
        Malformed(line, "not a size");
    digest.sha256 = hex;
    return digest;
}

// The lines above the signature line, already verified.
Manifest ParseManifest(std::string_view text)
{
    Manifest m;
    std::size_t number = 0;
    const auto next = [&]() -> std::vector<std::string_view> {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);  // every line ends in "\n": the caller cut at one
        ++number;
        std::vector<std::string_view> fields = SplitTabs(line);
        for (const std::string_view field : fields)
            if (HasControlCharacter(field))
                Malformed(number, "control character");
        return fields;
    };
    const auto text1 = [&](std::string_view key) {
        const auto fields = next();
        if (fields.size() != 2 || fields[0] != key)
            Malformed(number, std::string(key) + " expected");
        return std::string(fields[1]);
    };

    if (text.empty() || next() != std::vector<std::string_view>{kFormatLine})
        throw VlError("The signature file is not of the form \"" + std::string(kFormatLine) + "\"");
    m.securityCode = text1("security-code");
    m.versionNumber = text1("version");
    m.versionDate = text1("date");
    const auto info = next();
    if (info.size() != 3 || info[0] != "info")
        Malformed(number, "info expected");
    m.serverInfo = ParseDigest(number, info[1], info[2]);
    while (!text.empty()) {
        const auto fields = next();
        if (fields.size() != 4 || fields[0] != "file")
            Malformed(number, "file expected");
        if (fields[3].empty())
            Malformed(number, "empty file name");
        m.files.push_back(ManifestFile{std::string(fields[3]), ParseDigest(number, fields[1], fields[2])});
    }
    return m;
}

}  // namespace

Manifest MakeManifest(const TvlServer& server, std::string_view serverInfoBytes,
                      const std::function<Digest(const std::string& fileName)>& fileDigest)
{
    RefuseControlCharacters("SecurityCode", server.SecurityCode);
    RefuseControlCharacters("VersionNumber", server.VersionNumber);
    RefuseControlCharacters("VersionDate", server.VersionDate);
    Manifest m{server.SecurityCode, server.VersionNumber, server.VersionDate, DigestOf(serverInfoBytes), {}};
    for (int i = 0; i < server.ServerFiles.Count(); ++i) {
        const TServerFile& file = server.ServerFiles.Item(i);
        if (file.FileName.empty())
            throw VlError("Cannot sign: file " + std::to_string(i + 1) + " of the server information has no name");
        RefuseControlCharacters("the FileName " + file.FileName, file.FileName);
        m.files.push_back(ManifestFile{file.FileName, fileDigest(file.FileName)});
        if (file.FileSize > 0 && static_cast<std::uint64_t>(file.FileSize) != m.files.back().digest.size)
            throw VlError("Cannot sign: the server information gives " + file.FileName + " a size of " +
                          std::to_string(file.FileSize) + " bytes, the file has " +
                          std::to_string(m.files.back().digest.size));
    }
    return m;
}

std::string SignManifest(const Manifest& manifest, const PrivateKey& key)
{
    const std::string text = ManifestLines(manifest);
    unsigned char signature[kSignatureSize];
    std::size_t size = sizeof signature;
    CtxHandle ctx(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself: no digest is named.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) != 1 ||
        size != kSignatureSize)
        throw VlError("Cannot sign the manifest");
    return text + std::string(kSignatureKey) +
           Base64Encode(std::string_view(reinterpret_cast<const char*>(signature), size)) + "\n";
}

Manifest VerifyManifest(const PublicKey& key, std::string_view signatureFile, std::string_view serverInfoBytes)
{
    // 1. The signature, over the raw bytes above its line: nothing else is read before it holds.
    if (signatureFile.size() > kMaxSignatureFileSize)
        throw VlError("The signature file is larger than " + std::to_string(kMaxSignatureFileSize) + " bytes");
    if (!signatureFile.ends_with('\n'))
        throw VlError("The signature file does not end with a signature line");
    const std::string_view lines = signatureFile.substr(0, signatureFile.size() - 1);
    const std::size_t lastStart = lines.rfind('\n');
    if (lastStart == std::string_view::npos || !lines.substr(lastStart + 1).starts_with(kSignatureKey))
        throw VlError("The signature file does not end with a signature line");
    const std::size_t signedSize = lastStart + 1;
    const std::string_view last = lines.substr(signedSize);
    const std::optional<std::string> signature = Base64Decode(last.substr(kSignatureKey.size()));
    if (!signature || signature->size() != kSignatureSize)
        throw VlError("The signature line holds no Ed25519 signature");
    CtxHandle ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.key.get()) != 1)
        throw VlError("Cannot verify the signature");
    if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                         reinterpret_cast<const unsigned char*>(signatureFile.data()), signedSize) != 1)
        throw VlError("The signature does not match: the signature file was changed or made with another key");

    // 2. The server information file's bytes, before anyone parses them.
    Manifest manifest = ParseManifest(signatureFile.substr(0, signedSize));
    const Digest info = DigestOf(serverInfoBytes);
    if (info.size != manifest.serverInfo.size || info.sha256 != manifest.serverInfo.sha256)
        throw VlError("The server information file differs from the one that was signed (" +
                      std::to_string(info.size) + " bytes, signed " + std::to_string(manifest.serverInfo.size) + ")");
    return manifest;
}

void MatchServer(const Manifest& m, const TvlServer& server)
{
    const auto differ = [](std::string_view what, std::string_view signedValue, std::string_view value) {
        throw VlError("The server information's " + std::string(what) + " \"" + std::string(value) +
                      "\" differs from the signed \"" + std::string(signedValue) + "\"");
    };
    if (m.securityCode != server.SecurityCode)
        differ("SecurityCode", m.securityCode, server.SecurityCode);
    if (m.versionNumber != server.VersionNumber)
        differ("VersionNumber", m.versionNumber, server.VersionNumber);
    if (m.versionDate != server.VersionDate)
        differ("VersionDate", m.versionDate, server.VersionDate);
    const std::size_t count = static_cast<std::size_t>(server.ServerFiles.Count());
    for (std::size_t i = 0; i < count || i < m.files.size(); ++i) {
        if (i >= m.files.size())
            throw VlError("The server information lists " + server.ServerFiles.Item(static_cast<int>(i)).FileName +
                          ", which is not signed");
        if (i >= count)
            throw VlError("The signature lists " + m.files[i].fileName +
                          ", which the server information does not list");
        const TServerFile& file = server.ServerFiles.Item(static_cast<int>(i));
        if (file.FileName != m.files[i].fileName)
            throw VlError("The server information lists " + file.FileName + " where the signature lists " +
                          m.files[i].fileName);
        if (file.FileSize > 0 && static_cast<std::uint64_t>(file.FileSize) != m.files[i].digest.size)
            throw VlError("The server information gives " + file.FileName + " a size of " +
                          std::to_string(file.FileSize) + " bytes, the signature " +
                          std::to_string(m.files[i].digest.size));
    }
}

}  // namespace vellum::sign
