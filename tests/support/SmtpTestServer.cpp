#include "tests/support/SmtpTestServer.h"

#include "tests/support/TestSupport.h"

#include "util/StringUtil.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The Debian Python, which has aiosmtpd; another python3 on the path may lack it.
const char* const cSystemPython = "/usr/bin/python3";

std::string ReadLineFrom(int fd) {
    std::string line;
    char c = 0;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            return line;
        line += c;
    }
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

} // namespace

TSmtpTestServer::TSmtpTestServer(const std::string& sFolder, const TSmtpTestServerOptions& options)
    : m_folder(sFolder) {
    fs::create_directories(m_folder);
    std::vector<std::string> argv = {cSystemPython, TOLVANE_TEST_SUPPORT_DIR "/smtp_server.py",
                                     "--mode",      options.sMode,
                                     "--out",       m_folder};
    if (!options.sCertFile.empty())
        argv.insert(argv.end(), {"--cert", options.sCertFile, "--key", options.sKeyFile});
    if (!options.sLogin.empty())
        argv.insert(argv.end(), {"--login", options.sLogin, "--password", options.sPassword});

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const int rc = ::posix_spawn(&m_pid, cSystemPython, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    const std::string ready = rc == 0 ? ReadLineFrom(out[0]) : std::string();
    ::close(out[0]);
    if (rc != 0 || !StartsWith(ready, "PORT ")) {
        if (rc != 0)
            m_pid = -1;
        Stop();
        throw std::runtime_error("the test SMTP server did not start");
    }
    m_port = std::stoi(ready.substr(5));
}

TSmtpTestServer::~TSmtpTestServer() {
    Stop();
}

void TSmtpTestServer::Stop() {
    if (m_stdin >= 0)
        ::close(m_stdin);
    m_stdin = -1;
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
}

std::vector<std::string> TSmtpTestServer::Events() const {
    return NonEmptyLines(ReadFileText(m_folder + "/events.log"));
}

std::vector<TReceivedMail> TSmtpTestServer::Messages() const {
    std::vector<TReceivedMail> mails;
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
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_fd, 4) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
}

TSilentListener::~TSilentListener() {
    if (m_fd >= 0)
        ::close(m_fd);
}
