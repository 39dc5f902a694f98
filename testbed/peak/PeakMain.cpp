// tolvanePeak <report file> <program> [arguments...]
//
// Runs the program in its own place and writes the most memory it held at once, in KiB, into the report
// file, then ends as the program ended. The kernel counts in a started program's peak the copy of its
// starter made before the program replaced it; started from here, that copy is this small program, never
// the large test that asked for the run. Nothing is written when the program could not be started.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// As a shell reports a program that could not be started.
constexpr int cCannotStart = 127;

// The program started with this program's environment, folder and streams; -1 when it could not be.
pid_t Start(char** argv) {
    int failed[2];
    if (::pipe2(failed, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv);
        const int err = errno;
        while (::write(failed[1], &err, sizeof err) < 0 && errno == EINTR) {
        }
        ::_exit(cCannotStart);
    }
    ::close(failed[1]);
    // The pipe closes unread at the exec; a copy that could not start the program says so and ends.
    int err = 0;
    ssize_t got;
    while ((got = ::read(failed[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(failed[0]);
    if (pid > 0 && got != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
}

void WriteReport(const char* path, long peakKiB) {
    FILE* report = std::fopen(path, "w");
    if (!report)
        return;
    std::fprintf(report, "%ld\n", peakKiB);
    std::fclose(report);
}

// Ends this program by the signal that ended the program, so that the caller sees the same end.
[[noreturn]] void EndBySignal(int sig) {
    // The program may have left a core of its own; this one would only repeat it.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return cCannotStart;
    const pid_t pid = Start(argv + 2);
    if (pid < 0)
        return cCannotStart;
    int status = 0;
    rusage usage{};
    pid_t reaped;
    while ((reaped = ::wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    if (reaped != pid)
        return cCannotStart;
    // In KiB, as Linux counts it. Without a report the caller knows no peak; the program's end is still
    // passed on.
    WriteReport(argv[1], usage.ru_maxrss);
    if (WIFSIGNALED(status))
        EndBySignal(WTERMSIG(status));
    return WEXITSTATUS(status);
}
