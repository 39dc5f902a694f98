/*
 * Gives the jobs window its form type, object name and title.
 */
#include "desktop/forms/VMBackupJobsfrm.h"

TfrmVMBackupJobs::TfrmVMBackupJobs()
    : TNavigableWindow(C_frmVMBackupJobs, "frmVMBackupJobs", QStringLiteral("Define Backup Jobs")) {}
