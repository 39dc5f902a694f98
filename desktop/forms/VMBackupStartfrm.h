#pragma once

#include "desktop/forms/LongLivedWindow.h"

// The main window: the first window the user sees, opened centred; "Options" leads to the Options window.
class TfrmVMBackupStart : public TLongLivedWindow {
    Q_OBJECT
public:
    TfrmVMBackupStart();

private:
    void ShowAllBtnClick();
};
