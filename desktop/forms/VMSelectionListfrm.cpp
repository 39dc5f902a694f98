/*
 * Gives the machine selection window its form type, object name and title.
 */
#include "desktop/forms/VMSelectionListfrm.h"

TfrmVMSelectionList::TfrmVMSelectionList()
    : TNavigableWindow(C_frmVMSelectionList, "frmVMSelectionList",
                       QStringLiteral("Select a virtual Machine to backup")) {}
