#include "tools/SignCommands.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <charconv>
#include <openssl/crypto.h>

#include "model/Errors.h"
#include "sign/Keys.h"
#include "sign/Timestamp.h"
#include "sign/UpdateFolder.h"

namespace vellum::tools {
namespace {

namespace fs = std::filesystem;

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// "--key X" or "--pub X" followed by exactly two operands.
struct Operands {
    std::string key, serverFile, folder;
};

Operands ParseOperands(const std::vector<std::string>& args, const std::string& option, const char* usage)
{
    if (args.size() != 4 || args[0] != option)
        throw VlError(std::string("usage: ") + usage);
    return Operands{args[1], args[2], args[3]};
}

// The private key from standard input, for scripts that keep it in a secret store.
sign::PrivateKey PrivateKeyFromStdin()
{
    std::string pem;
    char c;
    while (std::cin.get(c)) {
        if (pem.size() >= 64 * 1024)
            throw VlError("standard input is not an Ed25519 private key: it holds more than 64 KiB");
        pem += c;
    }
    try {
        sign::PrivateKey key = sign::PrivateKeyFromPem(pem, "standard input");
        OPENSSL_cleanse(pem.data(), pem.size());
        return key;
    } catch (...) {
        OPENSSL_cleanse(pem.data(), pem.size());
        throw;
    }
}

// Takes "--channel C", "--platform P", "--minimum-version N" and "--for-old-agents" out of
// `args`, wherever they stand.
sign::ReleaseBinding TakeBinding(std::vector<std::string>& args)
{
    sign::ReleaseBinding binding;
    const std::pair<const char*, std::string*> options[] = {
        {"--channel", &binding.channel},
        {"--platform", &binding.platform},
        {"--minimum-version", &binding.minimumVersion},
    };
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == "--for-old-agents") {
            binding.forOldAgents = true;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        bool taken = false;
        for (const auto& [option, value] : options) {
            if (args[i] != option || i + 1 >= args.size())
                continue;
            *value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            taken = true;
            break;
        }
        i += taken ? 0 : 1;
    }
    return binding;
}

// "7d" or "36h": a lifetime of whole days or hours, at least an hour and at most a year.
std::chrono::seconds ParseLifetime(const std::string& text)
{
    int count = 0;
    const char* end = text.data() + text.size();
    const auto [rest, ec] = std::from_chars(text.data(), end, count);
    const bool days = rest + 1 == end && *rest == 'd';
    const bool hours = rest + 1 == end && *rest == 'h';
    const std::chrono::seconds lifetime = days ? std::chrono::days(count) : std::chrono::hours(count);
    if (ec != std::errc() || (!days && !hours) || lifetime < std::chrono::hours(1) || lifetime > std::chrono::days(366))
        throw VlError("--expires " + text + ": give a lifetime such as 7d or 36h (an hour to a year)");
    return lifetime;
}

sign::PrivateKey LoadKey(const std::string& path)
{
    return path == "-" ? PrivateKeyFromStdin() : sign::LoadPrivateKey(path);
}

}  // namespace

const char* const kSignUsage = R"(Signed updates:
  vlstream keygen KEY                              create a key pair: KEY and KEY.pub
  vlstream sign --key KEY SERVERFILE FOLDER        write SERVERFILE.sig and SERVERFILE.ts
        [--channel C] [--platform P] [--minimum-version N] [--for-old-agents]
  vlstream timestamp --key KEY [--expires 7d] SERVERFILE
                                                   write a new SERVERFILE.ts
  vlstream verify --pub VL.PUB SERVERFILE FOLDER   check SERVERFILE.sig, SERVERFILE.ts, SERVERFILE
                                                   and FOLDER

keygen writes the private key KEY (PEM, readable by you alone; an existing KEY is never
replaced) and the public key KEY.pub (one line of base64). Ship KEY.pub beside the product as
vl.pub. Back KEY up somewhere safe and keep it off the server and out of the output folder: if it
is lost, users can no longer verify new updates; if it leaks, anyone can sign updates for them.

sign reads the server information file SERVERFILE and the files it lists from FOLDER (a FileName
"sub\app.exe" is FOLDER/sub/app.exe) and writes SERVERFILE.sig beside it: the SHA-256 and size of
SERVERFILE and of every listed file, the security stamp and the version, signed with KEY. With
--key - the private key is read from standard input (for release scripts and CI). The signature
names what the release is for: its channel (--channel, default stable) and platform (--platform,
default the one vlstream was built for); users' copies refuse a release for another. With
--minimum-version N, users' copies that have seen this release never install a version below N
again. sign also writes a first timestamp, SERVERFILE.ts.

Installed copies whose vl.exe is older than this vlstream read only the first form of the
signature file, which names no channel or platform; this vl.exe refuses that form. Bring them
over with one release signed --for-old-agents that lists the new vl.exe among its files; sign
every later release without it.

timestamp signs SERVERFILE.ts again: it names the current SERVERFILE.sig and expires after
--expires (7d unless given; "36h" for hours). Users' copies refuse a server whose timestamp has
expired, so that a server that keeps serving old files is noticed: run it from a timer (every
day for 7d) on a computer that holds KEY, and upload SERVERFILE.ts beside SERVERFILE.sig.

verify exits 0 when SERVERFILE.sig and SERVERFILE.ts were signed by the key in VL.PUB, the
timestamp names that signature file and has not expired, and SERVERFILE and every file it lists
in FOLDER are the signed ones; otherwise it exits 1 and names the first mismatch.

Key rotation: vl.pub is an ordinary file of the product's folder, so an update signed with the
old key may carry a new vl.pub. List the new vl.pub among the update's files, sign that update
with the old key, and sign every later update with the new key.
)";

int Keygen(const std::vector<std::string>& args)
{
    if (args.size() != 1 || args[0].empty() || args[0].starts_with('-'))
        throw VlError("usage: vlstream keygen KEY");
    const std::string keyPath = args[0];
    const std::string pubPath = keyPath + ".pub";
    const sign::PrivateKey key = sign::GenerateKey();
    sign::WritePrivateKey(keyPath, key);
    sign::WritePublicKey(pubPath, sign::PublicKeyOf(key));
    std::cout << "Private key: " << Absolute(keyPath) << " (readable by you alone)\n"
              << "Public key:  " << Absolute(pubPath) << " (ship it beside the product as vl.pub)\n\n"
              << "Back up " << Absolute(keyPath) << " now, to a safe place that is not the server and not the\n"
              << "output folder. If this key is lost, users can no longer verify new updates.\n";
    return std::cout ? 0 : 1;
}

int Sign(const std::vector<std::string>& args)
{
    std::vector<std::string> rest = args;
    const sign::ReleaseBinding binding = TakeBinding(rest);
    const Operands op = ParseOperands(rest, "--key", "vlstream sign --key KEY SERVERFILE FOLDER");
    const sign::PrivateKey key = LoadKey(op.key);
    const sign::Manifest manifest = sign::SignServerFile(op.serverFile, op.folder, key, binding);
    std::cout << "Signed " << op.serverFile << " and " << manifest.files.size() << " file(s): "
              << sign::SignaturePath(op.serverFile) << "\n";
    return std::cout ? 0 : 1;
}

int Verify(const std::vector<std::string>& args)
{
    const Operands op = ParseOperands(args, "--pub", "vlstream verify --pub VL.PUB SERVERFILE FOLDER");
    const sign::PublicKey key = sign::LoadPublicKey(op.key);
    const sign::Manifest manifest = sign::VerifyServerFile(op.serverFile, op.folder, key);
    const sign::Timestamp timestamp = sign::VerifyTimestampFile(op.serverFile, key);
    sign::CheckTimestampFresh(timestamp, Now(), std::nullopt, true);
    std::cout << "Verified " << op.serverFile << " and " << manifest.files.size() << " file(s); timestamp valid until "
              << UtcText(timestamp.expires) << "\n";
    return std::cout ? 0 : 1;
}

int Timestamp(const std::vector<std::string>& args)
{
    const char* usage = "usage: vlstream timestamp --key KEY [--expires 7d] SERVERFILE";
    std::chrono::seconds lifetime = sign::kDefaultTimestampLifetime;
    std::string keyPath, serverFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--key" || args[i] == "--expires") && i + 1 < args.size()) {
            if (args[i] == "--key")
                keyPath = args[i + 1];
            else
                lifetime = ParseLifetime(args[i + 1]);
            ++i;
        } else if (serverFile.empty() && !args[i].starts_with("--")) {
            serverFile = args[i];
        } else {
            throw VlError(usage);
        }
    }
    if (keyPath.empty() || serverFile.empty())
        throw VlError(usage);
    const sign::Timestamp ts = sign::WriteTimestamp(serverFile, LoadKey(keyPath), Now(), lifetime);
    std::cout << "Timestamp " << sign::TimestampPath(serverFile) << " valid until " << UtcText(ts.expires) << "\n";
    return std::cout ? 0 : 1;
}

}  // namespace vellum::tools
