/*
 * Creates the user's database on first start by copying the bundle's template into the per-user
 * support folder. An existing database is left untouched.
 */
#include "desktop/startup/DatabaseSetup.h"

#include "log/LogWriter.h"
#include "platform/Notifier.h"
#include "process/ProcessSettings.h"
#include "shell/ToolWrappers.h"
#include "util/FileSystem.h"

void setupDatabase() {
    const std::string database = sUserAppSupportPath + "brix.db";
    if (FileExists(database))
        return;
    const std::string templateDb = sAppLibraryPath + "brix.db";
    if (FileExists(templateDb)) {
        runCp(templateDb, sUserAppSupportPath, "-p");
        WriteAppLogLine("Setup a new database at " + sUserAppSupportPath + ".");
    } else {
        TNotifier::Show(TNoticeKind::nkError, "File " + templateDb + " does not exist.");
    }
    // Checked again after the copy, so a missing template gives two notices and a copy that did
    // not produce the file gives one. setupDatabase returns nothing, so the start goes on either
    // way.
    if (!FileExists(database))
        TNotifier::Show(TNoticeKind::nkError, "File " + database +
                                                  " does not exist.\n"
                                                  "Copying the database from the application "
                                                  "bundle did not succeed.");
}
