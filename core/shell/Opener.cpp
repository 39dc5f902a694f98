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

// Detached openers, reaped once they have ended so none is left as a zombie.
std::vector<pid_t>& Openers() {
    static std::vector<pid_t> pids;
    return pids;
}

void ReapEndedOpeners() {
    std::erase_if(Openers(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void Refuse(const std::string& sTarget) {
    WriteTextLogLine("Not opening \"" + sTarget +
                     "\": only an https address or an existing folder is opened.");
}

} // namespace

bool IsHttpsAddress(const std::string& s) {
    return s.size() > 8 && SameText(s.substr(0, 8), "https://") &&
           std::none_of(s.begin(), s.end(), [](unsigned char c) { return c < ' ' || c == 0x7F; });
}

bool IsOpenableTarget(const std::string& s) {
    return IsHttpsAddress(s) || (StartsWith(s, "/") && DirectoryExists(s));
}

std::string SystemOpenerPath() {
#ifdef __APPLE__
    return FileExists("/usr/bin/open") ? "/usr/bin/open" : "";
#else
    return FindSystemProgram("xdg-open");
#endif
}

bool StartOpener(const std::string& sOpener, const std::string& sTarget) {
    ReapEndedOpeners();
    if (!IsOpenableTarget(sTarget)) {
        Refuse(sTarget);
        return false;
    }
    if (sOpener.empty())
        return false;
    TSpawnRequest request;
    request.sProgram = sOpener;
    request.args = {sTarget};
    request.input = TStdStream::ssNull;
    request.output = TStdStream::ssNull;
#ifdef __APPLE__
    TChildProcess child(request);
    child.Wait();
#else
    request.bNewSession = true;
    TChildProcess child(request);
    if (child.Started())
        Openers().push_back(child.Pid());
    child.Detach();
#endif
    return child.Started();
}

namespace TShell {

void Open(const std::string& sCommand) {
    StartOpener(SystemOpenerPath(), sCommand);
}

void OpenLinkInDefaultBrowser(const std::string& Link) {
    if (!IsHttpsAddress(Link)) {
        Refuse(Link);
        return;
    }
    StartOpener(SystemOpenerPath(), Link);
}

} // namespace TShell
