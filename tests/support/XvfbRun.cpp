#include "tests/support/XvfbRun.h"

#include "testbed/ChildProcess.h"
#include "testbed/Sandbox.h"

#include <filesystem>

namespace {

constexpr const char* cRunUnderXvfb = R"(#!/usr/bin/env bash
# usage: SCRIPT WORKDIR XWINDOWS TITLE PROGRAM [ARGUMENT...]
set -u
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for i in $(seq 1 100); do [ -s "$1/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$1/display")
timeout 240 "${@:4}" &
program=$!
seen=""
for i in $(seq 1 1800); do
    seen=$("$2" list)
    grep -qxF -- "$3" <<<"$seen" && break
    kill -0 $program 2>/dev/null || break
    sleep 0.1
done
echo "windows:"
printf '%s\n' "$seen"
echo "end"
"$2" close "$3"
wait $program
echo "exit: $?"
)";

// What the system libraries under Qt's X11 platform keep until the process ends (the session bus
// connection, the font cache): not ours to free.
constexpr const char* cSystemLibraryLeaks = "leak:libdbus-1.so\nleak:libfontconfig.so\n";

} // namespace

std::string RunUnderXvfb(const TTempDir& temp, const std::string& sTitle, const std::string& sProgram,
                         const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
    const std::string script = temp.File("run-under-xvfb.sh");
    WriteScript(script, cRunUnderXvfb);
    const std::string suppressions = temp.File("system-library-leaks.supp");
    WriteFileText(suppressions, cSystemLibraryLeaks);
    std::vector<std::string> scriptArgs = {script, temp.Path(), BuiltProgramPath("tolvaneXWindows"), sTitle,
                                           sProgram};
    scriptArgs.insert(scriptArgs.end(), args.begin(), args.end());
    std::map<std::string, std::string> environment = env;
    environment.emplace("GSETTINGS_BACKEND", "memory");
    environment.emplace("QT_QPA_PLATFORM", "xcb");
    environment.emplace("LSAN_OPTIONS", "suppressions=" + suppressions);
    const TChildResult run = RunChild("/bin/bash", scriptArgs, environment);
    return run.sOutput + (run.iExitCode == 0 ? "" : "script exit: " + std::to_string(run.iExitCode) + "\n");
}

bool XvfbInstalled() {
    return std::filesystem::exists("/usr/bin/Xvfb");
}
