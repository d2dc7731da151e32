#pragma once
// Certificates for the HTTPS test servers, made at test time: a CA and server certificates that
// it signs, plus one self-signed certificate that nothing trusts.
#include <filesystem>

namespace vellum::test {

struct CertificateFiles {
    std::filesystem::path certificate;  // PEM
    std::filesystem::path key;          // PEM, unencrypted
};

struct TestCertificates {
    std::filesystem::path caFile;  // the CA certificate (PEM) that signs the first three
    CertificateFiles valid;        // for IP 127.0.0.1, valid now
    CertificateFiles wrongName;    // for the name wrong-name.invalid only, valid now
    CertificateFiles expired;      // for IP 127.0.0.1, expired yesterday
    CertificateFiles untrusted;    // for IP 127.0.0.1, valid now, self-signed
};

// Writes the files into `folder` (which must exist); throws on failure.
TestCertificates MakeTestCertificates(const std::filesystem::path& folder);

}  // namespace vellum::test
