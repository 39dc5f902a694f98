#include "shell/Shell.h"

#include "shell/BoundedRun.h"
#include "shell/ChildProcess.h"
#include "util/StringUtil.h"
#include "util/Utf8.h"

#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr auto cLaunchPause = std::chrono::milliseconds(100);

std::string DecodeOutput(std::string bytes) {
    return IsValidUtf8(bytes) ? bytes : std::string();
}

// The program with its output to a pipe and its errors to /dev/null: never to the caller's own standard
// error, which may be a log that others trust (a service's journal).
TSpawnRequest Request(const std::string& sCommand, const TScriptArguments& args) {
    TSpawnRequest request;
    request.sProgram = Trim(sCommand);
    request.args = args;
    request.error = TStdStream::ssNull;
    return request;
}

// The program run in a working folder; nothing when either is empty.
std::optional<TSpawnRequest> RequestInFolder(const std::string& sCommand, const std::string& sDirectory,
                                             const TScriptArguments& args) {
    TSpawnRequest request = Request(sCommand, args);
    request.sDirectory = Trim(sDirectory);
    if (request.sProgram.empty() || request.sDirectory.empty())
        return std::nullopt;
    return request;
}

// Gathers the standard output as the program wrote it, within the limits, and the exit status; output is
// kept only from a program that ended by itself within them.
int RunGathering(const TSpawnRequest& request, const TRunLimits& limits, std::string& stdOut) {
    stdOut.clear();
    TChildProcess child(request);
    if (!child.Started())
        return cCannotStartStatus;
    std::string output;
    const int status =
        RunBounded(child, request.sProgram, limits, [&](const std::string& piece) { output += piece; });
    if (status != cOutputPastLimit && status != cPastTimeLimit)
        stdOut = std::move(output);
    return status;
}

// The whole standard output as text and the exit status. An empty path, or an empty working folder
// where one is required, starts nothing.
int RunCollecting(const std::string& sCommand, const std::string* pDirectory, const TScriptArguments& args,
                  const std::vector<std::pair<std::string, std::string>>& environment,
                  const TRunLimits& limits, std::string& stdOut) {
    stdOut.clear();
    TSpawnRequest request = Request(sCommand, args);
    request.extraEnvironment = environment;
    if (pDirectory) {
        request.sDirectory = Trim(*pDirectory);
        if (request.sDirectory.empty())
            return 0;
    }
    if (request.sProgram.empty())
        return 0;
    const int status = RunGathering(request, limits, stdOut);
    stdOut = DecodeOutput(std::move(stdOut));
    return status;
}

// Turns the pieces that a running program writes into text: a character split between two pieces is
// held back until it is whole, and a piece that is not valid UTF-8 gives an empty text.
class TPieceDecoder {
public:
    std::string Next(const std::string& piece) {
        std::string bytes = m_pending + piece;
        const size_t tail = Utf8IncompleteTailLength(bytes);
        m_pending = bytes.substr(bytes.size() - tail);
        bytes.resize(bytes.size() - tail);
        return DecodeOutput(std::move(bytes));
    }

private:
    std::string m_pending;
};

} // namespace

namespace TShell {

int RunScript(const std::string& sCommand, const TScriptArguments& sArguments, std::string& stdOut,
              const TRunLimits& limits) {
    RunCollecting(sCommand, nullptr, sArguments, {}, limits, stdOut);
    return 0;
}

int RunScriptWithEnvironment(const std::string& sCommand, const TScriptArguments& sArguments,
                             const std::vector<std::pair<std::string, std::string>>& environment,
                             std::string& stdOut, const TRunLimits& limits) {
    RunCollecting(sCommand, nullptr, sArguments, environment, limits, stdOut);
    return 0;
}

int RunTask(const std::string& sCommand, const std::string& sCurrentDirectory,
            const TScriptArguments& sArguments, std::string& stdOut, const TRunLimits& limits) {
    return RunCollecting(sCommand, &sCurrentDirectory, sArguments, {}, limits, stdOut);
}

int RunTaskBounded(const std::string& sCommand, const std::string& sCurrentDirectory,
                   const TScriptArguments& sArguments, const TRunLimits& limits, std::string& stdOut) {
    stdOut.clear();
    const std::optional<TSpawnRequest> request = RequestInFolder(sCommand, sCurrentDirectory, sArguments);
    return request ? RunGathering(*request, limits, stdOut) : 0;
}

int LaunchTask(const std::string& sCommand, const std::string& sCurrentDirectory,
               const TScriptArguments& sArguments, const TLaunchProcedure& CallBack,
               const TRunLimits& limits) {
    const std::optional<TSpawnRequest> request = RequestInFolder(sCommand, sCurrentDirectory, sArguments);
    if (!request)
        return 0;
    TChildProcess child(*request);
    if (!child.Started())
        return cCannotStartStatus;
    TPieceDecoder decoder;
    std::string accumulated;
    return RunBounded(child, request->sProgram, limits, [&](const std::string& piece) {
        std::string text = decoder.Next(piece);
        std::erase(text, '\n');
        accumulated += Trim(text);
        if (CallBack)
            CallBack(accumulated);
        std::this_thread::sleep_for(cLaunchPause);
    });
}

void ExecuteAndWait(const std::string& FileName, const TScriptArguments& Parameters,
                    const std::string& Directory, const std::string& InputText, std::string& OutputText,
                    std::string& ErrorText, const TRunLimits& limits) {
    OutputText.clear();
    ErrorText.clear();
    TSpawnRequest request;
    request.sProgram = FileName;
    request.args = Parameters;
    request.sDirectory = Directory;
    request.input = TStdStream::ssPipe;
    request.output = TStdStream::ssPipe;
    request.error = TStdStream::ssPipe;
    TChildProcess child(request);
    if (!child.Started())
        return;
    const TSteadyTime end = std::chrono::steady_clock::now() + limits.timeLimit;
    const bool read = child.Communicate(Trim(InputText), OutputText, ErrorText, limits.iMaxOutputBytes, end);
    if (read && child.WaitUntil(end))
        return;
    const bool tooMuch = OutputText.size() + ErrorText.size() > limits.iMaxOutputBytes;
    OutputText.clear();
    ErrorText.clear();
    EndAtBound(child, FileName, tooMuch ? cOutputPastLimit : cPastTimeLimit, limits);
}

} // namespace TShell
