#include "shell/ChildProcess.h"

#include "log/LogWriter.h"
#include "rights/FileRights.h"
#include "rights/TrustedProgram.h"
#include "util/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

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

// With trusted programs required, the program is started from the very entries the check looked at, at
// this start; otherwise by its path, as given. Nothing open, with the reason, when it is refused.
TFileDescriptor OpenCheckedProgram(const std::string& sProgram, std::string& sRefusal) {
    return TrustedProgramsRequired() ? OpenTrustedProgram(sProgram, sRefusal) : TFileDescriptor();
}

// Everything the child needs, made before the fork: the child only makes async-signal-safe calls.
struct TChildPlan {
    int program = -1; // the checked program, or -1 to start it by its path
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* directory = nullptr;
    const TUserIdentity* user = nullptr;
    bool bNewSession = false;
    TStdStream streams[3] = {};
    int ends[3] = {-1, -1, -1}; // the child's pipe end for each standard stream
    int report = -1;            // where the child writes the errno of a failed start
    int maxFd = 1024;
};

[[noreturn]] void ChildFails(const TChildPlan& plan, int err) {
    while (::write(plan.report, &err, sizeof err) < 0 && errno == EINTR) {
    }
    ::_exit(cCannotStartStatus);
}

void PlaceStream(const TChildPlan& plan, int target) {
    int fd = -1;
    switch (plan.streams[target]) {
    case TStdStream::ssInherit:
        return;
    case TStdStream::ssPipe:
        fd = plan.ends[target];
        break;
    case TStdStream::ssNull:
        fd = ::open("/dev/null", (target == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        break;
    case TStdStream::ssToOutput:
        fd = STDOUT_FILENO;
        break;
    }
    if (fd == target) {
        if (::fcntl(fd, F_SETFD, 0) != 0)
            ChildFails(plan, errno);
        return;
    }
    if (fd < 0 || ::dup2(fd, target) < 0)
        ChildFails(plan, errno);
}

void CloseRange(int from, int to) {
    if (from > to)
        return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, static_cast<unsigned>(from), static_cast<unsigned>(to), 0) == 0)
        return;
#endif
    for (int fd = from; fd <= to; ++fd)
        ::close(fd);
}

// Descriptors the caller opened without close-on-exec (log files, the database) stay with the caller;
// the program's own descriptor and the report pipe are closed by the start itself.
void CloseOtherDescriptors(const TChildPlan& plan) {
    int from = STDERR_FILENO + 1;
    for (const int kept : {std::min(plan.program, plan.report), std::max(plan.program, plan.report)}) {
        if (kept < from)
            continue;
        CloseRange(from, kept - 1);
        from = kept + 1;
    }
    CloseRange(from, plan.maxFd);
}

[[noreturn]] void RunChild(const TChildPlan& plan) {
    // The program starts with no signal blocked and SIGPIPE at its default, whatever the caller set.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &fallback, nullptr);
    // A group of its own (a session of its own when detached), so that what the program starts ends with
    // it. The caller learns of the start only after the exec, so the group exists before it is ever
    // signalled.
    if (plan.bNewSession ? ::setsid() < 0 : ::setpgid(0, 0) != 0)
        ChildFails(plan, errno);
    for (int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        PlaceStream(plan, target);
    // The user's identity first, so that the working folder is entered with the user's rights too.
    if (plan.user)
        if (const int err = BecomeUserForGood(*plan.user); err != 0)
            ChildFails(plan, err);
    if (plan.directory && ::chdir(plan.directory) != 0)
        ChildFails(plan, errno);
    CloseOtherDescriptors(plan);
    if (plan.program < 0) {
        ::execve(plan.path, plan.argv, plan.envp);
        ChildFails(plan, errno);
    }
#ifdef __APPLE__
    ChildFails(plan, ENOSYS);
#else
    ::fexecve(plan.program, plan.argv, plan.envp);
    // A script is read by its interpreter through the descriptor, which must then stay open for it.
    if (errno == ENOENT && ::fcntl(plan.program, F_SETFD, 0) == 0)
        ::fexecve(plan.program, plan.argv, plan.envp);
    ChildFails(plan, errno);
#endif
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

// What poll may wait for the deadline: -1 for none, 0 once it has passed.
int PollTimeout(TSteadyTime deadline) {
    if (deadline == cNoDeadline)
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

bool Passed(TSteadyTime deadline) {
    return deadline != cNoDeadline && std::chrono::steady_clock::now() >= deadline;
}

// Naps between two looks at a program, from 1 ms up to 50 ms: no descriptor tells of a child's end
// everywhere, short first naps keep a quick program quick and a long one costs next to nothing.
class TBackoff {
public:
    int NextMs() {
        const int nap = m_ms;
        m_ms = std::min(m_ms * 2, 50);
        return nap;
    }

private:
    int m_ms = 1;
};

long PeakKiB(const rusage& usage) {
#ifdef __APPLE__
    return usage.ru_maxrss / 1024;
#else
    return usage.ru_maxrss;
#endif
}

} // namespace

TChildProcess::TChildProcess(const TSpawnRequest& request) {
    m_bDone = true;
    std::string refusal;
    const TFileDescriptor program = OpenCheckedProgram(request.sProgram, refusal);
    if (!refusal.empty()) {
        WriteTextLogLine("Refusing to start " + request.sProgram + ": " + refusal);
        return;
    }
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, report[2] = {-1, -1};
    bool ok = MakePipe(report);
    if (request.input == TStdStream::ssPipe)
        ok = ok && MakePipe(inPipe);
    if (request.output == TStdStream::ssPipe)
        ok = ok && MakePipe(outPipe);
    if (request.error == TStdStream::ssPipe)
        ok = ok && MakePipe(errPipe);

    std::vector<std::string> argv = {request.sProgram};
    argv.insert(argv.end(), request.args.begin(), request.args.end());
    std::vector<std::string> envp = BuildEnvironment(request.extraEnvironment);
    auto argPointers = Pointers(argv);
    auto envPointers = Pointers(envp);
    TChildPlan plan;
    plan.program = program.Get();
    plan.path = request.sProgram.c_str();
    plan.argv = argPointers.data();
    plan.envp = envPointers.data();
    plan.directory = request.sDirectory.empty() ? nullptr : request.sDirectory.c_str();
    // A thread that holds the acting user's rights starts its programs as that user.
    plan.user = ThreadRightsUser();
    plan.bNewSession = request.bNewSession;
    plan.streams[STDIN_FILENO] = request.input;
    plan.streams[STDOUT_FILENO] = request.output;
    plan.streams[STDERR_FILENO] = request.error;
    plan.ends[STDIN_FILENO] = inPipe[0];
    plan.ends[STDOUT_FILENO] = outPipe[1];
    plan.ends[STDERR_FILENO] = errPipe[1];
    plan.report = report[1];
    const long maxFd = ::sysconf(_SC_OPEN_MAX);
    plan.maxFd = maxFd > 0 && maxFd < 65536 ? static_cast<int>(maxFd) : 65536;

    const pid_t pid = ok ? ::fork() : -1;
    if (pid == 0)
        RunChild(plan);
    // The program's ends belong to the program alone.
    CloseFd(inPipe[0]);
    CloseFd(outPipe[1]);
    CloseFd(errPipe[1]);
    CloseFd(report[1]);
    m_in = inPipe[1];
    m_out = outPipe[0];
    m_err = errPipe[0];
    // The report pipe closes unread when the program has started; a copy that could not start reports
    // why and ends at once.
    int startError = 0;
    ssize_t got = -1;
    if (pid > 0)
        while ((got = ::read(report[0], &startError, sizeof startError)) < 0 && errno == EINTR) {
        }
    CloseFd(report[0]);
    if (pid <= 0 || got != 0) {
        if (pid > 0)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        CloseAll();
        return;
    }
    m_pid = pid;
    m_bDone = false;
}

TChildProcess::~TChildProcess() {
    Kill();
}

void TChildProcess::CloseAll() {
    CloseFd(m_in);
    CloseFd(m_out);
    CloseFd(m_err);
}

std::string TChildProcess::ReadOutputToEnd() {
    std::string out;
    while (ReadOutputSome(out, cNoDeadline) == TOutputWait::owData) {
    }
    return out;
}

bool TChildProcess::Ended(bool bWait) {
    if (m_bEnded)
        return true;
    siginfo_t info{};
    int r;
    while ((r = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT | (bWait ? 0 : WNOHANG))) <
               0 &&
           errno == EINTR) {
    }
    if (r == 0 && info.si_pid != m_pid)
        return false;
    m_bEnded = true;
    // A program that cannot be waited for was reaped elsewhere: its id may belong to another by now, so it
    // is never signalled, waited for or reaped again.
    if (r != 0) {
        m_bDone = true;
        return true;
    }
    // Unreaped, the program still holds its group's id, so the signal reaches only its own descendants.
    ::kill(-m_pid, SIGKILL);
    return true;
}

int TChildProcess::PollOutputs(pollfd* fds, int count, TSteadyTime deadline) {
    TBackoff backoff;
    while (true) {
        // Once the program has ended, only what is already in the pipes is read: a descendant that left
        // its group may hold them open for ever.
        if (Ended(false))
            return ::poll(fds, static_cast<nfds_t>(count), 0);
        const int left = PollTimeout(deadline);
        const int nap = backoff.NextMs();
        const int ready = ::poll(fds, static_cast<nfds_t>(count), left < 0 ? nap : std::min(left, nap));
        if (ready != 0 || (left >= 0 && left <= nap))
            return ready;
    }
}

TOutputWait TChildProcess::ReadOutputSome(std::string& block, TSteadyTime deadline) {
    while (m_out >= 0) {
        // A program that never stops writing still ends at its deadline.
        if (Passed(deadline))
            return TOutputWait::owTimeUp;
        pollfd fd{m_out, POLLIN, 0};
        const int ready = PollOutputs(&fd, 1, deadline);
        if (ready > 0 && ReadInto(m_out, block))
            return TOutputWait::owData;
        if ((ready == 0 && !m_bEnded) || (ready < 0 && errno == EINTR))
            continue;
        // The output's end, or the program's: what it left in the pipe has been read.
        CloseFd(m_out);
    }
    return TOutputWait::owClosed;
}

bool TChildProcess::Communicate(const std::string& input, std::string& output, std::string& error,
                                size_t maxBytes, TSteadyTime deadline) {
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
        if (Passed(deadline) || output.size() + error.size() > maxBytes) {
            CloseAll();
            return false;
        }
        const int ready = PollOutputs(fds, static_cast<int>(count), deadline);
        if (ready < 0 && errno == EINTR)
            continue;
        // A failed poll, or the program's end with what it left in the pipes read.
        if (ready < 0 || (ready == 0 && m_bEnded))
            break;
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
    return output.size() + error.size() <= maxBytes;
}

void TChildProcess::Reaped(int status, const rusage& usage) {
    m_bDone = true;
    m_peakKiB = PeakKiB(usage);
    m_cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    if (WIFEXITED(status))
        m_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) {
        m_bSignaled = true;
        m_status = 128 + WTERMSIG(status);
    }
}

void TChildProcess::Reap() {
    // Reaped already, here or elsewhere: waiting for the id could reap another child of the caller's.
    if (m_bDone)
        return;
    int status = 0;
    rusage usage{};
    pid_t r;
    while ((r = ::wait4(m_pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    if (r == m_pid)
        Reaped(status, usage);
    else
        m_bDone = true;
    // The id is free now: it is never looked at or signalled again.
    m_bEnded = true;
}

int TChildProcess::Wait() {
    if (m_pid <= 0 || m_bDone)
        return m_status;
    Ended(true);
    Reap();
    return m_status;
}

bool TChildProcess::WaitUntil(TSteadyTime deadline) {
    TBackoff backoff;
    while (m_pid > 0 && !m_bDone) {
        if (Ended(false)) {
            Reap();
        } else if (Passed(deadline)) {
            Kill();
            return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(backoff.NextMs()));
        }
    }
    return true;
}

void TChildProcess::Kill() {
    CloseAll();
    if (m_pid <= 0 || m_bDone)
        return;
    // Looked at first, so that a program reaped elsewhere, whose id may be another's, is never signalled;
    // one that has ended has had its group ended by that look.
    if (!Ended(false)) {
        // The whole group, what the program started with it; unreaped, the program holds the group's id.
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
    }
    Reap();
}

void TChildProcess::Detach() {
    CloseAll();
    m_bDone = true;
}
