/*
 * Gives the schedule editor its form type, object name and title.
 */
#include "desktop/forms/VMBackupSchedulesfrm.h"

TfrmVMBackupSchedules::TfrmVMBackupSchedules()
    : TNavigableWindow(C_frmVMBackupSchedules, "frmVMBackupSchedules", QStringLiteral("Backup Schedules")) {}
