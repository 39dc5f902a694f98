/*
 * Gives the archive window its form type, object name and title.
 */
#include "desktop/forms/VMBackupArchivefrm.h"

TfrmVMBackupArchive::TfrmVMBackupArchive()
    : TNavigableWindow(C_frmVMBackupArchive, "frmVMBackupArchive", QStringLiteral("Backup Archive")) {}
