// Key pairs: generation, their two file forms, and files that are not keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include "model/Errors.h"
#include "sign/Base64.h"
#include "sign/Keys.h"
#include "support/TempFolder.h"

namespace vellum::sign {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// `error` holds `part`; any other outcome fails.
template <class F>
void ExpectRefused(F&& f, const std::string& part)
{
    try {
        f();
        ADD_FAILURE() << "not refused; expected: " << part;
    } catch (const VlError& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

std::string PemOf(EVP_PKEY* key, const EVP_CIPHER* cipher = nullptr, const char* password = nullptr)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    EXPECT_EQ(PEM_write_bio_PKCS8PrivateKey(bio.get(), key, cipher, nullptr, 0, nullptr,
                                            const_cast<char*>(password)),
              1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

TEST(Keys, BothFileFormsReadBackAsTheSameKey)
{
    TempFolder folder;
    const PrivateKey key = GenerateKey();
    WritePrivateKey(folder.file("k"), key);
    WritePublicKey(folder.file("k.pub"), PublicKeyOf(key));

    const std::string line = ReadFile(folder.file("k.pub"));
    ASSERT_EQ(line.size(), 45u);  // 44 characters of base64 for 32 bytes, and "\n"
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(Base64Decode(line.substr(0, 44))->size(), 32u);
    EXPECT_TRUE(ReadFile(folder.file("k")).starts_with("-----BEGIN PRIVATE KEY-----\n"));

    EXPECT_EQ(PublicKeyLine(PublicKeyOf(LoadPrivateKey(folder.file("k")))), line);
    EXPECT_EQ(PublicKeyLine(LoadPublicKey(folder.file("k.pub"))), line);
    EXPECT_EQ(PublicKeyLine(PublicKeyFromLine(line.substr(0, 44) + "\r\n", "x")), line);
    EXPECT_NE(PublicKeyLine(PublicKeyOf(GenerateKey())), line);
}

TEST(Keys, ThePrivateKeyFileIsTheOwnersAloneAndNeverReplaced)
{
    TempFolder folder;
    const std::string path = folder.file("k");
    const mode_t umask = ::umask(0);  // the mode must not depend on the umask
    WritePrivateKey(path, GenerateKey());
    ::umask(umask);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string first = ReadFile(path);

    ExpectRefused([&] { WritePrivateKey(path, GenerateKey()); }, "already exists");
    EXPECT_EQ(ReadFile(path), first);

    // A link, even one that leads nowhere, is not written through.
    fs::create_symlink(folder.file("elsewhere"), folder.file("link"));
    ExpectRefused([&] { WritePrivateKey(folder.file("link"), GenerateKey()); }, "already exists");
    EXPECT_FALSE(fs::exists(folder.file("elsewhere")));

    ExpectRefused([&] { WritePrivateKey(folder.file("no/such/folder/k"), GenerateKey()); }, "no/such/folder");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 2) << "a temporary file was left behind";
}

TEST(Keys, TextsThatAreNoPrivateKeyAreRefusedWithTheirSource)
{
    const PrivateKey ed = GenerateKey();
    EVP_PKEY* ec = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    ASSERT_NE(ec, nullptr);
    const std::string ecPem = PemOf(ec);
    EVP_PKEY_free(ec);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"text", "hello\n"},
        {"public key line", PublicKeyLine(PublicKeyOf(ed))},
        {"key of another kind", ecPem},
        {"truncated PEM", PrivateKeyPem(ed).substr(0, 60)},
        // Refused, never asked for: a prompt would hang a release script.
        {"password-protected PEM", PemOf(ed.key.get(), EVP_aes_256_cbc(), "secret")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused([&] { PrivateKeyFromPem(c.text, "my.key"); }, "my.key is not an Ed25519 private key");
    }
}

TEST(Keys, TextsThatAreNoPublicKeyAreRefusedWithTheirSource)
{
    const std::string line = PublicKeyLine(PublicKeyOf(GenerateKey()));
    const std::string b64 = line.substr(0, 44);
    const char* cases[] = {
        "",
        "\n",
        "AAAA\n",                                              // 3 bytes
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",  // 39 bytes
    };
    for (const char* text : cases)
        ExpectRefused([&] { PublicKeyFromLine(text, "vl.pub"); }, "vl.pub is not an Ed25519 public key");
    for (const std::string& text : {" " + line, b64 + "\n\n", line + line, b64.substr(0, 43) + "\n",
                                    PrivateKeyPem(GenerateKey())})
        ExpectRefused([&] { PublicKeyFromLine(text, "vl.pub"); }, "vl.pub is not an Ed25519 public key");
}

TEST(Keys, KeyFilesThatAreNoKeysAreRefusedWithTheirPath)
{
    TempFolder folder;
    const PrivateKey key = GenerateKey();
    WritePrivateKey(folder.file("k"), key);
    WritePublicKey(folder.file("k.pub"), PublicKeyOf(key));
    WriteFile(folder.file("big"), std::string(100 * 1024, 'A'));

    ExpectRefused([&] { LoadPrivateKey(folder.file("k.pub")); }, folder.file("k.pub") + " is not an Ed25519 private key");
    ExpectRefused([&] { LoadPublicKey(folder.file("k")); }, folder.file("k") + " is not an Ed25519 public key");
    ExpectRefused([&] { LoadPrivateKey(folder.file("big")); }, "more than 64 KiB");
    ExpectRefused([&] { LoadPublicKey(folder.file("missing")); }, folder.file("missing"));
    ExpectRefused([&] { LoadPublicKey(folder.path().string()); }, "not a regular file");
}

TEST(Base64, DecodesOnlyWhatItsEncoderWrites)
{
    for (const std::string& bytes : {std::string("a"), std::string("ab"), std::string("abc"), std::string("abcd"), std::string("\0\xff\x10", 3)})
        EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
    EXPECT_EQ(Base64Encode("abcd"), "YWJjZA==");
    for (const char* text : {"", "YWJjZA=", "YWJjZA", "YWJjZB==", "YWJj ZA==", "YWJjZA==\n", "YW=jZA==", "YWJj*A=="})
        EXPECT_FALSE(Base64Decode(text)) << text;
}

}  // namespace
}  // namespace vellum::sign
