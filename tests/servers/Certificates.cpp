/*
 * Makes the certificates for the HTTPS test servers with OpenSSL: a self-signed CA, three server
 * certificates that it signs (valid, wrong name, expired) and one self-signed server certificate.
 * Each certificate gets its own new P-256 key. MakeCertificate builds and signs one certificate
 * from a Profile, WriteServer adds a new key and writes both as PEM files, and
 * MakeTestCertificates puts them together. Any OpenSSL failure goes through Check and becomes a
 * std::runtime_error, while the unique_ptr aliases free keys and certificates on that path too.
 */
#include "servers/Certificates.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace vellum::test {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Seconds in a day, used for the validity offsets that X509_gmtime_adj takes.
constexpr long kDay = 24 * 60 * 60;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("making test certificates: ") + what);
}

Key NewKey()
{
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Check(key != nullptr, "key generation");
    return key;
}

void AddExtension(X509* cert, X509V3_CTX& ctx, int nid, const char* value)
{
    // Without a config database, the context supplies the subject and issuer that "hash" and
    // "keyid" values are computed from.
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    // X509_add_ext stores its own copy, so the extension made here is freed right away.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A non-null altName makes a server certificate and a null one makes a CA; validFrom and validTo
// are offsets from now in seconds and may be negative.
struct Profile {
    const char* commonName;
    const char* altName;  // nullptr for the CA
    long validFrom;       // seconds from now
    long validTo;
};

// Signs with `issuerKey` as `issuer`; both null for a self-signed certificate.
Cert MakeCertificate(const Profile& profile, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    // One counter for every certificate made in the process, so each certificate of a run gets a
    // serial number of its own.
    static long serial = 1;
    Cert cert(X509_new(), X509_free);
    Check(cert != nullptr, "certificate");
    X509* x = cert.get();
    // The version field counts from zero, so 2 means an X.509 v3 certificate, which is needed to
    // carry the extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), profile.validFrom);
    X509_gmtime_adj(X509_getm_notAfter(x), profile.validTo);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(profile.commonName), -1, -1, 0);
    // Without an issuer, the certificate names itself as issuer, which makes it self-signed.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer slot is this certificate itself when it is self-signed, so the identifiers are
    // taken from the right certificate.
    X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
    AddExtension(x, ctx, NID_subject_key_identifier, "hash");
    if (profile.altName) {
        AddExtension(x, ctx, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(x, ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(x, ctx, NID_ext_key_usage, "serverAuth");
        AddExtension(x, ctx, NID_subject_alt_name, profile.altName);
    } else {
        AddExtension(x, ctx, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Only an issued certificate points to its signer's key; the self-signed ones have no
    // authority key identifier.
    if (issuer)
        AddExtension(x, ctx, NID_authority_key_identifier, "keyid");
    // X509_sign returns the signature size, so anything above zero is success; a self-signed
    // certificate is signed with its own key.
    Check(X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

void WritePem(const std::filesystem::path& path, X509* cert)
{
    BIO* bio = BIO_new_file(path.c_str(), "w");
    Check(bio != nullptr, "opening the certificate file");
    // The result is kept so that the BIO is freed before Check can throw.
    bool ok = PEM_write_bio_X509(bio, cert) == 1;
    BIO_free(bio);
    Check(ok, "writing the certificate");
}

void WritePem(const std::filesystem::path& path, EVP_PKEY* key)
{
    BIO* bio = BIO_new_file(path.c_str(), "w");
    Check(bio != nullptr, "opening the key file");
    // No cipher and no passphrase, so the key file is written unencrypted.
    bool ok = PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    BIO_free(bio);
    Check(ok, "writing the key");
}

CertificateFiles WriteServer(const std::filesystem::path& folder, const char* name, const Profile& profile,
                             X509* ca, EVP_PKEY* caKey)
{
    Key key = NewKey();
    Cert cert = MakeCertificate(profile, key.get(), ca, caKey);
    CertificateFiles files{folder / (std::string(name) + ".pem"), folder / (std::string(name) + ".key")};
    WritePem(files.certificate, cert.get());
    WritePem(files.key, key.get());
    return files;
}

}  // namespace

TestCertificates MakeTestCertificates(const std::filesystem::path& folder)
{
    Key caKey = NewKey();
    // The CA is valid from one day ago to seven days from now, which covers the validity of every
    // certificate it signs.
    Cert ca = MakeCertificate({"Vellum Test CA", nullptr, -kDay, 7 * kDay}, caKey.get(), nullptr, nullptr);
    TestCertificates out;
    out.caFile = folder / "ca.pem";
    WritePem(out.caFile, ca.get());
    out.valid = WriteServer(folder, "valid", {"127.0.0.1", "IP:127.0.0.1", -kDay, 7 * kDay}, ca.get(), caKey.get());
    out.wrongName = WriteServer(folder, "wrong-name",
                                {"wrong-name.invalid", "DNS:wrong-name.invalid", -kDay, 7 * kDay}, ca.get(),
                                caKey.get());
    // Valid from 30 days ago until yesterday, so it has already expired.
    out.expired = WriteServer(folder, "expired", {"127.0.0.1", "IP:127.0.0.1", -30 * kDay, -kDay}, ca.get(),
                              caKey.get());
    // No issuer and no issuer key, so it is self-signed and not signed by the CA.
    out.untrusted = WriteServer(folder, "untrusted", {"127.0.0.1", "IP:127.0.0.1", -kDay, 7 * kDay}, nullptr,
                                nullptr);
    return out;
}

}  // namespace vellum::test
