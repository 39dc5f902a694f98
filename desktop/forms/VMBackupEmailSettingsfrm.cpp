/*
 * Gives the e-mail settings window its form type, object name and title.
 */
#include "desktop/forms/VMBackupEmailSettingsfrm.h"

TfrmVMBackupEmailSettings::TfrmVMBackupEmailSettings()
    : TNavigableWindow(C_frmVMBackupEmailSettings, "frmVMBackupEmailSettings",
                       QStringLiteral("Email Settings")) {}
