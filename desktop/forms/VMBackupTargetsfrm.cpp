/*
 * Gives the targets window its form type, object name and title.
 */
#include "desktop/forms/VMBackupTargetsfrm.h"

TfrmVMBackupTargets::TfrmVMBackupTargets()
    : TNavigableWindow(C_frmVMBackupTargets, "frmVMBackupTargets", QStringLiteral("Backup Targets")) {}
