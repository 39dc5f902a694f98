/*
 * Builds a small certificate authority by running the openssl command-line tool. The constructor
 * makes a self-signed P-256 CA certificate and key in the folder, so it must succeed before Issue
 * can sign anything. Issue makes a key and signing request for a name and signs the request with
 * that CA. A step that exits non-zero throws with openssl's output, so a test fails at that step
 * and not later at a handshake.
 */
#include "tests/support/TestCertificateAuthority.h"

#include "testbed/ChildProcess.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

void RunOpenSsl(const std::vector<std::string>& args) {
    const TChildResult r = RunChild("/usr/bin/openssl", args);
    if (r.iExitCode != 0)
        throw std::runtime_error("openssl failed: " + r.sOutput);
}

} // namespace

TTestCertificateAuthority::TTestCertificateAuthority(const std::string& sFolder)
    : m_folder(sFolder), m_cert(sFolder + "/ca.pem"), m_key(sFolder + "/ca.key") {
    std::filesystem::create_directories(m_folder);
    // -nodes leaves the key unencrypted, so a server can load it without a passphrase.
    RunOpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", m_key, "-out", m_cert, "-days", "2", "-subj", "/CN=Tolvane Test CA", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

TTestCertificateAuthority::TIssued
TTestCertificateAuthority::Issue(const std::string& sName, const std::string& sSubjectAltName) const {
    // Files are named after sName, so issuing the same name twice overwrites the earlier
    // certificate and key.
    const TIssued issued{m_folder + "/" + sName + ".pem", m_folder + "/" + sName + ".key"};
    const std::string request = m_folder + "/" + sName + ".csr";
    RunOpenSsl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", issued.sKeyFile, "-out", request, "-subj", "/CN=" + sName, "-addext",
                "subjectAltName=" + sSubjectAltName});
    // -copy_extensions copy carries the request's subjectAltName into the signed certificate;
    // -CAcreateserial makes the serial file beside the CA on first use.
    RunOpenSsl({"x509", "-req", "-in", request, "-CA", m_cert, "-CAkey", m_key, "-CAcreateserial", "-out",
                issued.sCertFile, "-days", "2", "-copy_extensions", "copy"});
    return issued;
}
