#pragma once

#include "desktop/forms/NavigableWindow.h"

// The backup archive window: every archive, the running job's progress, and requests on an archive.
class TfrmVMBackupArchive : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupArchive();
};
