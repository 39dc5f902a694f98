#pragma once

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
namespace TShell {

// Runs the program and returns its whole standard output; the result is always 0.
int RunScript(const std::string& sCommand, const TScriptArguments& sArguments, std::string& stdOut);
// As RunScript with extra environment variables set for the program (on top of the caller's).
int RunScriptWithEnvironment(const std::string& sCommand, const TScriptArguments& sArguments,
                             const std::vector<std::pair<std::string, std::string>>& environment,
                             std::string& stdOut);
// As RunScript in the working folder sCurrentDirectory; returns the exit status.
int RunTask(const std::string& sCommand, const std::string& sCurrentDirectory,
            const TScriptArguments& sArguments, std::string& stdOut);
// The result of RunTaskBounded for a program whose output went past its limit.
constexpr int cOutputPastLimit = -1;
// As RunTask, but the output is kept as the program wrote it (bytes, not text) and never grows past
// maxBytes: a program that writes more is ended and the result is cOutputPastLimit.
int RunTaskBounded(const std::string& sCommand, const std::string& sCurrentDirectory,
                   const TScriptArguments& sArguments, size_t maxBytes, std::string& stdOut);
// Runs the program in the working folder and, after every piece of output, calls CallBack with all the
// output so far (each piece without its line feeds and outer blanks), at most about ten times a second.
// Returns the exit status.
int LaunchTask(const std::string& sCommand, const std::string& sCurrentDirectory,
               const TScriptArguments& sArguments, const TLaunchProcedure& CallBack);
// Runs FileName (as given) with its own standard input, output and error: writes InputText (trimmed) to
// it, returns both outputs. The exit status is not reported.
void ExecuteAndWait(const std::string& FileName, const TScriptArguments& Parameters,
                    const std::string& Directory, const std::string& InputText, std::string& OutputText,
                    std::string& ErrorText);

} // namespace TShell
