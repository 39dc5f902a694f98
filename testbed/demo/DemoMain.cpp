// The built-in demo: a sandboxed installation in which the worker runs a few shortened cycles.
#include "ChildProcess.h"
#include "Sandbox.h"
#include "db/SqlStatement.h"
#include "ini/IniFile.h"

#include <filesystem>
#include <iostream>
#include <sqlite3.h>

namespace {

void ShowFile(const std::string& sTitle, const std::string& sPath) {
    std::string text;
    std::cout << "---- " << sTitle << ": " << sPath << '\n';
    if (ReadWholeFile(sPath, text))
        std::cout << text;
    else
        std::cout << "(missing)\n";
}

void ShowDatabase(const std::string& sPath) {
    std::cout << "---- database: " << sPath << '\n';
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(sPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::cout << "(cannot open)\n";
        sqlite3_close(db);
        return;
    }
    TSqlStatement version(db, "SELECT DatabaseVersion FROM System");
    if (version.Step())
        std::cout << "schema version " << version.Int(0) << '\n';
    TSqlStatement tables(db,
                         "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                         "ORDER BY name");
    while (tables.Step()) {
        // Table names come from the schema itself, never from outside input.
        TSqlStatement count(db, ("SELECT count(*) FROM \"" + tables.Text(0) + "\"").c_str());
        count.Step();
        std::cout << "  " << tables.Text(0) << ": " << count.Int(0) << " rows\n";
    }
    sqlite3_close(db);
}

} // namespace

int main() {
    TSandbox sandbox;
    sandbox.Keep();
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    // As after an installation: the first launch writes its banner.
    std::filesystem::create_directories(sandbox.SystemLogPath());
    WriteFileAtomically(sandbox.SystemLogPath() + "firstRun.tag", "");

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
    ShowDatabase(sandbox.DatabasePath());
    return run.iExitCode;
}
