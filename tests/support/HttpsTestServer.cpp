/*
 * Starts the Python HTTPS server for one test: the constructor writes each route's body to its own
 * file and a tab-separated routes table, then starts the script with that table, the output
 * folder, the certificate and the key. Url builds addresses from the port the script reported, and
 * Requests reads the log the script writes into the folder.
 */
#include "tests/support/HttpsTestServer.h"

#include "tests/support/TestSupport.h"

#include <filesystem>

THttpsTestServer::THttpsTestServer(const std::string& sFolder, const std::string& sCertFile,
                                   const std::string& sKeyFile, const std::vector<THttpsRoute>& routes)
    : m_folder(sFolder) {
    std::filesystem::create_directories(m_folder);
    std::string table;
    for (size_t i = 0; i < routes.size(); ++i) {
        const THttpsRoute& route = routes[i];
        // Bodies live in numbered files, so a body may hold tabs or newlines without breaking the
        // one-line-per-route table.
        const std::string body = m_folder + "/body-" + std::to_string(i);
        WriteFileText(body, route.sBody);
        table += route.sPath + "\t" + std::to_string(route.iStatus) + "\t" +
                 (route.sLocation.empty() ? "-" : route.sLocation) + "\t" + body + "\t" +
                 std::to_string(route.iFillerBytes) + "\n";
    }
    WriteFileText(m_folder + "/routes.txt", table);
    m_process = std::make_unique<TScriptServerProcess>(
        "https_server.py", std::vector<std::string>{"--routes", m_folder + "/routes.txt", "--out", m_folder,
                                                    "--cert", sCertFile, "--key", sKeyFile});
}

std::string THttpsTestServer::Url(const std::string& sPath) const {
    return "https://127.0.0.1:" + std::to_string(Port()) + sPath;
}

std::vector<std::string> THttpsTestServer::Requests() const {
    return NonEmptyLines(ReadFileText(m_folder + "/requests.log"));
}
