/*
 * Starts the SMTP test script as a child process, with the options turned into its command line,
 * and then reads back what the script recorded in the folder. The script records an event log, and
 * for each message a set of files that share one numbered stem. TSilentListener instead binds a
 * loopback socket on a port the kernel picks and keeps it listening without ever calling accept,
 * so a client connects but never gets a greeting.
 */
#include "tests/support/SmtpTestServer.h"

#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

TSmtpTestServer::TSmtpTestServer(const std::string& sFolder, const TSmtpTestServerOptions& options)
    : m_folder(sFolder) {
    fs::create_directories(m_folder);
    // --mode and --out are always passed; every other flag goes in only when its option is set, so
    // the script's defaults hold otherwise.
    std::vector<std::string> args = {"--mode", options.sMode, "--out", m_folder};
    if (!options.sCertFile.empty())
        args.insert(args.end(), {"--cert", options.sCertFile, "--key", options.sKeyFile});
    if (!options.sLogin.empty())
        args.insert(args.end(), {"--login", options.sLogin, "--password", options.sPassword});
    if (options.bNoAuth)
        args.push_back("--no-auth");
    m_process = std::make_unique<TScriptServerProcess>("smtp_server.py", args);
}

std::vector<std::string> TSmtpTestServer::Events() const {
    return NonEmptyLines(ReadFileText(m_folder + "/events.log"));
}

std::vector<TReceivedMail> TSmtpTestServer::Messages() const {
    std::vector<TReceivedMail> mails;
    // Messages are numbered from 1 with three digits (message-001, message-002, ...), and the loop
    // stops at the first missing .eml, so a gap hides every later message.
    for (int i = 1;; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "/message-%03d", i);
        const std::string base = m_folder + stem;
        if (!fs::exists(base + ".eml"))
            return mails;
        mails.push_back({ReadFileText(base + ".eml"), ReadFileText(base + ".subject"),
                         ReadFileText(base + ".from"), ReadFileText(base + ".to"),
                         NonEmptyLines(ReadFileText(base + ".headers")), ReadFileText(base + ".body")});
    }
}

TSilentListener::TSilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 from value-initialisation, so bind picks a free one; getsockname then
    // writes the chosen port back into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_fd, 4) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    // sin_port is in network byte order, and ntohs turns it into the number that Port() returns.
    m_port = ntohs(addr.sin_port);
}

TSilentListener::~TSilentListener() {
    if (m_fd >= 0)
        ::close(m_fd);
}
