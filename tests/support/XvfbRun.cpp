/*
 * Runs a GUI program under a private Xvfb server through a bash script written into the test's
 * temporary folder, and reports which windows the program showed. The script tries up to five
 * servers, each probed with the window-listing helper, and starts the program under a 240-second
 * timeout. It then lists windows every 0.1 s, for up to 1800 rounds, until the title appears or
 * the program ends. Finally it prints the list, closes the window by its title and prints the
 * program's exit code.
 */
#include "tests/support/XvfbRun.h"

#include "testbed/ChildProcess.h"
#include "testbed/Sandbox.h"

#include <filesystem>

namespace {

// -displayfd 3 makes Xvfb pick a free display number and write it to fd 3, which the script sends
// to one file per attempt; the display then counts as ready only once the listing helper answers
// on it.
constexpr const char* cRunUnderXvfb = R"(#!/usr/bin/env bash
# usage: SCRIPT WORKDIR XWINDOWS TITLE PROGRAM [ARGUMENT...]
set -u
work=$1 xwindows=$2 title=$3
servers=5
xvfb=""
end_xvfb() { [ -z "$xvfb" ] || { kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; xvfb=""; }; }
trap end_xvfb EXIT

# Starts server number $1 and sets DISPLAY to the display it announces; false, saying what was wrong, when
# it announced none, ended, or did not answer there. Without -noreset a server resets when its last client
# leaves and drops the connections that come in meanwhile: the program would at times miss the display
# right after a window listing.
start_xvfb() {
    local announced="$work/display-$1"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$announced" 2>"$work/xvfb-$1.log" &
    xvfb=$!
    for i in $(seq 1 100); do
        [ -s "$announced" ] && break
        kill -0 $xvfb 2>/dev/null || break
        sleep 0.1
    done
    export DISPLAY=:$(head -n 1 "$announced")
    [ "$DISPLAY" != ":" ] || { echo "Xvfb $1 announced no display"; return 1; }
    for i in $(seq 1 50); do
        kill -0 $xvfb 2>/dev/null || { echo "Xvfb $1 on $DISPLAY is gone"; return 1; }
        timeout 10 "$xwindows" list >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb $1 on $DISPLAY does not answer"
    return 1
}

for n in $(seq 1 $servers); do
    start_xvfb $n && break
    end_xvfb
    [ $n -eq $servers ] || echo "starting another Xvfb"
done
if [ -z "$xvfb" ]; then
    for n in $(seq 1 $servers); do echo "xvfb-$n.log:"; cat "$work/xvfb-$n.log"; done
    exit 1
fi
timeout 240 "${@:4}" &
program=$!
seen=""
for i in $(seq 1 1800); do
    seen=$("$xwindows" list)
    grep -qxF -- "$title" <<<"$seen" && break
    kill -0 $program 2>/dev/null || break
    sleep 0.1
done
echo "windows:"
printf '%s\n' "$seen"
echo "end"
"$xwindows" close "$title"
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
    // The arguments follow the script's usage line: the work folder, the window helper, the title,
    // then the program and its arguments, which the script reaches as ${@:4}.
    std::vector<std::string> scriptArgs = {script, temp.Path(), BuiltProgramPath("tolvaneXWindows"), sTitle,
                                           sProgram};
    scriptArgs.insert(scriptArgs.end(), args.begin(), args.end());
    // emplace keeps any value the caller gave for these names, so the defaults below fill only the
    // gaps.
    std::map<std::string, std::string> environment = env;
    environment.emplace("GSETTINGS_BACKEND", "memory");
    environment.emplace("QT_QPA_PLATFORM", "xcb");
    // LeakSanitizer reads this suppressions file, so leaks reported inside the listed system
    // libraries do not fail the run.
    environment.emplace("LSAN_OPTIONS", "suppressions=" + suppressions);
    const TChildResult run = RunChild("/bin/bash", scriptArgs, environment);
    // A zero exit adds nothing; otherwise "script exit: N" ends the text, for example 1 when none
    // of the five servers answered.
    return run.sOutput + (run.iExitCode == 0 ? "" : "script exit: " + std::to_string(run.iExitCode) + "\n");
}

bool XvfbInstalled() {
    return std::filesystem::exists("/usr/bin/Xvfb");
}
