/*
 * Builds, signs and verifies an update's manifest. MakeManifest takes the server information's
 * fields and a digest of each file, leaving channel, platform, minimum version and rollout for the
 * caller to fill in. SignManifest checks those and signs the text ManifestLines produces;
 * SignManifestForOldAgents signs the first form. VerifyManifest checks the size and the signature
 * before ParseManifest reads the lines in one fixed order, then compares the server information
 * file's digest. MatchServer then compares a parsed TvlServer with the manifest field by field.
 * ManifestLines and ParseManifest must keep the same lines in the same order, since the signature
 * covers exact bytes.
 */
#include "sign/Manifest.h"

#include "model/Errors.h"
#include "model/TvlServer.h"
#include "sign/SignedLines.h"
#include "utils/UtilsVersion.h"

namespace vellum::sign {
namespace {

constexpr std::string_view kFormatLine1 = "vellum-signature 1";

void RefuseControlCharacters(std::string_view what, std::string_view text)
{
    if (HasControlCharacter(text))
        throw VlError("Cannot sign: " + std::string(what) + " holds a control character");
}

// The SHA-256 text and the decimal size become two tab-separated fields, which ParseDigest reads
// back.
std::string DigestFields(const Digest& digest) { return digest.sha256 + "\t" + std::to_string(digest.size); }

// The lines of the current form, or of the first form (without what the release is for).
std::string ManifestLines(const Manifest& m, bool firstForm = false)
{
    // The first form has its own format line and omits the channel, platform, minimum-version and
    // rollout lines.
    std::string text = std::string(firstForm ? kFormatLine1 : kFormatLine) + "\n";
    text += "security-code\t" + m.securityCode + "\n";
    if (!firstForm) {
        text += "channel\t" + m.channel + "\n";
        text += "platform\t" + m.platform + "\n";
        text += "minimum-version\t" + m.minimumVersion + "\n";
        // A share of kEveryone writes no line, and halted is written only when true. ParseManifest
        // accepts exactly these forms.
        if (m.rollout.share < Rollout::kEveryone)
            text += "rollout\t" + std::to_string(m.rollout.share) + "\n";
        if (m.rollout.halted)
            text += "halted\tyes\n";
    }
    text += "version\t" + m.versionNumber + "\n";
    text += "date\t" + m.versionDate + "\n";
    text += "info\t" + DigestFields(m.serverInfo) + "\n";
    for (const ManifestFile& file : m.files)
        text += "file\t" + DigestFields(file.digest) + "\t" + file.fileName + "\n";
    return text;
}

// ---- Reading the signed lines ------------------------------------------------------------------

[[noreturn]] void Malformed(std::size_t line, std::string_view why) { MalformedLine("signature file", line, why); }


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
        // Every field of every line is checked for control characters, including the format line.
        std::vector<std::string_view> fields = SplitTabs(line);
        for (const std::string_view field : fields)
            if (HasControlCharacter(field))
                Malformed(number, "control character");
        return fields;
    };
    const auto text1 = [&](std::string_view key) {
        const auto fields = next();
        // A line must hold exactly the key and one value. For example "version\t1.2\tx" has three
        // fields and is refused.
        if (fields.size() != 2 || fields[0] != key)
            Malformed(number, std::string(key) + " expected");
        return std::string(fields[1]);
    };

    if (text.empty())
        throw VlError("The signature file is not of the form \"" + std::string(kFormatLine) + "\"");
    // The format line must be kFormatLine as its single field. The first form gets its own
    // message, telling the signer to sign again.
    if (const auto format = next(); format != std::vector<std::string_view>{kFormatLine}) {
        if (format == std::vector<std::string_view>{kFormatLine1})
            throw VlError("The signature file is of the old form \"" + std::string(kFormatLine1) +
                          "\", which does not name the release's channel and platform: sign the update again");
        throw VlError("The signature file is not of the form \"" + std::string(kFormatLine) + "\"");
    }
    m.securityCode = text1("security-code");
    m.channel = text1("channel");
    m.platform = text1("platform");
    m.minimumVersion = text1("minimum-version");
    if (m.channel.empty() || m.platform.empty())
        Malformed(number, "empty channel or platform");
    // The rollout's lines are there only while the release is not out to everyone, each at most
    // once and in this order; a share of everyone has no line, so each rollout has one form.
    if (text.starts_with("rollout\t")) {
        const std::string share = text1("rollout");
        std::uint64_t value = 0;
        // A rollout line with a share of kEveryone or more is refused, because SignManifest's text
        // gives that share no line.
        if (!ParseSize(share, value) || value >= Rollout::kEveryone)
            Malformed(number, "a rollout share is 0 to 9999 hundredths of a percent");
        m.rollout.share = static_cast<std::uint32_t>(value);
    }
    if (text.starts_with("halted\t")) {
        // The only accepted value is "yes", since ManifestLines writes the line only when halted
        // is set.
        if (text1("halted") != "yes")
            Malformed(number, "halted is \"yes\" or no line");
        m.rollout.halted = true;
    }
    m.versionNumber = text1("version");
    m.versionDate = text1("date");
    // The info line has three fields: its key, the SHA-256 text and the size.
    const auto info = next();
    if (info.size() != 3 || info[0] != "info")
        Malformed(number, "info expected");
    m.serverInfo = ParseDigest("signature file", number, info[1], info[2]);
    // Every remaining line must be a file line. Zero files are accepted, and the files keep the
    // order of the text.
    while (!text.empty()) {
        const auto fields = next();
        if (fields.size() != 4 || fields[0] != "file")
            Malformed(number, "file expected");
        if (fields[3].empty())
            Malformed(number, "empty file name");
        m.files.push_back(ManifestFile{std::string(fields[3]), ParseDigest("signature file", number, fields[1], fields[2])});
    }
    return m;
}

}  // namespace

Manifest MakeManifest(const TvlServer& server, std::string_view serverInfoBytes,
                      const std::function<Digest(const std::string& fileName)>& fileDigest)
{
    // Control characters are refused when signing, because ParseManifest refuses them on reading
    // and would reject the signed result.
    RefuseControlCharacters("SecurityCode", server.SecurityCode);
    RefuseControlCharacters("VersionNumber", server.VersionNumber);
    RefuseControlCharacters("VersionDate", server.VersionDate);
    Manifest m;
    m.securityCode = server.SecurityCode;
    m.versionNumber = server.VersionNumber;
    m.versionDate = server.VersionDate;
    m.serverInfo = DigestOf(serverInfoBytes);
    for (int i = 0; i < server.ServerFiles.Count(); ++i) {
        const TServerFile& file = server.ServerFiles.Item(i);
        // The message counts files from 1.
        if (file.FileName.empty())
            throw VlError("Cannot sign: file " + std::to_string(i + 1) + " of the server information has no name");
        RefuseControlCharacters("the FileName " + file.FileName, file.FileName);
        m.files.push_back(ManifestFile{file.FileName, fileDigest(file.FileName)});
        // Only a size above 0 in the server information is compared with the size of the digest.
        if (file.FileSize > 0 && static_cast<std::uint64_t>(file.FileSize) != m.files.back().digest.size)
            throw VlError("Cannot sign: the server information gives " + file.FileName + " a size of " +
                          std::to_string(file.FileSize) + " bytes, the file has " +
                          std::to_string(m.files.back().digest.size));
    }
    return m;
}

std::string ThisPlatform() { return VELLUM_PLATFORM; }

std::string SignManifest(const Manifest& manifest, const PrivateKey& key)
{
    // MakeManifest leaves channel and platform empty, so the caller must set both before signing.
    if (manifest.channel.empty() || manifest.platform.empty())
        throw VlError("Cannot sign: a release names its channel and platform");
    RefuseControlCharacters("the channel", manifest.channel);
    RefuseControlCharacters("the platform", manifest.platform);
    RefuseControlCharacters("the minimum version", manifest.minimumVersion);
    // A share equal to kEveryone is allowed and means everyone; only shares above it are refused.
    if (manifest.rollout.share > Rollout::kEveryone)
        throw VlError("Cannot sign: a rollout share is at most 100%");
    // An empty minimum version is accepted without comparison. Otherwise it may not exceed the
    // release's own version number.
    if (!manifest.minimumVersion.empty() && CompareVersions(manifest.minimumVersion, manifest.versionNumber) > 0)
        throw VlError("Cannot sign: the minimum version " + manifest.minimumVersion + " is above the release's own " +
                      manifest.versionNumber);
    return AppendSignature(ManifestLines(manifest), key);
}

std::string SignManifestForOldAgents(const Manifest& manifest, const PrivateKey& key)
{
    // No checks are made here. The first form carries only the fields MakeManifest has already
    // checked.
    return AppendSignature(ManifestLines(manifest, true), key);
}

Manifest VerifyManifest(const PublicKey& key, std::string_view signatureFile, std::string_view serverInfoBytes)
{
    // 1. The signature, over the raw bytes above its line: nothing else is read before it holds.
    if (signatureFile.size() > kMaxSignatureFileSize)
        throw VlError("The signature file is larger than " + std::to_string(kMaxSignatureFileSize) + " bytes");
    // VerifySignedLines returns the bytes above the signature line once the signature holds. Only
    // those bytes are parsed.
    const std::string_view signedLines = VerifySignedLines(key, signatureFile, "signature file");

    // 2. The server information file's bytes, before anyone parses them.
    Manifest manifest = ParseManifest(signedLines);
    const Digest info = DigestOf(serverInfoBytes);
    // Both the size and the SHA-256 must match; the message gives both sizes.
    if (info.size != manifest.serverInfo.size || info.sha256 != manifest.serverInfo.sha256)
        throw VlError("The server information file differs from the one that was signed (" +
                      std::to_string(info.size) + " bytes, signed " + std::to_string(manifest.serverInfo.size) + ")");
    return manifest;
}

void MatchServer(const Manifest& m, const TvlServer& server)
{
    // differ always throws, so the first mismatch ends the comparison.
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
    // The loop runs to the longer of the two lists, so a file listed on only one side is reported.
    // Names are compared position by position, so the order of the files must match as well.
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
        // As in MakeManifest, only a size above 0 is compared with the signed size.
        if (file.FileSize > 0 && static_cast<std::uint64_t>(file.FileSize) != m.files[i].digest.size)
            throw VlError("The server information gives " + file.FileName + " a size of " +
                          std::to_string(file.FileSize) + " bytes, the signature " +
                          std::to_string(m.files[i].digest.size));
    }
}

}  // namespace vellum::sign
