#pragma once

#include "desktop/navigation/FocusTree.h"

#include <vector>

class TLongLivedWindow;
class TfrmVMBackupStart;
class TfrmVMSelectionList;
class TfrmVMOptions;
class TfrmVMBackupTargets;
class TfrmVMBackupSchedules;
class TfrmVMBackupLog;
class TfrmVMBackupEmailSettings;
class TfrmVMBackupArchive;

// The registry of the nine long-lived windows, one of each, created once at start and kept until the
// process ends. The windows find one another by type through the lookup this registry gives their base;
// the jobs window, which two other windows call, has its pointer frmVMBackupJobs in its own header.
inline TfrmVMBackupStart* frmVMBackupStart = nullptr;
inline TfrmVMSelectionList* frmVMSelectionList = nullptr;
inline TfrmVMOptions* frmVMOptions = nullptr;
inline TfrmVMBackupTargets* frmVMBackupTargets = nullptr;
inline TfrmVMBackupSchedules* frmVMBackupSchedules = nullptr;
inline TfrmVMBackupLog* frmVMBackupLog = nullptr;
inline TfrmVMBackupEmailSettings* frmVMBackupEmailSettings = nullptr;
inline TfrmVMBackupArchive* frmVMBackupArchive = nullptr;

// Creates the nine windows, hidden, in this order: the main window first, then the selection, Options,
// jobs, targets, schedule editor, log, e-mail settings and archive windows.
void CreateLongLivedWindows();
// Frees them (the end of the program body, and tests).
void DestroyLongLivedWindows();
// The windows in the order they were created; empty before CreateLongLivedWindows.
std::vector<TLongLivedWindow*> LongLivedWindows();
// The window of a type; nullptr for a type that no window has.
TLongLivedWindow* WindowForType(TfrmType type);
