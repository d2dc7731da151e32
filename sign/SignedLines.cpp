/*
 * Writes and checks the signature line that ends each signed text file, and holds the small
 * parsers that the readers of those files share. AppendSignature signs exactly the bytes it is
 * given, and VerifySignedLines returns exactly the bytes that the signature covered, so a reader
 * parses nothing the signature does not hold.
 */
#include "sign/SignedLines.h"

#include <charconv>

#include "model/Errors.h"
#include "sign/Base64.h"

namespace vellum::sign {
namespace {

constexpr std::string_view kSignatureKey = "signature\t";

}  // namespace

std::string AppendSignature(std::string lines, const PrivateKey& key)
{
    const std::string signature = SignBytes(key, lines);
    // The signature covers `lines` alone; the key and the base64 are added after signing, so the
    // bytes VerifySignedLines hands back are the very bytes that were signed.
    return lines + std::string(kSignatureKey) + Base64Encode(signature) + "\n";
}

std::string_view VerifySignedLines(const PublicKey& key, std::string_view file, std::string_view what)
{
    const std::string The = "The " + std::string(what);  // "The signature file ..."
    if (!file.ends_with('\n'))
        throw VlError(The + " does not end with a signature line");
    const std::string_view lines = file.substr(0, file.size() - 1);
    // For "a\nsignature\tXYZ\n", `lines` is "a\nsignature\tXYZ", lastStart is 1 and signedSize is
    // 2, so "a\n" is what was signed. A file whose only line is the signature has no '\n' here and
    // is refused.
    const std::size_t lastStart = lines.rfind('\n');
    if (lastStart == std::string_view::npos || !lines.substr(lastStart + 1).starts_with(kSignatureKey))
        throw VlError(The + " does not end with a signature line");
    const std::size_t signedSize = lastStart + 1;
    const std::optional<std::string> signature =
        Base64Decode(lines.substr(signedSize).substr(kSignatureKey.size()));
    if (!signature || signature->size() != kSignatureSize)
        throw VlError("The signature line of the " + std::string(what) + " holds no Ed25519 signature");
    // The signed part runs up to and including the '\n' before the signature line.
    if (!SignatureHolds(key, file.substr(0, signedSize), *signature))
        throw VlError("The signature does not match: the " + std::string(what) +
                      " was changed or made with another key");
    return file.substr(0, signedSize);
}

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are not counted, so UTF-8 text passes.
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    // A line with n tabs gives n + 1 fields: "a\t\tb" gives "a", "", "b", and an empty line gives
    // one empty field.
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
        fields.push_back(line.substr(0, tab));
    fields.push_back(line);
    return fields;
}

bool ParseSize(std::string_view text, std::uint64_t& size)
{
    // "0" passes but "007" does not. from_chars refuses a sign and a value beyond 64 bits, and the
    // end check refuses trailing characters such as "12x".
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    return ec == std::errc() && end == text.data() + text.size();
}

void MalformedLine(std::string_view what, std::size_t line, std::string_view why)
{
    throw VlError("The " + std::string(what) + " is malformed (line " + std::to_string(line) + "): " + std::string(why));
}

Digest ParseDigest(std::string_view what, std::size_t line, std::string_view hex, std::string_view size)
{
    Digest digest;
    if (!IsSha256Hex(hex))
        MalformedLine(what, line, "not a SHA-256");
    if (!ParseSize(size, digest.size))
        MalformedLine(what, line, "not a size");
    digest.sha256 = hex;
    return digest;
}

}  // namespace vellum::sign
