// The built-in demo: a sandboxed installation in which the worker runs a few shortened cycles.
#include "ChildProcess.h"
#include "Sandbox.h"
#include "ini/IniFile.h"

#include <iostream>

namespace {

void ShowFile(const std::string& sTitle, const std::string& sPath) {
    std::string text;
    std::cout << "---- " << sTitle << ": " << sPath << '\n';
    if (ReadWholeFile(sPath, text))
        std::cout << text;
    else
        std::cout << "(missing)\n";
}

} // namespace

int main() {
    TSandbox sandbox;
    sandbox.Keep();
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();

    std::cout << "Sandbox: " << sandbox.Base() << "\n\n";
    const TChildResult run =
        RunChild(BuiltProgramPath("tolvaneWorker"),
                 {"usrapppath=" + sandbox.UserAppSupportPath(), "libpath=" + BuiltBundleLibraryPath()},
                 {{"TOLVANE_ROOT", sandbox.SystemRoot()},
                  {"TOLVANE_TEST_CYCLES", "3"},
                  {"TOLVANE_TEST_CYCLE_PAUSE_MS", "200"}});
    std::cout << "tolvaneWorker exited with code " << run.iExitCode << '\n';
    if (!run.sOutput.empty())
        std::cout << "---- standard output\n" << run.sOutput;
    ShowFile("worker log", sandbox.WorkerLogFile());
    std::cout << "---- database: " << sandbox.DatabasePath() << '\n';
    return run.iExitCode;
}
