#pragma once

#include "vmware/vmInventory.h"

#include <string>
#include <vector>

// Which registered machines the selection window lists, and which one it selects after a refresh.

// An inventory entry is listed when it has a display name and its .vmx file exists.
bool IsListable(const TvmInventoryData& entry);

// The listed entries of one inventory, in its order.
TvmList ListableEntries(const TvmList& list);

// The row to select after the list was rebuilt: the row selected before (iPrevious, -1 for none) when the
// list still has it, else the first row; -1 for an empty list.
int SelectionAfterRefresh(int iPrevious, int iCount);
