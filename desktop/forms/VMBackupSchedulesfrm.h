#pragma once

#include "desktop/forms/NavigableWindow.h"

// The schedule editor: the schedules of "schedules.ini", one edited at a time.
class TfrmVMBackupSchedules : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupSchedules();
};
