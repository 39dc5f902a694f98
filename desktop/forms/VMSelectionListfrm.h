#pragma once

#include "desktop/forms/NavigableWindow.h"

// The virtual machine selection window: the machines VMware Fusion has registered; adds one to the jobs.
class TfrmVMSelectionList : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMSelectionList();
};
