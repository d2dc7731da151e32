#include "tools/SignCommands.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <openssl/crypto.h>

#include "model/Errors.h"
#include "sign/Keys.h"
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

}  // namespace

const char* const kSignUsage = R"(Signed updates:
  vlstream keygen KEY                              create a key pair: KEY and KEY.pub
  vlstream sign --key KEY SERVERFILE FOLDER        write SERVERFILE.sig
  vlstream verify --pub VL.PUB SERVERFILE FOLDER   check SERVERFILE.sig, SERVERFILE and FOLDER

keygen writes the private key KEY (PEM, readable by you alone; an existing KEY is never
replaced) and the public key KEY.pub (one line of base64). Ship KEY.pub beside the product as
vl.pub. Back KEY up somewhere safe and keep it off the server and out of the output folder: if it
is lost, users can no longer verify new updates; if it leaks, anyone can sign updates for them.

sign reads the server information file SERVERFILE and the files it lists from FOLDER (a FileName
"sub\app.exe" is FOLDER/sub/app.exe) and writes SERVERFILE.sig beside it: the SHA-256 and size of
SERVERFILE and of every listed file, the security stamp and the version, signed with KEY. With
--key - the private key is read from standard input (for release scripts and CI).

verify exits 0 when SERVERFILE.sig was signed by the key in VL.PUB and SERVERFILE and every file
it lists in FOLDER are the signed ones; otherwise it exits 1 and names the first mismatch.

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
    const Operands op = ParseOperands(args, "--key", "vlstream sign --key KEY SERVERFILE FOLDER");
    const sign::PrivateKey key = op.key == "-" ? PrivateKeyFromStdin() : sign::LoadPrivateKey(op.key);
    const sign::Manifest manifest = sign::SignServerFile(op.serverFile, op.folder, key);
    std::cout << "Signed " << op.serverFile << " and " << manifest.files.size() << " file(s): "
              << sign::SignaturePath(op.serverFile) << "\n";
    return std::cout ? 0 : 1;
}

int Verify(const std::vector<std::string>& args)
{
    const Operands op = ParseOperands(args, "--pub", "vlstream verify --pub VL.PUB SERVERFILE FOLDER");
    const sign::PublicKey key = sign::LoadPublicKey(op.key);
    const sign::Manifest manifest = sign::VerifyServerFile(op.serverFile, op.folder, key);
    std::cout << "Verified " << op.serverFile << " and " << manifest.files.size() << " file(s)\n";
    return std::cout ? 0 : 1;
}

}  // namespace vellum::tools
