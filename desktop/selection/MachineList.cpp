/*
 * Filters inventory entries down to those the selection window can list, and picks the row to
 * select after the list is rebuilt.
 */
#include "desktop/selection/MachineList.h"

#include "util/FileSystem.h"

bool IsListable(const TvmInventoryData& entry) {
    return !entry.DisplayName.empty() && FileExists(entry.config);
}

TvmList ListableEntries(const TvmList& list) {
    TvmList listed;
    for (const TvmInventoryData& entry : list)
        if (IsListable(entry))
            listed.push_back(entry);
    return listed;
}

int SelectionAfterRefresh(int iPrevious, int iCount) {
    if (iCount <= 0)
        return -1;
    // With 3 rows now, a previous row of 3 falls back to 0, while a previous row of 2 stays 2.
    if (iPrevious < 0 || iCount < iPrevious + 1)
        return 0;
    return iPrevious;
}
