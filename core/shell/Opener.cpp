/*
 * Hands an https address or an existing absolute folder to the platform's opener program, started
 * in its own session with its standard input and output on the null device. LaunchOpener refuses,
 * fails with a logged text, or starts and detaches the child. The caller then either polls
 * OpenerOutcome or passes the pid to ForgetOpener, which adds it to a shared list that each later
 * LaunchOpener sweeps with non-blocking waits. StartOpener and TShell::Open do both steps at once.
 */
#include "shell/Opener.h"

#include "log/LogWriter.h"
#include "shell/ChildProcess.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Detached openers that nobody follows, reaped once they have ended so none is left as a zombie.
std::vector<pid_t>& Openers() {
    static std::vector<pid_t> pids;
    return pids;
}

void ReapEndedOpeners() {
    // waitpid gives 0 while the child runs, so it stays listed; its pid once reaped, or -1 when it
    // can no longer be waited for, drops it.
    std::erase_if(Openers(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

std::string Failure(const std::string& sText) {
    WriteTextLogLine(sText);
    return sText;
}

std::string Refusal(const std::string& sTarget) {
    return Failure("Not opening \"" + sTarget + "\": only an https address or an existing folder is opened.");
}

std::string ExitText(int iStatus) {
    if (WIFEXITED(iStatus))
        return "ended with exit code " + std::to_string(WEXITSTATUS(iStatus));
    if (WIFSIGNALED(iStatus))
        return "was ended by signal " + std::to_string(WTERMSIG(iStatus));
    return "ended abnormally";
}

} // namespace

bool IsHttpsAddress(const std::string& s) {
    return s.size() > 8 && SameText(s.substr(0, 8), "https://") &&
           std::none_of(s.begin(), s.end(), [](unsigned char c) { return c < ' ' || c == 0x7F; });
}

bool IsOpenableTarget(const std::string& s) {
    // A folder must be an absolute path, so "docs" is refused even when such a folder exists in
    // the current one.
    return IsHttpsAddress(s) || (StartsWith(s, "/") && DirectoryExists(s));
}

std::string SystemOpenerPath() {
#ifdef __APPLE__
    return FileExists("/usr/bin/open") ? "/usr/bin/open" : "";
#else
    return FindSystemProgram("xdg-open");
#endif
}

TOpenerStart LaunchOpener(const std::string& sOpener, const std::string& sTarget) {
    // Each launch first sweeps earlier forgotten openers, so the list does not keep growing.
    ReapEndedOpeners();
    TOpenerStart start;
    if (!IsOpenableTarget(sTarget)) {
        start.sFailure = Refusal(sTarget);
        return start;
    }
    if (sOpener.empty()) {
        start.sFailure = Failure("Unable to open \"" + sTarget + "\": no program to open it was found.");
        return start;
    }
    TSpawnRequest request;
    request.sProgram = sOpener;
    request.args = {sTarget};
    request.input = TStdStream::ssNull;
    request.output = TStdStream::ssNull;
    // The opener may stay with the browser it starts: it runs on by itself, apart from this session.
    request.bNewSession = true;
    TChildProcess child(request);
    if (!child.Started()) {
        start.sFailure = Failure("Unable to open \"" + sTarget + "\": " + sOpener + " could not be started.");
        return start;
    }
    start.pid = child.Pid();
    child.Detach();
    return start;
}

std::optional<std::string> OpenerOutcome(pid_t pid, const std::string& sOpener, const std::string& sTarget) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    // 0 means still running, so the caller polls again later.
    if (ended == 0)
        return std::nullopt;
    // Any return other than pid, such as -1, gives the empty success text, as does exit code 0; a
    // nonzero code or a signal becomes a logged failure.
    if (ended != pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return std::string();
    return Failure("Unable to open \"" + sTarget + "\": " + sOpener + " " + ExitText(status) + ".");
}

void ForgetOpener(pid_t pid) {
    if (pid > 0)
        Openers().push_back(pid);
}

bool StartOpener(const std::string& sOpener, const std::string& sTarget) {
    const TOpenerStart start = LaunchOpener(sOpener, sTarget);
    ForgetOpener(start.pid);
    return start.pid > 0;
}

namespace TShell {

void Open(const std::string& sCommand) {
    StartOpener(SystemOpenerPath(), sCommand);
}

} // namespace TShell
