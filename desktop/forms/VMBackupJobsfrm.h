#pragma once

#include "desktop/forms/NavigableWindow.h"

// The backup jobs window: which machines are backed up on which schedules.
class TfrmVMBackupJobs : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupJobs();
};
