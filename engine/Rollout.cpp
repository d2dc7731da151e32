/*
 * Keeps a random installation id in a file and turns it into a rollout bucket for each release,
 * which decides whether an update is offered. KeptInstallationId reads the stored id or draws and
 * stores a new one. RolloutBucket hashes that id with the release texts. OfferOf compares the
 * resulting bucket with the rollout's share.
 */
#include "engine/Rollout.h"

#include <openssl/rand.h>

#include "platform/AtomicFile.h"
#include "sign/Sha256.h"

namespace vellum {
namespace {

constexpr char kHex[] = "0123456789abcdef";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<InstallationId> ParseId(std::string_view text)
{
    // The stored text must be exactly 33 characters ending in a newline; uppercase hex digits are
    // refused, since HexValue knows only lowercase.
    if (text.size() != 33 || text.back() != '\n')
        return std::nullopt;
    InstallationId id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        id[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return id;
}

std::string IdText(const InstallationId& id)
{
    std::string text;
    for (const std::uint8_t byte : id) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text + "\n";
}

}  // namespace

std::optional<InstallationId> KeptInstallationId(const std::string& folder, std::string& error)
{
    const std::string path = folder + std::string(kInstallationIdFileName);
    std::string text;
    if (platform::ReadWholeFile(path, text)) {
        if (auto id = ParseId(text))
            return id;
        error = path + " does not hold an installation id";
        return std::nullopt;
    }
    // A new id is drawn only when the file cannot be read; a file with bad contents is reported
    // and left in place.
    InstallationId drawn{};
    if (RAND_bytes(drawn.data(), static_cast<int>(drawn.size())) != 1) {
        error = "no random installation id could be drawn";
        return std::nullopt;
    }
    // Never over a file that appeared meanwhile: two checks that draw at once keep the first id.
    if (platform::CreateFileAtomically(path, IdText(drawn), 0644, &error))
        return drawn;
    // The creation failed, for instance because another check created the file first, so the id in
    // that file is used when it parses.
    if (platform::ReadWholeFile(path, text)) {
        if (auto id = ParseId(text))
            return id;
    }
    return std::nullopt;
}

std::uint32_t RolloutBucket(const InstallationId& id, std::string_view securityCode, std::string_view versionNumber,
                            std::string_view versionDate)
{
    std::string bytes(id.begin(), id.end());
    bytes += securityCode;
    // The zero bytes keep the fields apart, so shifting characters between the code, the number
    // and the date changes the hashed bytes.
    bytes += '\0';
    bytes += versionNumber;
    bytes += '\0';
    bytes += versionDate;
    const std::string hex = sign::DigestOf(bytes).sha256;
    std::uint64_t value = 0;
    // The first 16 hex digits give a 64-bit value; "000000000000001f" gives 31, which is then
    // taken modulo kEveryone.
    for (std::size_t i = 0; i < 16; ++i)
        value = value * 16 + static_cast<std::uint64_t>(HexValue(hex[i]));
    return static_cast<std::uint32_t>(value % sign::Rollout::kEveryone);
}

Offer OfferOf(const sign::Rollout& rollout, std::optional<std::uint32_t> bucket, bool askedByUser)
{
    if (rollout.halted)
        return Offer::Halted;
    if (rollout.share >= sign::Rollout::kEveryone || askedByUser)
        return Offer::Offered;
    // Without a bucket the update is not yet offered, unless the share covers everyone or the user
    // asked.
    return bucket && *bucket < rollout.share ? Offer::Offered : Offer::NotYet;
}

}  // namespace vellum
