#include "shell/Shell.h"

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

// Gathers the whole standard output and the exit status; the error stream and the input stay the
// caller's. An empty path, or an empty working folder where one is required, starts nothing.
int RunCollecting(const std::string& sCommand, const std::string* pDirectory, const TScriptArguments& args,
                  const std::vector<std::pair<std::string, std::string>>& environment, std::string& stdOut) {
    stdOut.clear();
    TSpawnRequest request;
    request.sProgram = Trim(sCommand);
    request.args = args;
    request.extraEnvironment = environment;
    if (pDirectory) {
        request.sDirectory = Trim(*pDirectory);
        if (request.sDirectory.empty())
            return 0;
    }
    if (request.sProgram.empty())
        return 0;
    TChildProcess child(request);
    if (!child.Started())
        return cCannotStartStatus;
    std::string output = child.ReadOutputToEnd();
    const int status = child.Wait();
    stdOut = DecodeOutput(std::move(output));
    return status;
}

// The program run in a working folder; nothing when either is empty.
std::optional<TSpawnRequest> RequestInFolder(const std::string& sCommand, const std::string& sDirectory,
                                             const TScriptArguments& args) {
    TSpawnRequest request;
    request.sProgram = Trim(sCommand);
    request.sDirectory = Trim(sDirectory);
    request.args = args;
    if (request.sProgram.empty() || request.sDirectory.empty())
        return std::nullopt;
    return request;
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

int RunScript(const std::string& sCommand, const TScriptArguments& sArguments, std::string& stdOut) {
    RunCollecting(sCommand, nullptr, sArguments, {}, stdOut);
    return 0;
}

int RunScriptWithEnvironment(const std::string& sCommand, const TScriptArguments& sArguments,
                             const std::vector<std::pair<std::string, std::string>>& environment,
                             std::string& stdOut) {
    RunCollecting(sCommand, nullptr, sArguments, environment, stdOut);
    return 0;
}

int RunTask(const std::string& sCommand, const std::string& sCurrentDirectory,
            const TScriptArguments& sArguments, std::string& stdOut) {
    return RunCollecting(sCommand, &sCurrentDirectory, sArguments, {}, stdOut);
}

int RunTaskBounded(const std::string& sCommand, const std::string& sCurrentDirectory,
                   const TScriptArguments& sArguments, size_t maxBytes, std::string& stdOut) {
    stdOut.clear();
    const std::optional<TSpawnRequest> request = RequestInFolder(sCommand, sCurrentDirectory, sArguments);
    if (!request)
        return 0;
    TChildProcess child(*request);
    if (!child.Started())
        return cCannotStartStatus;
    while (child.ReadOutputSome(stdOut))
        if (stdOut.size() > maxBytes) {
            // The program is ended and reaped when its owner goes.
            stdOut.clear();
            return cOutputPastLimit;
        }
    return child.Wait();
}

int LaunchTask(const std::string& sCommand, const std::string& sCurrentDirectory,
               const TScriptArguments& sArguments, const TLaunchProcedure& CallBack) {
    const std::optional<TSpawnRequest> request = RequestInFolder(sCommand, sCurrentDirectory, sArguments);
    if (!request)
        return 0;
    TChildProcess child(*request);
    if (!child.Started())
        return cCannotStartStatus;
    TPieceDecoder decoder;
    std::string accumulated;
    std::string piece;
    while (child.ReadOutputSome(piece)) {
        std::string text = decoder.Next(piece);
        std::erase(text, '\n');
        accumulated += Trim(text);
        piece.clear();
        if (CallBack)
            CallBack(accumulated);
        std::this_thread::sleep_for(cLaunchPause);
    }
    return child.Wait();
}

void ExecuteAndWait(const std::string& FileName, const TScriptArguments& Parameters,
                    const std::string& Directory, const std::string& InputText, std::string& OutputText,
                    std::string& ErrorText) {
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
    child.Communicate(Trim(InputText), OutputText, ErrorText);
    child.Wait();
}

} // namespace TShell
