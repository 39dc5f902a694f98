#pragma once

#include "shell/RunLimits.h"
#include "shell/ToolLimits.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// One argument per element, in order, passed unchanged; empty means no arguments.
using TScriptArguments = std::vector<std::string>;
// Receives the output that a running program has written so far.
using TLaunchProcedure = std::function<void(const std::string&)>;

// The runner of external programs. A program is always started directly by its full path with an
// argument vector, never through a shell, and the caller waits for its end. An empty program path (a
// missing tool) starts nothing. Output is UTF-8 text; output that is not valid UTF-8 reads as empty.
//
// Every run is bounded by its limits (the row of its tool in the table of limits): a program that writes
// more, runs longer or stays silent longer is ended and reaped, the log says which bound it passed, its
// output reads as empty and a runner that returns a status returns cOutputPastLimit or cPastTimeLimit.
// A program never gets the caller's standard error: it writes its errors to /dev/null, or to a pipe of
// its own where the runner returns them.
namespace TShell {

// Runs the program and returns its whole standard output; the result is always 0.
int RunScript(const std::string& sCommand, const TScriptArguments& sArguments, std::string& stdOut,
              const TRunLimits& limits = ToolLimits(TTool::tlOther));
// As RunScript with extra environment variables set for the program (on top of the caller's).
int RunScriptWithEnvironment(const std::string& sCommand, const TScriptArguments& sArguments,
                             const std::vector<std::pair<std::string, std::string>>& environment,
                             std::string& stdOut, const TRunLimits& limits = ToolLimits(TTool::tlOther));
// As RunScript in the working folder sCurrentDirectory; returns the exit status.
int RunTask(const std::string& sCommand, const std::string& sCurrentDirectory,
            const TScriptArguments& sArguments, std::string& stdOut,
            const TRunLimits& limits = ToolLimits(TTool::tlOther));
// As RunTask, but the output is kept as the program wrote it (bytes, not text).
int RunTaskBounded(const std::string& sCommand, const std::string& sCurrentDirectory,
                   const TScriptArguments& sArguments, const TRunLimits& limits, std::string& stdOut);
// Runs the program in the working folder and, after every piece of output, calls CallBack with all the
// output so far (each piece without its line feeds and outer blanks), at most about ten times a second.
// Returns the exit status.
int LaunchTask(const std::string& sCommand, const std::string& sCurrentDirectory,
               const TScriptArguments& sArguments, const TLaunchProcedure& CallBack,
               const TRunLimits& limits = ToolLimits(TTool::tlOther));
// Runs FileName (as given) with its own standard input, output and error: writes InputText (trimmed) to
// it, returns both outputs (the byte limit holds for both together). The exit status is not reported.
void ExecuteAndWait(const std::string& FileName, const TScriptArguments& Parameters,
                    const std::string& Directory, const std::string& InputText, std::string& OutputText,
                    std::string& ErrorText, const TRunLimits& limits = ToolLimits(TTool::tlOther));

} // namespace TShell
