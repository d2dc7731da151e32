/*
 * Writes and reads release-key certificates. CertifyReleaseKey builds the four signed lines and
 * appends the root's signature. VerifyCertificate takes the same text apart: it checks the size
 * and the line count, then the signature, and only then the fields. ReleaseKeyOf turns the stored
 * key line back into a key. CheckCertificateInForce applies revocation by serial and expiry by
 * date. ExpiryMoment is the single date reader for writing, verifying and the in-force check.
 */
#include "sign/Certificate.h"

#include <charconv>
#include <chrono>

#include "model/Errors.h"
#include "sign/Base64.h"

namespace vellum::sign {
namespace {

constexpr std::string_view kKey = "key\t";
constexpr std::string_view kSerial = "serial\t";
constexpr std::string_view kExpires = "expires\t";
constexpr std::string_view kRootSignature = "root-signature\t";
constexpr int kLines = 5;

[[noreturn]] void Malformed(std::string_view why)
{
    throw VlError("The release key's certificate is malformed: " + std::string(why));
}

// Decimal digits only, no leading zero, within 64 bits.
bool ParseSerial(std::string_view text, std::uint64_t& serial)
{
    // Refusing a leading zero gives each serial one spelling and also refuses "0". from_chars
    // reports an overflow of 64 bits as an error. The end check refuses trailing text: "12a" stops
    // at "a" and fails.
    if (text.empty() || text[0] == '0')
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), serial);
    return ec == std::errc() && end == text.data() + text.size();
}

// The value of `line` after `key`, or a refusal naming the key.
std::string_view Field(std::string_view line, std::string_view key)
{
    if (!line.starts_with(key))
        Malformed(std::string(key.substr(0, key.size() - 1)) + " expected");
    return line.substr(key.size());
}

}  // namespace

std::optional<Moment> ExpiryMoment(std::string_view date)
{
    // Exactly "YYYY-MM-DD": std::chrono::parse would also take other widths and signs.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return std::nullopt;
    // These are the eight digit positions around the two dashes.
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (date[i] < '0' || date[i] > '9')
            return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t size) {
        int value = 0;
        // The slice holds digits only, so from_chars cannot fail here.
        std::from_chars(date.data() + at, date.data() + at + size, value);
        return value;
    };
    const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                          std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                          std::chrono::day(static_cast<unsigned>(number(8, 2)))};
    // ok() refuses a day the calendar lacks, such as month 13, day 31 of a 30-day month or 29
    // February of a common year.
    if (!day.ok())
        return std::nullopt;
    return std::chrono::sys_days(day);
}

std::string CertifyReleaseKey(const PublicKey& release, std::uint64_t serial, std::string_view expires,
                              const PrivateKey& root)
{
    if (serial == 0)
        throw VlError("A release key's serial is 1 or more (0 stands for the root key itself)");
    if (!ExpiryMoment(expires))
        throw VlError("The expiry date \"" + std::string(expires) + "\" is not a date of the form YYYY-MM-DD");
    std::string line = PublicKeyLine(release);
    // PublicKeyLine ends its line in "\n". Removing it lets the key sit inside the certificate's
    // own line.
    line.pop_back();  // its "\n"
    const std::string text = std::string(kCertificateFormatLine) + "\n" + std::string(kKey) + line + "\n" +
                             std::string(kSerial) + std::to_string(serial) + "\n" + std::string(kExpires) +
                             std::string(expires) + "\n";
    // The signature covers text up to and including the "\n" of the expires line.
    // VerifyCertificate cuts exactly these bytes back out.
    return text + std::string(kRootSignature) + Base64Encode(SignBytes(root, text)) + "\n";
}

Certificate VerifyCertificate(const PublicKey& root, std::string_view text)
{
    // 1. Cut into its five lines and check the root's signature: nothing is read before it holds.
    if (text.size() > kMaxCertificateSize)
        throw VlError("The release key's certificate is larger than " + std::to_string(kMaxCertificateSize) +
                      " bytes");
    std::string_view lines[kLines];
    std::string_view rest = text;
    // Each of the five lines must end in "\n", so a text whose last line lacks it fails here.
    for (std::string_view& line : lines) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos)
            Malformed("it does not have five lines");
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    if (!rest.empty())
        Malformed("it has more than five lines");
    const std::size_t signedSize = text.size() - lines[4].size() - 1;
    const std::optional<std::string> signature = Base64Decode(Field(lines[4], kRootSignature));
    // A signature that is not strict base64 is refused with the same message as one that does not
    // verify.
    if (!signature || !SignatureHolds(root, text.substr(0, signedSize), *signature))
        throw VlError("The release key's certificate is not signed by the root key in vl.pub");

    // 2. The fields, each exactly as CertifyReleaseKey writes it.
    if (lines[0] != kCertificateFormatLine)
        throw VlError("The release key's certificate is not of the form \"" + std::string(kCertificateFormatLine) +
                      "\"");
    Certificate certificate;
    certificate.releaseKey = Field(lines[1], kKey);
    try {
        // The parsed key is discarded. Only whether the line parses counts, and any VlError
        // becomes a malformed-certificate message.
        PublicKeyFromLine(certificate.releaseKey, "The certified key");
    } catch (const VlError&) {
        Malformed("the key is not an Ed25519 public key");
    }
    if (!ParseSerial(Field(lines[2], kSerial), certificate.serial))
        Malformed("the serial is not a number of 1 or more");
    certificate.expires = Field(lines[3], kExpires);
    if (!ExpiryMoment(certificate.expires))
        Malformed("the expiry is not a date of the form YYYY-MM-DD");
    return certificate;
}

PublicKey ReleaseKeyOf(const Certificate& certificate)
{
    return PublicKeyFromLine(certificate.releaseKey, "The certified key");
}

void CheckCertificateInForce(const Certificate& certificate, std::uint64_t highestSerial, Moment now)
{
    const std::string serial = std::to_string(certificate.serial);
    // A serial equal to the highest seen passes. With a highest of 3, serial 2 is refused and 3 is
    // accepted.
    if (certificate.serial < highestSerial)
        throw VlError("The release key of certificate " + serial + " is revoked: certificate " +
                      std::to_string(highestSerial) + " has been seen");
    const std::optional<Moment> expiry = ExpiryMoment(certificate.expires);
    // The comparison is >=, so a certificate is refused from 00:00 UTC of its expiry day itself.
    // An expiry that does not parse counts as expired.
    if (!expiry || now >= *expiry)
        throw VlError("The release key's certificate " + serial + " expired on " + certificate.expires);
}

}  // namespace vellum::sign
