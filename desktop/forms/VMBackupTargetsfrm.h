#pragma once

#include "desktop/forms/NavigableWindow.h"

// The backup targets window: the disks backups go to, and the import of earlier backups.
class TfrmVMBackupTargets : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupTargets();
};
