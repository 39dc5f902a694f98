#include "shell/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Pipe ends are closed on exec, so a program started later never holds one open.
bool MakePipe(int fds[2]) {
    return ::pipe2(fds, O_CLOEXEC) == 0;
}

std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : extra)
            replaced = replaced || k == key;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& [k, v] : extra)
        env.push_back(k + "=" + v);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& items) {
    std::vector<char*> p;
    p.reserve(items.size() + 1);
    for (std::string& s : items)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Owns the spawn attribute and file action objects for the duration of one start.
struct TSpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    TSpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~TSpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

void SetupSignals(posix_spawnattr_t& attr, bool bNewSession) {
    // The program starts with no signal blocked and SIGPIPE at its default, whatever the caller set.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (bNewSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
}

// Holds SIGPIPE back in this thread while the caller writes to a program's input; a SIGPIPE raised by a
// program that stopped reading is taken off again, so it can never end the caller.
class TSigPipeGuard {
public:
    TSigPipeGuard() {
        sigset_t pipeSet, pending;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigpending(&pending);
        m_bWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet, &m_old);
    }
    ~TSigPipeGuard() {
        sigset_t pipeSet, pending;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigpending(&pending);
        if (!m_bWasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec zero{0, 0};
            while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    TSigPipeGuard(const TSigPipeGuard&) = delete;
    TSigPipeGuard& operator=(const TSigPipeGuard&) = delete;

private:
    sigset_t m_old;
    bool m_bWasPending = false;
};

// Reads what is there into out; false at the end of the stream or on an error.
bool ReadInto(int fd, std::string& out) {
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

} // namespace

TChildProcess::TChildProcess(const TSpawnRequest& request) {
    TSpawnSetup setup;
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    bool ok = true;
    if (request.input == TStdStream::ssPipe)
        ok = ok && MakePipe(inPipe);
    if (request.output == TStdStream::ssPipe)
        ok = ok && MakePipe(outPipe);
    if (request.error == TStdStream::ssPipe)
        ok = ok && MakePipe(errPipe);

    auto& actions = setup.actions;
    if (request.input == TStdStream::ssPipe)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    else if (request.input == TStdStream::ssNull)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (request.output == TStdStream::ssPipe)
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    else if (request.output == TStdStream::ssNull)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (request.error == TStdStream::ssPipe)
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    else if (request.error == TStdStream::ssNull)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else if (request.error == TStdStream::ssToOutput)
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors the caller opened without close-on-exec (log files, the database) stay with the caller.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    if (!request.sDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.sDirectory.c_str());
    SetupSignals(setup.attr, request.bNewSession);

    std::vector<std::string> argv = {request.sProgram};
    argv.insert(argv.end(), request.args.begin(), request.args.end());
    std::vector<std::string> envp = BuildEnvironment(request.extraEnvironment);
    auto argPointers = Pointers(argv);
    auto envPointers = Pointers(envp);

    pid_t pid = -1;
    if (ok && ::posix_spawn(&pid, request.sProgram.c_str(), &actions, &setup.attr, argPointers.data(),
                            envPointers.data()) != 0)
        pid = -1;
    // The program's ends belong to the program alone.
    CloseFd(inPipe[0]);
    CloseFd(outPipe[1]);
    CloseFd(errPipe[1]);
    m_in = inPipe[1];
    m_out = outPipe[0];
    m_err = errPipe[0];
    if (pid <= 0) {
        CloseAll();
        m_bDone = true;
        return;
    }
    m_pid = pid;
}

TChildProcess::~TChildProcess() {
    CloseAll();
    if (m_pid > 0 && !m_bDone) {
        ::kill(m_pid, SIGKILL);
        Wait();
    }
}

void TChildProcess::CloseAll() {
    CloseFd(m_in);
    CloseFd(m_out);
    CloseFd(m_err);
}

std::string TChildProcess::ReadOutputToEnd() {
    std::string out;
    while (m_out >= 0 && ReadInto(m_out, out)) {
    }
    CloseFd(m_out);
    return out;
}

bool TChildProcess::ReadOutputSome(std::string& block) {
    if (m_out < 0)
        return false;
    if (ReadInto(m_out, block))
        return true;
    CloseFd(m_out);
    return false;
}

void TChildProcess::Communicate(const std::string& input, std::string& output, std::string& error) {
    TSigPipeGuard guard;
    size_t written = 0;
    if (m_in >= 0 && input.empty())
        CloseFd(m_in);
    if (m_in >= 0)
        ::fcntl(m_in, F_SETFL, ::fcntl(m_in, F_GETFL) | O_NONBLOCK);
    while (m_in >= 0 || m_out >= 0 || m_err >= 0) {
        pollfd fds[3];
        nfds_t count = 0;
        for (int fd : {m_in, m_out, m_err})
            if (fd >= 0)
                fds[count++] = pollfd{fd, static_cast<short>(fd == m_in ? POLLOUT : POLLIN), 0};
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            const int fd = fds[i].fd;
            if (fd == m_in) {
                const ssize_t n = ::write(m_in, input.data() + written, input.size() - written);
                if (n > 0)
                    written += static_cast<size_t>(n);
                // A program that closed its input (EPIPE) simply gets no more of it.
                if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size())
                    CloseFd(m_in);
            } else if (fd == m_out && !ReadInto(m_out, output)) {
                CloseFd(m_out);
            } else if (fd == m_err && !ReadInto(m_err, error)) {
                CloseFd(m_err);
            }
        }
    }
    CloseAll();
}

int TChildProcess::Wait() {
    if (m_pid <= 0 || m_bDone)
        return m_status;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    m_bDone = true;
    if (r != m_pid)
        m_status = cCannotStartStatus;
    else if (WIFEXITED(status))
        m_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) {
        m_bSignaled = true;
        m_status = 128 + WTERMSIG(status);
    }
    return m_status;
}

void TChildProcess::Detach() {
    CloseAll();
    m_bDone = true;
}
