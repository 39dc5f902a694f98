/*
 * Creates, lists, finds and frees the nine long-lived windows held in the registry's global
 * pointers. CreateLongLivedWindows installs the type lookup on TLongLivedWindow before building
 * them. LongLivedWindows gathers the pointers in creation order and drops null ones.
 * DestroyLongLivedWindows frees them newest first and nulls every pointer, so lookups afterwards
 * find nothing.
 */
#include "desktop/app/WindowRegistry.h"

#include "desktop/activitylog/VMBackupLogfrm.h"
#include "desktop/archive/VMBackupArchivefrm.h"
#include "desktop/email/VMBackupEmailSettingsfrm.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/mainwindow/VMOptionsfrm.h"
#include "desktop/schedules/VMBackupSchedulesfrm.h"
#include "desktop/selection/VMSelectionListfrm.h"
#include "desktop/targets/VMBackupTargetsfrm.h"

#include <algorithm>

void CreateLongLivedWindows() {
    // The lookup is in place before any constructor runs. During construction, WindowForType finds
    // only the windows already created, because the rest are still null.
    TLongLivedWindow::SetWindowLookup(WindowForType);
    frmVMBackupStart = new TfrmVMBackupStart();
    frmVMSelectionList = new TfrmVMSelectionList();
    frmVMOptions = new TfrmVMOptions();
    frmVMBackupJobs = new TfrmVMBackupJobs();
    frmVMBackupTargets = new TfrmVMBackupTargets();
    frmVMBackupSchedules = new TfrmVMBackupSchedules();
    frmVMBackupLog = new TfrmVMBackupLog();
    frmVMBackupEmailSettings = new TfrmVMBackupEmailSettings();
    frmVMBackupArchive = new TfrmVMBackupArchive();
}

std::vector<TLongLivedWindow*> LongLivedWindows() {
    std::vector<TLongLivedWindow*> windows{frmVMBackupStart, frmVMSelectionList,       frmVMOptions,
                                           frmVMBackupJobs,  frmVMBackupTargets,       frmVMBackupSchedules,
                                           frmVMBackupLog,   frmVMBackupEmailSettings, frmVMBackupArchive};
    // Dropping nulls means that before creation, or partway through it, the list holds only the
    // windows that exist.
    std::erase(windows, nullptr);
    return windows;
}

void DestroyLongLivedWindows() {
    std::vector<TLongLivedWindow*> windows = LongLivedWindows();
    // Frees windows in reverse creation order, so the main window, created first, is deleted last.
    std::reverse(windows.begin(), windows.end());
    for (TLongLivedWindow* window : windows)
        delete window;
    // Nulling afterwards keeps LongLivedWindows and WindowForType from reaching freed windows.
    frmVMBackupStart = nullptr;
    frmVMSelectionList = nullptr;
    frmVMOptions = nullptr;
    frmVMBackupJobs = nullptr;
    frmVMBackupTargets = nullptr;
    frmVMBackupSchedules = nullptr;
    frmVMBackupLog = nullptr;
    frmVMBackupEmailSettings = nullptr;
    frmVMBackupArchive = nullptr;
}

TLongLivedWindow* WindowForType(TfrmType type) {
    // A linear scan in creation order; the first window of the type is returned.
    for (TLongLivedWindow* window : LongLivedWindows())
        if (window->FormType() == type)
            return window;
    return nullptr;
}
