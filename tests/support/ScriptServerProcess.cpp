/*
 * Spawns a server script with two pipes: the child reads its standard input from one whose write
 * end this object keeps, and its standard output feeds the "PORT <n>" line the constructor waits
 * for. Stop closes the write end, sends SIGTERM and reaps the child; the destructor calls it.
 */
#include "tests/support/ScriptServerProcess.h"

#include "util/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The Debian Python, which has the modules the servers need; another python3 on the path may lack them.
const char* const cSystemPython = "/usr/bin/python3";

std::string ReadLineFrom(int fd) {
    std::string line;
    char c = 0;
    while (true) {
        // One byte per read, so nothing past the newline leaves the pipe; end of file or an error
        // returns what was read.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            return line;
        line += c;
    }
}

} // namespace

TScriptServerProcess::TScriptServerProcess(const std::string& sScript,
                                           const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {cSystemPython, std::string(TOLVANE_TEST_SUPPORT_DIR) + "/" + sScript};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    int in[2], out[2];
    // O_CLOEXEC keeps the pipe ends out of any spawned program except as the copies dup2 installs
    // as 0 and 1, so no other child holds the write end open after Stop closes it.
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
        throw std::runtime_error("the test server " + sScript + " did not start");
    }
    // "PORT 8443" gives 8443.
    m_port = std::stoi(ready.substr(5));
}

TScriptServerProcess::~TScriptServerProcess() {
    Stop();
}

void TScriptServerProcess::Stop() {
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

std::vector<std::string> NonEmptyLines(const std::string& sText) {
    std::vector<std::string> lines = SplitLines(sText);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}
