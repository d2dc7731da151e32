/*
 * Writes, reads and checks the timestamp file, which ties the bytes of a signature file to an
 * issue moment and an expiry moment. SignTimestamp lays out the four lines and AppendSignature
 * signs them. VerifyTimestamp caps the size, lets VerifySignedLines check the signature, and only
 * then parses the signed lines and compares their digest with the signature file's current bytes.
 * WriteTimestamp first reads the signature file and refuses a key that did not sign it, then
 * replaces the timestamp file atomically.
 */
#include "sign/Timestamp.h"

#include <charconv>
#include <vector>

#include "model/Errors.h"
#include "platform/AtomicFile.h"
#include "sign/Release.h"
#include "sign/SignedLines.h"
#include "sign/UpdateFolder.h"

namespace vellum::sign {
namespace {

constexpr std::string_view kWhat = "timestamp file";

[[noreturn]] void Malformed(std::size_t line, std::string_view why)
{
    throw VlError("The timestamp file is malformed (line " + std::to_string(line) + "): " + std::string(why));
}

// The moment of "YYYY-MM-DDTHH:MM:SSZ" exactly as UtcText writes it, nothing else.
std::optional<Moment> ParseUtc(std::string_view text)
{
    // The round trip through UtcText admits only the exact text UtcText would write for that
    // moment, so any other spelling that ParseMoment might take is refused.
    if (text.size() != 20 || text.back() != 'Z')
        return std::nullopt;
    const std::optional<Moment> moment = ParseMoment(std::string(text));
    if (!moment || UtcText(*moment) != text)
        return std::nullopt;
    return moment;
}

// Four fixed lines, each "key\tvalue" (the signature file's line has two values).
Timestamp ParseTimestamp(std::string_view text)
{
    std::vector<std::vector<std::string_view>> lines;
    while (!text.empty()) {
        // The text comes from VerifySignedLines and ends just after a '\n', so every find succeeds
        // and the loop stops once the text is empty.
        const std::size_t end = text.find('\n');  // the signed lines end in "\n"
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        std::vector<std::string_view> fields;
        for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
            fields.push_back(line.substr(0, tab));
        fields.push_back(line);
        lines.push_back(std::move(fields));
    }
    // The form line is checked before the line count, so a file of another format is reported as
    // such rather than as a wrong number of lines.
    if (lines.empty() || lines[0] != std::vector<std::string_view>{kTimestampFormatLine})
        throw VlError("The timestamp file is not of the form \"" + std::string(kTimestampFormatLine) + "\"");
    // Here the error's line number is the count of lines found.
    if (lines.size() != 4)
        Malformed(lines.size(), "four lines expected above the signature");
    Timestamp ts;
    const auto& sig = lines[1];
    if (sig.size() != 3 || sig[0] != "signature-file" || !IsSha256Hex(sig[1]))
        Malformed(2, "signature-file expected");
    // The size must be digits only, with no leading zero ("0" passes, "01" does not), and fit in
    // 64 bits.
    const auto [end, ec] = std::from_chars(sig[2].data(), sig[2].data() + sig[2].size(), ts.signatureFile.size);
    if (ec != std::errc() || end != sig[2].data() + sig[2].size() || sig[2].empty() ||
        (sig[2].size() > 1 && sig[2][0] == '0'))
        Malformed(2, "not a size");
    ts.signatureFile.sha256 = sig[1];
    const auto moment = [&](std::size_t index, std::string_view key) {
        const auto& fields = lines[index];
        std::optional<Moment> value;
        // Each moment line must hold exactly a key and a value. `index` counts from zero, so the
        // error names line index + 1.
        if (fields.size() != 2 || fields[0] != key || !(value = ParseUtc(fields[1])))
            Malformed(index + 1, std::string(key) + " expected (a UTC time such as 2026-12-16T10:00:00Z)");
        return *value;
    };
    ts.issued = moment(2, "issued");
    ts.expires = moment(3, "expires");
    // An expiry equal to the issue moment is refused as well.
    if (ts.expires <= ts.issued)
        Malformed(4, "it expires before it was issued");
    return ts;
}

}  // namespace

std::string TimestampPath(const std::string& serverFile) { return serverFile + ".ts"; }

Timestamp MakeTimestamp(std::string_view signatureFile, Moment issued, std::chrono::seconds lifetime)
{
    return Timestamp{DigestOf(signatureFile), issued, issued + lifetime};
}

std::string SignTimestamp(const Timestamp& ts, const PrivateKey& key)
{
    // The writer keeps the reader's rule on the moments, so it never signs a file that
    // ParseTimestamp would refuse for them.
    if (ts.expires <= ts.issued)
        throw VlError("Cannot sign a timestamp that expires before it is issued");
    const std::string lines = std::string(kTimestampFormatLine) + "\n" + "signature-file\t" + ts.signatureFile.sha256 +
                              "\t" + std::to_string(ts.signatureFile.size) + "\n" + "issued\t" + UtcText(ts.issued) +
                              "\n" + "expires\t" + UtcText(ts.expires) + "\n";
    return AppendSignature(lines, key);
}

Timestamp VerifyTimestamp(const PublicKey& key, std::string_view timestampFile, std::string_view signatureFile)
{
    // The size is checked before any signature work or parsing is done.
    if (timestampFile.size() > kMaxTimestampFileSize)
        throw VlError("The timestamp file is larger than " + std::to_string(kMaxTimestampFileSize) + " bytes");
    const Timestamp ts = ParseTimestamp(VerifySignedLines(key, timestampFile, kWhat));
    const Digest current = DigestOf(signatureFile);
    // Both the size and the hash must match. The hash covers the whole signature file, certificate
    // included.
    if (current.size != ts.signatureFile.size || current.sha256 != ts.signatureFile.sha256)
        throw VlError("The timestamp file was made for another signature file: the server's files are not of "
                      "one release");
    return ts;
}

void CheckTimestampFresh(const Timestamp& ts, Moment now, std::optional<Moment> newestSeen, bool checkExpiry)
{
    // A timestamp issued at the same moment as newestSeen passes; only an earlier one is refused.
    if (newestSeen && ts.issued < *newestSeen)
        throw VlError("The update server's information is out of date (issued " + UtcText(ts.issued) +
                      ", before the information of " + UtcText(*newestSeen) + " seen already)");
    // At exactly `expires` the timestamp already counts as expired.
    if (checkExpiry && now >= ts.expires)
        throw VlError("The update server's information is out of date (expired " + UtcText(ts.expires) + ")");
}

Timestamp WriteTimestamp(const std::string& serverFile, const PrivateKey& key, Moment issued,
                         std::chrono::seconds lifetime)
{
    const std::string signaturePath = SignaturePath(serverFile);
    std::string signature, error;
    if (!platform::ReadWholeFile(signaturePath, signature, &error))
        throw VlError(error);
    // Users' copies check the timestamp with the key that signed the release: a timestamp of any
    // other key (the root where a release key signed, say) would stop every update until replaced.
    try {
        // The signature file may begin with a certificate. The part after CertificateSizeIn's
        // count is checked with the public half of `key`. Any VlError from this check, a malformed
        // file included, is reported as the wrong key.
        VerifySignedLines(PublicKeyOf(key), std::string_view(signature).substr(CertificateSizeIn(signature)),
                          "signature file");
    } catch (const VlError&) {
        throw VlError(signaturePath + " is not signed with this key: sign its timestamp with the key that signed "
                      "the release (the release key, not the root)");
    }
    // The digest covers the whole signature file as read, which are the same bytes VerifyTimestamp
    // hashes.
    const Timestamp ts = MakeTimestamp(signature, issued, lifetime);
    if (!platform::WriteFileAtomically(TimestampPath(serverFile), SignTimestamp(ts, key), &error))
        throw VlError(error);
    return ts;
}

}  // namespace vellum::sign
