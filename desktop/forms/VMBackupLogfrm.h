#pragma once

#include "desktop/forms/NavigableWindow.h"

// The activity log window: the rows of the Log table, newest first.
class TfrmVMBackupLog : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupLog();
};
