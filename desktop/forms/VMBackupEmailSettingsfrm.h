#pragma once

#include "desktop/forms/NavigableWindow.h"

// The e-mail settings window: the notification settings and a test mail.
class TfrmVMBackupEmailSettings : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupEmailSettings();
};
