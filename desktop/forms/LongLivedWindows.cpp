/*
 * Holds the single instance of each long-lived window in its global pointer. Creation fills every
 * pointer in a fixed order. Enumeration lists only the pointers currently set. Destruction frees
 * the windows in the reverse order and clears every pointer. Lookup by form type scans the
 * enumerated list.
 */
#include "desktop/forms/LongLivedWindows.h"

#include "desktop/forms/VMBackupArchivefrm.h"
#include "desktop/forms/VMBackupEmailSettingsfrm.h"
#include "desktop/forms/VMBackupJobsfrm.h"
#include "desktop/forms/VMBackupLogfrm.h"
#include "desktop/forms/VMBackupSchedulesfrm.h"
#include "desktop/forms/VMBackupStartfrm.h"
#include "desktop/forms/VMBackupTargetsfrm.h"
#include "desktop/forms/VMOptionsfrm.h"
#include "desktop/forms/VMSelectionListfrm.h"

#include <algorithm>

void CreateLongLivedWindows() {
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
    // A pointer that is still null, for example before CreateLongLivedWindows has run, is dropped,
    // so callers can dereference every entry.
    std::erase(windows, nullptr);
    return windows;
}

void DestroyLongLivedWindows() {
    std::vector<TLongLivedWindow*> windows = LongLivedWindows();
    // Windows are freed in the reverse of their creation order.
    std::reverse(windows.begin(), windows.end());
    for (TLongLivedWindow* window : windows)
        delete window;
    // Clearing the pointers makes a later LongLivedWindows() return an empty list instead of freed
    // objects.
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
    for (TLongLivedWindow* window : LongLivedWindows())
        if (window->FormType() == type)
            return window;
    // Returns nullptr when no listed window has that form type; otherwise the first match wins.
    return nullptr;
}
