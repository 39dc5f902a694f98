#pragma once

#include "tests/support/ScriptServerProcess.h"

#include <memory>
#include <string>
#include <vector>

// A real SMTP server on 127.0.0.1 (tests/support/smtp_server.py under the system's Python with aiosmtpd),
// started on a free port for one test and stopped with it.
struct TSmtpTestServerOptions {
    std::string sMode = "plain"; // "plain", "starttls" or "implicit"
    std::string sCertFile;       // for the TLS modes
    std::string sKeyFile;
    std::string sLogin; // the one login it accepts
    std::string sPassword;
    bool bNoAuth = false; // names no AUTH in its EHLO answer
};

// One message as the server received it: the raw text and what Python's mail parser made of it.
struct TReceivedMail {
    std::string sRaw;
    std::string sSubject;
    std::string sFrom;
    std::string sTo;
    std::vector<std::string> headerNames;
    std::string sBody;
};

class TSmtpTestServer {
public:
    TSmtpTestServer(const std::string& sFolder, const TSmtpTestServerOptions& options);
    TSmtpTestServer(const TSmtpTestServer&) = delete;
    TSmtpTestServer& operator=(const TSmtpTestServer&) = delete;

    int Port() const { return m_process->Port(); }
    // "connect", "starttls", "auth <login> accepted|refused", "message from <a> to <b,c>", in order.
    std::vector<std::string> Events() const;
    std::vector<TReceivedMail> Messages() const;

private:
    std::string m_folder;
    std::unique_ptr<TScriptServerProcess> m_process;
};

// A TCP port on 127.0.0.1 that accepts connections but never says a word.
class TSilentListener {
public:
    TSilentListener();
    ~TSilentListener();
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
