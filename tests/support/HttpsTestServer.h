#pragma once

#include "tests/support/ScriptServerProcess.h"

#include <memory>
#include <string>
#include <vector>

// A real HTTPS server on 127.0.0.1 (tests/support/https_server.py under the system's Python) with a
// certificate of the test's authority, started on a free port for one test and stopped with it. It answers
// the paths of its routes; any other path gets 404.
struct THttpsRoute {
    std::string sPath;
    int iStatus = 200;
    std::string sBody;
    // The Location header, for redirects; "{port}" stands for the server's own port.
    std::string sLocation = {};
    // Bytes added to the body, for answers too large to hold in a test.
    size_t iFillerBytes = 0;
};

class THttpsTestServer {
public:
    THttpsTestServer(const std::string& sFolder, const std::string& sCertFile, const std::string& sKeyFile,
                     const std::vector<THttpsRoute>& routes);

    int Port() const { return m_process->Port(); }
    // "https://127.0.0.1:<port>" + sPath.
    std::string Url(const std::string& sPath) const;
    // "GET <path> <user agent>", one per request, in order.
    std::vector<std::string> Requests() const;

private:
    std::string m_folder;
    std::unique_ptr<TScriptServerProcess> m_process;
};
