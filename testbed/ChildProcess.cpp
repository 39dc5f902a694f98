#include "testbed/ChildProcess.h"

#include "shell/ChildProcess.h"

TChildResult RunChild(const std::string& sProgram, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env) {
    TSpawnRequest request;
    request.sProgram = sProgram;
    request.args = args;
    request.extraEnvironment.assign(env.begin(), env.end());
    request.error = TStdStream::ssToOutput;
    TChildProcess child(request);
    TChildResult result;
    if (!child.Started()) {
        result.sOutput = "cannot start " + sProgram;
        return result;
    }
    result.sOutput = child.ReadOutputToEnd();
    const int status = child.Wait();
    result.iExitCode = child.EndedBySignal() ? -1 : status;
    return result;
}
