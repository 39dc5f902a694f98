#pragma once

#include <cstddef>
#include <string>

// One GET over HTTPS that takes nothing on trust: only https addresses, redirects followed only to https
// addresses and only a few times, time limits for the connection and the whole exchange, a limit on the
// body, TLS 1.2 or later with the server's certificate checked against the system's trusted certificates
// and its host name. Only an answer with the status 200 is read.

struct THttpsGetRequest {
    std::string sUrl;
    std::string sUserAgent;
    long iConnectTimeoutMs = 15'000;
    long iTotalTimeoutMs = 60'000;
    size_t iMaxBodyBytes = 1024 * 1024;
    int iMaxRedirects = 5;
    // A file of certificate authorities trusted in place of the system's. The programs never set it; tests
    // put their own authority here.
    std::string sTrustedCAFile = {};
};

enum THttpsGetOutcome {
    hgOK,
    hgNotHttps, // the address, or an address redirected to, is not https: nothing was fetched from it
    hgCertificateRejected, // the server's certificate did not verify
    hgStatus,              // an answer other than 200: its body was not read
    hgTooLarge,            // the body grew past the limit
    hgTooManyRedirects,
    hgFailed // no connection, no answer, a time limit, or anything else the client reports
};

struct THttpsGetResult {
    THttpsGetOutcome eOutcome = hgFailed;
    long iStatus = 0;
    // Only with hgOK.
    std::string sBody;
    // For the user: what went wrong, empty with hgOK.
    std::string sMessage;
};

// Never raises.
THttpsGetResult HttpsGet(const THttpsGetRequest& request);
