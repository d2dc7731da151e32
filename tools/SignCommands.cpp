/*
 * Implements the signing commands: keygen, certify, sign, verify and timestamp. Each takes the
 * arguments after its name, throws VlError on bad input, prints what it wrote or checked, and
 * returns 1 only when standard output failed. sign first lifts its position-free options (binding,
 * history) out of a copy of the arguments, so the fixed shape "--key KEY SERVERFILE FOLDER" is
 * left for ParseOperands. A key path of "-" reads the private key from standard input; the PEM
 * text is wiped once parsed.
 */
#include "tools/SignCommands.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <openssl/crypto.h>
#include <optional>

#include "model/Errors.h"
#include "deploy/ProjectSigning.h"
#include "deploy/PublishedPatches.h"
#include "deploy/ReleaseHistory.h"
#include "model/Moment.h"
#include "platform/AtomicFile.h"
#include "sign/Certificate.h"
#include "sign/Keys.h"
#include "sign/PatchList.h"
#include "sign/Timestamp.h"
#include "sign/UpdateFolder.h"
#include "tools/RolloutCommand.h"

namespace vellum::tools {
namespace {

namespace fs = std::filesystem;

// For printing: the absolute, lexically normalised path ("a/./b/../c" gives ".../a/c"), or the
// path as given when it cannot be made absolute.
std::string Absolute(const std::string& path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// "--key X" or "--pub X" followed by exactly two operands.
struct Operands {
    // `key` holds the path after the option: a private key for sign, a public key for verify.
    std::string key, serverFile, folder;
};

Operands ParseOperands(const std::vector<std::string>& args, const std::string& option, const char* usage)
{
    // Exactly four arguments with `option` first, e.g. "--key K SERVERFILE FOLDER"; any other
    // shape throws the usage text.
    if (args.size() != 4 || args[0] != option)
        throw VlError(std::string("usage: ") + usage);
    return Operands{args[1], args[2], args[3]};
}

// The private key from standard input, for scripts that keep it in a secret store.
sign::PrivateKey PrivateKeyFromStdin()
{
    std::string pem;
    char c;
    // The size check runs before each append, so 65536 characters are accepted and the 65537th
    // throws.
    while (std::cin.get(c)) {
        if (pem.size() >= 64 * 1024)
            throw VlError("standard input is not an Ed25519 private key: it holds more than 64 KiB");
        pem += c;
    }
    try {
        sign::PrivateKey key = sign::PrivateKeyFromPem(pem, "standard input");
        // The PEM copy is wiped on success and, in the catch, before the error is rethrown, so the
        // key text stays in memory only while it is parsed.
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
    // Each option paired with the field of `binding` that its value goes to.
    const std::pair<const char*, std::string*> options[] = {
        {"--channel", &binding.channel},
        {"--platform", &binding.platform},
        {"--minimum-version", &binding.minimumVersion},
    };
    // The index moves on only when nothing was removed, because an erase shifts the next argument
    // into position i. Example: ["--channel", "beta", "K"] leaves ["K"], still at index 0.
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == "--for-old-agents") {
            binding.forOldAgents = true;
            // A flag with no value: only the one argument is removed.
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        bool taken = false;
        for (const auto& [option, value] : options) {
            // An option in last place, with no value after it, is left in `args`.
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

// Where sign records the release and makes its patches: "--releases DIR [--keep N]", taken out of
// `args` wherever they stand. No folder: no patches.
struct History {
    std::string folder;
    // The number of earlier versions to make patches from, unless --keep says otherwise.
    int keep = deploy::kDefaultKeptReleases;
};

History TakeHistory(std::vector<std::string>& args)
{
    History history;
    bool keepGiven = false;
    for (std::size_t i = 0; i < args.size();) {
        const bool releases = args[i] == "--releases";
        // Anything else, and a --releases or --keep with no value after it, is passed over and
        // left in `args`.
        if ((!releases && args[i] != "--keep") || i + 1 >= args.size()) {
            ++i;
            continue;
        }
        // Copied before the erase, which would otherwise remove the string this value refers to.
        const std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        if (releases) {
            // A later --releases replaces an earlier one.
            history.folder = value;
            continue;
        }
        const char* end = value.data() + value.size();
        const auto [rest, ec] = std::from_chars(value.data(), end, history.keep);
        // The whole value must be a decimal from 0 to 100: "5x" fails the end check and "-1" the
        // range.
        if (value.empty() || ec != std::errc() || rest != end || history.keep < 0 || history.keep > 100)
            throw VlError("--keep " + value + ": give how many earlier versions to make patches from (0 to 100)");
        keepGiven = true;
    }
    // Checked once all arguments are seen, so --keep may come before --releases.
    if (keepGiven && history.folder.empty())
        throw VlError("--keep needs --releases DIR: the folder that keeps the earlier versions");
    return history;
}

// "7d" or "36h": a lifetime of whole days or hours, at least an hour and at most a year.
std::chrono::seconds ParseLifetime(const std::string& text)
{
    int count = 0;
    const char* end = text.data() + text.size();
    const auto [rest, ec] = std::from_chars(text.data(), end, count);
    // The number must be followed by exactly one 'd' or 'h': "7" and "7dd" are rejected.
    const bool days = rest + 1 == end && *rest == 'd';
    const bool hours = rest + 1 == end && *rest == 'h';
    const std::chrono::seconds lifetime = days ? std::chrono::days(count) : std::chrono::hours(count);
    // Bounds: "0h" is under an hour and "367d" over a year; "366d" and "8784h" are the most
    // accepted. A text with no leading number fails on `ec`.
    if (ec != std::errc() || (!days && !hours) || lifetime < std::chrono::hours(1) || lifetime > std::chrono::days(366))
        throw VlError("--expires " + text + ": give a lifetime such as 7d or 36h (an hour to a year)");
    return lifetime;
}

sign::PrivateKey LoadKey(const std::string& path)
{
    // "-" takes the key from standard input rather than from a file of that name.
    return path == "-" ? PrivateKeyFromStdin() : sign::LoadPrivateKey(path);
}

}  // namespace

// Help text for the five commands.
const char* const kSignUsage = R"(Signed updates:
  vlstream keygen --root ROOT                      create the root key pair: ROOT and ROOT.pub
  vlstream keygen KEY                              create a release key pair: KEY and KEY.pub
  vlstream certify --root ROOT --serial N --expires YYYY-MM-DD KEY.pub
                                                   certify a release key: write KEY.cert
  vlstream sign --key KEY [--cert CERT] SERVERFILE FOLDER
                                                   write SERVERFILE.sig and SERVERFILE.ts
        [--channel C] [--platform P] [--minimum-version N] [--for-old-agents]
        [--releases DIR [--keep N]]                and record it, with patches: SERVERFILE.patches
  vlstream timestamp --key KEY [--expires 7d] SERVERFILE
                                                   write a new SERVERFILE.ts
  vlstream verify --pub VL.PUB SERVERFILE FOLDER   check SERVERFILE.sig, SERVERFILE.ts, SERVERFILE
                                                   and FOLDER

Two levels of keys: the root key, whose public half ROOT.pub ships beside the product as vl.pub,
only certifies release keys, and lives offline (on removable media, in a safe). The release key
signs the updates, from the manager or a release script; its certificate says the root vouches
for it, under a serial number, until the expiry date (from 00:00 UTC of that day on, updates
signed with it are refused). A release key that leaks is revoked by certifying a new one with a
higher serial: a user's copy that has seen serial N refuses every certificate below N for ever.

keygen writes the private key (PEM, readable by you alone; an existing file is never replaced) and
the public key beside it (one line of base64). Back both private keys up somewhere safe and keep
them off the server and out of the output folder: if the root is lost, users can no longer verify
new release keys; if it leaks, anyone can sign updates for them.

certify signs KEY.pub with ROOT and writes the certificate KEY.cert beside it. Serials start at 1
and only grow; use the next one for every new certificate.

sign reads the server information file SERVERFILE and the files it lists from FOLDER (a FileName
"sub\app.exe" is FOLDER/sub/app.exe) and writes SERVERFILE.sig beside it: the certificate, then
the SHA-256 and size of SERVERFILE and of every listed file, the security stamp and the version,
signed with KEY. The certificate is CERT, or KEY.cert when it exists; without one the update is
signed by KEY alone, which users' copies take only when KEY is their vl.pub's key and no release
key was ever certified for them. With --key - the private key is read from standard input (for
release scripts and CI); name its certificate with --cert. The signature names what the release
is for: its channel (--channel, default stable) and platform (--platform, default the one
vlstream was built for); users' copies refuse a release for another. With --minimum-version N,
users' copies that have seen this release never install a version below N again. sign also
writes a first timestamp, SERVERFILE.ts, signed with KEY.

With --releases DIR, sign also records the release: it copies the signed files into
DIR/SERVERFILE's name/VERSION (a second signing of a version replaces them) and makes, for each
file and each of the N newest earlier versions recorded there (--keep N, 5 unless given) whose
copy differs, a patch beside the file in FOLDER (FILE.<16 hex digits>.vlpatch), kept when it is
below 80 % of the compressed file; each file is also compressed (FILE.zst) when that makes it
smaller. It lists them in SERVERFILE.patches, signed with KEY, and removes the versions beyond N
and the patch files no longer listed. Upload the patches and compressed files with the update's
files, and SERVERFILE.patches beside SERVERFILE.sig. Users' copies fetch the patch for the
version they have installed, else the compressed file, else the whole file; copies that do not
know patches fetch whole files. Without --releases no patches are made, and a SERVERFILE.patches
of other bytes of SERVERFILE is removed.

Installed copies whose vl.exe is older than this vlstream read only the first form of the
signature file, which names no channel or platform and carries no certificate: they take a
release signed by the one key of their vl.pub itself. This vl.exe refuses that form. Bring them
over with one release signed --for-old-agents with that key (KEY with no certificate: it becomes
the root, or the release also carries a new vl.pub with a new root) that lists the new vl.exe
among its files; sign every later release with a release key and its certificate, without
--for-old-agents.

timestamp signs SERVERFILE.ts again with KEY, the key that signed SERVERFILE.sig (the release
key; the root only where it signed the release itself): it names the current SERVERFILE.sig and
expires after --expires (7d unless given; "36h" for hours). Users' copies refuse a server whose
timestamp has expired, so that a server that keeps serving old files is noticed: run it from a
timer (every day for 7d) on a computer that holds KEY, and upload SERVERFILE.ts beside
SERVERFILE.sig.

verify exits 0 when SERVERFILE.sig is signed by a release key that the key in VL.PUB certified and
whose certificate is in force today (or by the key in VL.PUB itself), SERVERFILE.ts is signed by
that same key, names that signature file and has not expired, and SERVERFILE and every file it
lists in FOLDER are the signed ones, and when SERVERFILE.patches is there, it is signed by that same
key for this SERVERFILE and every patch and compressed file it lists in FOLDER is the listed one;
otherwise it exits 1 and names the first mismatch.

Root rotation: vl.pub is an ordinary file of the product's folder, so an update signed under the
old root may carry a new vl.pub. List the new vl.pub among the update's files, sign that update
under the old root, and certify every later release key with the new root (serials go on
growing: users' copies keep the highest they have seen).
)";

int Keygen(const std::vector<std::string>& args)
{
    // "--root KEY" makes a root key pair, plain "KEY" a release key pair; the two differ only in
    // the advice printed.
    const bool root = !args.empty() && args[0] == "--root";
    const std::size_t at = root ? 1 : 0;
    // The single operand must not start with '-', so a misspelled option is not taken as a file
    // name.
    if (args.size() != at + 1 || args[at].empty() || args[at].starts_with('-'))
        throw VlError("usage: vlstream keygen [--root] KEY");
    const std::string keyPath = args[at];
    const std::string pubPath = keyPath + ".pub";
    const sign::PrivateKey key = sign::GenerateKey();
    // The public key goes to KEY.pub next to the private key, which is where certify and
    // ReadCertificateBeside look for their files.
    sign::WritePrivateKey(keyPath, key);
    sign::WritePublicKey(pubPath, sign::PublicKeyOf(key));
    if (root) {
        std::cout << "Root key:        " << Absolute(keyPath) << " (readable by you alone)\n"
                  << "Its public key:  " << Absolute(pubPath) << " (ship it beside the product as vl.pub)\n\n"
                  << deploy::RootKeyAdvice(Absolute(keyPath));
    } else {
        std::cout << "Private key: " << Absolute(keyPath) << " (readable by you alone)\n"
                  << "Public key:  " << Absolute(pubPath) << "\n\n"
                  << "Certify it with the root key: vlstream certify --root ROOT --serial N --expires DATE "
                  << pubPath << "\n"
                  << "Back up " << Absolute(keyPath) << " now, to a safe place that is not the server and not the\n"
                  << "output folder. If this key is lost, users can no longer verify new updates signed with it.\n";
    }
    return std::cout ? 0 : 1;
}

int Certify(const std::vector<std::string>& args)
{
    const char* usage = "usage: vlstream certify --root ROOT --serial N --expires YYYY-MM-DD KEY.pub";
    // Fixed positions: --root ROOT --serial N --expires DATE KEY.pub, seven arguments.
    if (args.size() != 7 || args[0] != "--root" || args[2] != "--serial" || args[4] != "--expires")
        throw VlError(usage);
    std::uint64_t serial = 0;
    const std::string& number = args[3];
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), serial);
    // "", "0", "1a" and "-1" are rejected; only a whole decimal number of 1 or more passes.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || serial == 0)
        throw VlError("The serial \"" + number + "\" is not a number of 1 or more");
    const std::string& expires = args[5];
    const std::optional<Moment> expiry = sign::ExpiryMoment(expires);
    // The date is checked against the current time only when ExpiryMoment yields a moment for it.
    if (expiry && *expiry <= Now())
        throw VlError("The expiry date " + expires + " is not in the future");
    const std::string& pubPath = args[6];
    const sign::PrivateKey root = sign::LoadPrivateKey(args[1]);
    const std::string certificate = sign::CertifyReleaseKey(sign::LoadPublicKey(pubPath), serial, expires, root);
    // The ".pub" suffix is dropped, so "rel.pub" gets its certificate at the path CertificatePath
    // gives for "rel".
    const std::string keyPath = pubPath.ends_with(".pub") ? pubPath.substr(0, pubPath.size() - 4) : pubPath;
    const std::string certPath = sign::CertificatePath(keyPath);
    std::string error;
    // Written whole or not at all, readable by all: a certificate holds no secret.
    if (!platform::WriteFileAtomically(certPath, certificate, &error, 0644))
        throw VlError(error);
    std::cout << "Certificate " << serial << " of " << pubPath << ", in force until " << expires
              << " (00:00 UTC): " << Absolute(certPath) << "\n"
              << "Users' copies that see it refuse every release key certified with a lower serial.\n";
    return std::cout ? 0 : 1;
}

int Sign(const std::vector<std::string>& args)
{
    // A copy, because the Take functions erase what they consume.
    std::vector<std::string> rest = args;
    const sign::ReleaseBinding binding = TakeBinding(rest);
    const History history = TakeHistory(rest);
    // A release for old agents is recorded without patches, so the two options are refused
    // together.
    if (binding.forOldAgents && !history.folder.empty())
        throw VlError("--releases cannot go with --for-old-agents: the agents it is for never fetch patches");
    std::string certPath;
    // --cert is accepted only right after "--key KEY": "--key K --cert C SERVERFILE FOLDER" is the
    // one six-argument shape, and removing the pair leaves four for ParseOperands.
    if (rest.size() == 6 && rest[2] == "--cert") {
        certPath = rest[3];
        rest.erase(rest.begin() + 2, rest.begin() + 4);
    }
    const Operands op = ParseOperands(rest, "--key", "vlstream sign --key KEY [--cert CERT] SERVERFILE FOLDER");
    const sign::PrivateKey key = LoadKey(op.key);
    std::string certificate;
    if (!certPath.empty()) {
        std::string error;
        if (!platform::ReadWholeFile(certPath, certificate, &error))
            throw VlError(error);
    } else if (op.key != "-") {
        certificate = sign::ReadCertificateBeside(op.key);
        // certPath is set only when a certificate was found, so the message below says whether one
        // was used.
        if (!certificate.empty())
            certPath = sign::CertificatePath(op.key);
    }
    const sign::Manifest manifest = sign::SignServerFile(op.serverFile, op.folder, key, certificate, binding);
    std::cout << "Signed " << op.serverFile << " and " << manifest.files.size() << " file(s): "
              << sign::SignaturePath(op.serverFile) << "\n"
              << (certPath.empty() ? std::string("No certificate: signed by this key alone.")
                                   : "With the certificate " + certPath + ".")
              << "\n";
    if (history.folder.empty()) {
        // Without --releases, the patch list is checked against this key's public half by
        // RemoveStalePatchList.
        deploy::RemoveStalePatchList(op.serverFile, sign::PublicKeyOf(key));
        return std::cout ? 0 : 1;
    }
    const deploy::RecordedRelease recorded =
        deploy::RecordRelease(op.serverFile, op.folder, key, history.folder, history.keep);
    std::cout << "Recorded version " << recorded.version << " in " << history.folder << "; "
              << recorded.patches << " patch(es) from ";
    if (recorded.earlier.empty())
        std::cout << "no earlier version";
    // Earlier versions print comma separated; with none the line says "no earlier version".
    for (std::size_t i = 0; i < recorded.earlier.size(); ++i)
        std::cout << (i ? ", " : "") << recorded.earlier[i];
    std::cout << ", " << recorded.compressed << " compressed file(s) in " << op.folder << ": "
              << sign::PatchListPath(op.serverFile) << "\n";
    return std::cout ? 0 : 1;
}

int Verify(const std::vector<std::string>& args)
{
    const Operands op = ParseOperands(args, "--pub", "vlstream verify --pub VL.PUB SERVERFILE FOLDER");
    const sign::PublicKey key = sign::LoadPublicKey(op.key);
    // The server file and the listed files in FOLDER are checked first; the checks below use what
    // this returns.
    const sign::VerifiedRelease release = sign::VerifyServerFile(op.serverFile, op.folder, key);
    // The timestamp is signed by the key that signed the release.
    std::optional<sign::PublicKey> releaseKey;
    // A certified release was signed by the certificate's release key, and so were its timestamp
    // and patch list; an uncertified one was signed by the key of VL.PUB itself.
    if (release.certificate)
        releaseKey = sign::ReleaseKeyOf(*release.certificate);
    const sign::Timestamp timestamp = sign::VerifyTimestampFile(op.serverFile, releaseKey ? *releaseKey : key);
    sign::CheckTimestampFresh(timestamp, Now(), std::nullopt, true);
    // The patch list too, when the release has one, and every file it names.
    const std::optional<sign::PatchList> patches = deploy::ReadPatchList(op.serverFile, releaseKey ? *releaseKey : key);
    // Only when ReadPatchList finds a list: each patch and compressed file it names is then
    // checked in FOLDER.
    if (patches)
        deploy::CheckPatchFiles(*patches, op.folder);
    std::cout << "Verified " << op.serverFile << " and " << release.manifest.files.size() << " file(s), signed ";
    if (release.certificate)
        std::cout << "by the release key of certificate " << release.certificate->serial << " (in force until "
                  << release.certificate->expires << ")";
    else
        std::cout << "by the key of " << op.key << " itself";
    std::cout << "; timestamp valid until " << UtcText(timestamp.expires);
    if (patches)
        std::cout << "; " << patches->patches.size() << " patch(es) and " << patches->compressed.size()
                  << " compressed file(s) of " << sign::PatchListPath(op.serverFile);
    std::cout << "\n" << RolloutLine(release.manifest.rollout) << "\n";
    return std::cout ? 0 : 1;
}

int Timestamp(const std::vector<std::string>& args)
{
    const char* usage = "usage: vlstream timestamp --key KEY [--expires 7d] SERVERFILE";
    std::chrono::seconds lifetime = sign::kDefaultTimestampLifetime;
    std::string keyPath, serverFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Options come in any order; a repeated --key or --expires takes the last value.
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
    // The timestamp starts now and runs for `lifetime`; its expiry, as written, is printed below.
    const sign::Timestamp ts = sign::WriteTimestamp(serverFile, LoadKey(keyPath), Now(), lifetime);
    std::cout << "Timestamp " << sign::TimestampPath(serverFile) << " valid until " << UtcText(ts.expires) << "\n";
    return std::cout ? 0 : 1;
}

}  // namespace vellum::tools
