#include "forms/LongLivedWindows.h"

#include "forms/VMBackupArchivefrm.h"
#include "forms/VMBackupEmailSettingsfrm.h"
#include "forms/VMBackupJobsfrm.h"
#include "forms/VMBackupLogfrm.h"
#include "forms/VMBackupSchedulesfrm.h"
#include "forms/VMBackupStartfrm.h"
#include "forms/VMBackupTargetsfrm.h"
#include "forms/VMOptionsfrm.h"
#include "forms/VMSelectionListfrm.h"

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
    std::erase(windows, nullptr);
    return windows;
}

void DestroyLongLivedWindows() {
    std::vector<TLongLivedWindow*> windows = LongLivedWindows();
    std::reverse(windows.begin(), windows.end());
    for (TLongLivedWindow* window : windows)
        delete window;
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
    return nullptr;
}
