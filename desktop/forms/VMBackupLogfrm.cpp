/*
 * Gives the activity log window its form type, object name and title.
 */
#include "desktop/forms/VMBackupLogfrm.h"

TfrmVMBackupLog::TfrmVMBackupLog()
    : TNavigableWindow(C_frmVMBackupLog, "frmVMBackupLog", QStringLiteral("Activity Log")) {}
