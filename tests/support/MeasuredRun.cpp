/*
 * Runs a program once and measures it: arguments and environment are built as strings and pointer
 * arrays before fork, the child sends both output streams into a file and execs, and the parent
 * polls wait4 every 20 ms, killing the child once past the deadline. It then reads the exit code,
 * the peak resident memory and the output file.
 */
#include "tests/support/MeasuredRun.h"

#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The caller's environment with the request's variables set on top.
std::vector<std::string> Environment(const TSpawnRequest& request) {
    std::vector<std::string> env;
    for (char** p = environ; *p; ++p) {
        const std::string entry = *p;
        bool replaced = false;
        for (const auto& [name, value] : request.extraEnvironment)
            replaced = replaced || entry.starts_with(name + "=");
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& [name, value] : request.extraEnvironment)
        env.push_back(name + "=" + value);
    return env;
}

// The pointers point into the strings' buffers, so texts must outlive the array and stay
// unchanged; the trailing nullptr ends the list as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Everything is prepared before the fork: the copy of a threaded process may only call what is safe there.
[[noreturn]] void ExecChild(int out, const std::string& sDirectory, char** argv, char** envp) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    // 127 stands for a failed chdir or execve, and iExitCode cannot tell it from the program
    // itself exiting 127.
    if (!sDirectory.empty() && ::chdir(sDirectory.c_str()) != 0)
        ::_exit(127);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

} // namespace

TMeasuredRun RunMeasured(const TSpawnRequest& request, const std::string& sOutputFile, int iTimeoutSeconds) {
    std::vector<std::string> args = {request.sProgram};
    args.insert(args.end(), request.args.begin(), request.args.end());
    std::vector<std::string> env = Environment(request);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    // O_CLOEXEC keeps this descriptor out of the exec'd program; the child still writes to the
    // file through the copies dup2 makes as stdout and stderr.
    const int out = ::open(sOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    TMeasuredRun run;
    if (out < 0)
        return run;
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(out, request.sDirectory, argv.data(), envp.data());
    ::close(out);
    if (pid < 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(iTimeoutSeconds);
    int status = 0;
    struct rusage usage {};
    // The loop keeps polling after the kill until the child is reaped; a killed child ends with
    // iExitCode -1.
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline && !run.bKilled) {
            ::kill(pid, SIGKILL);
            run.bKilled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.iExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.lPeakResidentKiB = usage.ru_maxrss;
    run.sOutput = ReadFileText(sOutputFile);
    return run;
}
