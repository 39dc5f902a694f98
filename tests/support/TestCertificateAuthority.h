#pragma once

#include <string>

// A test certificate authority made with the openssl tool in a folder: its certificate, and server
// certificates that it signs for the names given.
class TTestCertificateAuthority {
public:
    explicit TTestCertificateAuthority(const std::string& sFolder);
    const std::string& CertFile() const { return m_cert; }
    struct TIssued {
        std::string sCertFile;
        std::string sKeyFile;
    };
    // sSubjectAltName as openssl writes it, e.g. "IP:127.0.0.1" or "DNS:other.test".
    TIssued Issue(const std::string& sName, const std::string& sSubjectAltName) const;

private:
    std::string m_folder;
    std::string m_cert;
    std::string m_key;
};
