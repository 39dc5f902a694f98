/*
 * Builds the main window on the long-lived window base rather than the navigable one. It has a
 * single fixed-position Options button that moves to the Options window.
 */
#include "desktop/forms/VMBackupStartfrm.h"

#include <QPushButton>

TfrmVMBackupStart::TfrmVMBackupStart()
    : TLongLivedWindow(C_frmVMBackupHome, "frmVMBackupStart",
                       QStringLiteral("Tolvane - Backups of your virtual machines, on your schedule")) {
    auto* options = new QPushButton(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("ShowAllBtn"));
    options->setGeometry(528, 461, 96, 24);
    OnClick(options, "ShowAllBtnClick", [this] { ShowAllBtnClick(); });
}

void TfrmVMBackupStart::ShowAllBtnClick() {
    MoveTo(C_frmVMOptions);
}
