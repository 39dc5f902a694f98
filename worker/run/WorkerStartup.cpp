#include "worker/run/WorkerStartup.h"

#include "db/AppDB.h"
#include "log/LogWriter.h"
#include "log/RecurringLines.h"
#include "platform/EndOfProgram.h"
#include "platform/SystemRoot.h"
#include "process/ProcessSettings.h"
#include "rights/ActingUser.h"
#include "rights/FileRights.h"
#include "rights/TrustedProgram.h"
#include "settingsfiles/EnvironmentReader.h"
#include "util/FileSystem.h"
#include "worker/run/WorkerCommandLine.h"
#include "worker/run/WorkerTiming.h"

#include <cstdio>

namespace {

constexpr int cHaltedExitCode = 1;

std::string BoxLine(const std::string& sText) {
    std::string line = sText;
    if (line.size() < 76)
        line.append(76 - line.size(), ' ');
    return line + "|";
}

// The connection is closed already (or was never opened), so the program ends without touching it.
[[noreturn]] void Halt() {
    SleepMilliseconds(WorkerTiming().iHaltPauseMs);
    WriteSysLogLine(sProgName + ": " + cWorkerVersion + " Halted.");
    EndProgram(cHaltedExitCode);
}

// The worker acts for the owner of the folder it serves; a folder it cannot open leaves it acting as
// nobody, never as root.
void IdentifyActingUser() {
    std::string reason;
    if (!TActingUser::Identify(ExtractFilePath(TAppDB::DatabasePath()), reason))
        WriteSysLogLine(sProgName + ": the per-user folder " + reason + ", acting as nobody.");
}

} // namespace

bool WorkerInitialisationChecks(const std::vector<std::string>& args) {
    sProgName = "tolvaneWorker";
    TAppDB::initSQLDatabaseObject();
    // The rows and the schema of the user's database are the user's: root takes bounded values from it and
    // lets no statement of it run for ever.
    TAppDB::BoundConnections(
        {.iMaxStepMs = WorkerTiming().iMaxStepMs, .iBusyTimeoutMs = WorkerTiming().iBusyTimeoutMs});
    AddCloseStep(TAppDB::disconnectSQLDatabase);
    WorkerReadCLIParameters(args);
    sSystemAppSupportPath = TSystemRoot::Path("/Library/Application Support/Tolvane");
    sSystemLogPath = TSystemRoot::Path("/Library/Logs/Tolvane/");
    sSystemLogFileName = "tolvaneWorker.log";
    // Root starts only programs that nobody else could have put in place, checked at every start.
    RequireTrustedPrograms();
    IdentifyActingUser();
    try {
        const TUserRights asUser;
        ReadEnvironmentSettings();
    } catch (const std::exception& e) {
        WriteSysLogLine(sProgName + ": readEnvironmentSettings: " + e.what());
    }
    if (!CreateIfNotExistsPath(sSystemLogPath))
        DebugWriteln("Folder " + sSystemLogPath + " does not exist.");
    // What keeps the cycles from their work is written once while it lasts, however often the service
    // starts the worker.
    ProcessRecurringLines().KeepIn(IncludeTrailingPathDelimiter(sSystemLogPath) + "tolvaneWorker.conditions");
    return true;
}

void firstRun() {
    const std::string sTag = IncludeTrailingPathDelimiter(sSystemLogPath) + "firstRun.tag";
    if (!FileExists(sTag))
        return;
    const std::string bar = "|" + std::string(75, ' ') + "|";
    const std::string dash = "|" + std::string(75, '-') + "|";
    WriteSysLogLine(bar);
    WriteSysLogLine(dash);
    WriteSysLogLine(BoxLine("| first Run tolvaneWorker"));
    WriteSysLogLine(dash);
    WriteSysLogLine(bar);
    if (std::remove(sTag.c_str()) != 0)
        WriteSysLogLine(BoxLine("| Deleting firstRun tag failed"));
}

bool OpenSQLDatabase() {
    const std::string sPath = TAppDB::DatabasePath();
    const std::string sRequired = std::to_string(TAppDB::cDatabaseVersion);
    if (!FileExists(sPath)) {
        WriteSysLogLine("Error: Database not found, stopping tolvaneWorker.");
        WriteSysLogLine("Required Worker database version " + sRequired + " at " + sPath);
        Halt();
    }
    RequireUsersDatabase();
    try {
        VerifyDatabaseVersion();
        return true;
    } catch (const EDatabaseError& e) {
        // Another program's lock is waited for in the cycles, as it is later on.
        if (!e.IsRefused() && !e.IsBusy())
            throw;
        return false;
    }
}

void RequireUsersDatabase() {
    // The database's rows say what root does in the user's places: it must be the folder owner's own file.
    const std::string sPath = TAppDB::DatabasePath();
    std::string reason;
    if (!FileExists(sPath) || TActingUser::OwnsRegularFile(sPath, reason))
        return;
    WriteSysLogLine("Error: Database does not belong to the owner of its folder, stopping tolvaneWorker.");
    WriteSysLogLine(reason);
    Halt();
}

void VerifyDatabaseVersion() {
    TAppDB::connectToSQLDatabase();
    const int version = TAppDB::SQLDatabaseVersion();
    if (version == TAppDB::cDatabaseVersion)
        return;
    WriteSysLogLine("Error: Database version mismatch, stopping tolvaneWorker.");
    WriteSysLogLine("Required Worker database version " + std::to_string(TAppDB::cDatabaseVersion) +
                    " is not equal to actual database version " + std::to_string(version));
    TAppDB::disconnectSQLDatabase();
    Halt();
}
