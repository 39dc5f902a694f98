/*
 * Runs the desktop application's start in a fixed order. Global flags are reset and the registered
 * machines are checked; then the bundle and per-user folders are set up; then settings, scripts
 * and the database file are prepared; finally the database is opened, upgraded and given the user.
 * A failing step shows its reason through the notifier and ends the sequence with false, and a
 * database failure also disconnects through Fail.
 */
#include "desktop/startup/InitialisationChecks.h"

#include "db/AppDB.h"
#include "desktop/startup/BundleScripts.h"
#include "desktop/startup/CurrentUser.h"
#include "desktop/startup/DatabaseSetup.h"
#include "desktop/startup/StartupFolders.h"
#include "log/LogWriter.h"
#include "platform/DarkAppearance.h"
#include "platform/Notifier.h"
#include "platform/RunningExecutable.h"
#include "process/ProcessSettings.h"
#include "settingsfiles/EnvironmentSettings.h"
#include "settingsfiles/ZRSettings.h"
#include "vmware/vmInventory.h"

#include <cstdlib>

namespace {

bool Fail(const std::string& sMessage) {
    TNotifier::Show(TNoticeKind::nkError, sMessage);
    TAppDB::disconnectSQLDatabase();
    return false;
}

// Opens the database, brings it to the current version and stores the user. A database that cannot be
// opened or upgraded fails the start rather than leaving it half set up.
bool OpenDatabaseAndStoreUser() {
    try {
        TAppDB::connectToSQLDatabase();
        const int version = TAppDB::SQLDatabaseVersion();
        // A database at another version is refused when DatabaseVersionProblem gives a text, and
        // otherwise upgraded from the version it reports.
        if (version != TAppDB::cDatabaseVersion) {
            if (const std::string problem = TAppDB::DatabaseVersionProblem(version); !problem.empty())
                return Fail(problem);
            TAppDB::UpdateSQLDatabase(version);
        }
        // The user is stored only after any upgrade, so it is written into a database at the
        // current version.
        storeCurrentUser();
        return true;
    } catch (const EDatabaseError& e) {
        // A database error from connecting, reading the version, upgrading or storing the user is
        // logged and shown, and the start fails.
        WriteAppLogLine(std::string("Error: ") + e.what());
        return Fail(std::string("Fatal Error\n") + e.what());
    }
}

} // namespace

bool InitialisationChecks() {
    return InitialisationChecks(RunningExecutablePath());
}

bool InitialisationChecks(const std::string& sExecutable) {
    TAppDB::initSQLDatabaseObject();
    // Reset before anything else, so every call begins from the same flags and an empty program
    // name.
    bDebugLogging = false;
    bDarkMode = false;
    sProgName.clear();
    const char* home = std::getenv("HOME");
    sHomePath = home ? home : "";

    if (!TvmInventory::HasVirtualMachines()) {
        TNotifier::Show(TNoticeKind::nkError,
                        "Unable to find any registered virtual machines.\nPlease make sure VMware Fusion is "
                        "installed and has virtual machines registered in the library to backup before "
                        "running this program.\n\nApplication will now stop.");
        return false;
    }
    // The bundle paths come first because createApplicationPaths needs the sAppName that
    // initialiseBundlePaths sets. A missing HOME, kept as an empty sHomePath, fails there.
    if (!initialiseBundlePaths(sExecutable) || !createApplicationPaths())
        return false;
    sAppLogFileName = "TolvaneGUI.log";
    bDarkMode = IsDarkModeEnabled();
    SaveEnvironmentSettings();
    TZRSettings::CreateDefaults();
    makeUninstallExecutable();
    makegetHostIDExecutable();
    makeDisplayLogExecutable();
    // The template copy must come before OpenDatabaseAndStoreUser, which connects to the database.
    setupDatabase();
    return OpenDatabaseAndStoreUser();
}
