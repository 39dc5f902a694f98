#pragma once

#include "mail/MailMessage.h"
#include "types/SharedTypes.h"

#include <string>

// Sends one mail over SMTP: plain, "TLS" (the connection switched with STARTTLS, which the server must
// offer) or "SSL" (TLS from the first byte). TLS is 1.2 or later and the server's certificate is checked
// against the system's trusted certificates and the server's host name.

struct TSmtpAccount {
    std::string sServer;
    int iPort = 25;
    TSmtpEncryption eEncryption = smtpNoEncryption;
    std::string sLoginID;
    std::string sPassword;
    long iConnectTimeoutMs = 30'000;
    long iTotalTimeoutMs = 120'000;
    // A file of certificate authorities trusted in place of the system's. The programs never set it: their
    // mail trusts the system's certificates alone. Tests put their own authority here.
    std::string sTrustedCAFile = {};
};

enum TSmtpOutcome {
    soSent,
    soNotConnected, // the server did not offer or accept STARTTLS: nothing was sent, no login given
    soLoginRefused, // the server refused the login, or offers none while one is set: nothing was sent
    soFailed        // anything else, before or during the exchange
};

struct TSmtpResult {
    TSmtpOutcome eOutcome = soFailed;
    // For the user and the log: the fixed texts below for soNotConnected and soLoginRefused, otherwise the
    // error's own description. Never holds the password.
    std::string sMessage;
    // What the mail client reported, when it adds to sMessage.
    std::string sDetail;
};

inline const std::string cMailNotConnected = "Unable to connect to the email server.";
inline const std::string cMailLoginRefused =
    "Error while trying to connect to email server, unable to authenticate.";

// A login is given when the login name or the password is not blank.
bool SmtpLoginWanted(const std::string& sLoginID, const std::string& sPassword);

// Checks the account and the addresses first and refuses, before any connection, a login that would travel
// unencrypted to a server that is not this computer. Never raises.
TSmtpResult SendMail(const TSmtpAccount& account, const TMailMessage& message);
