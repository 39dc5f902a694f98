/*
 * Keeps the navigation history as a vector of moves and a current index, and walks it for Back and
 * Forward by running the action stored in an entry. Each walk records the `old` window of the
 * entry it ran, which FormShownByLastGo reports.
 */
#include "desktop/navigation/FocusTree.h"

#include <utility>

namespace {

TfrmType gShownByLastGo = C_frmUndefined;

bool IsCurrentEntryNavigable() {
    return FocusIndex >= 0 && FocusIndex < static_cast<int>(FocusTree.size()) &&
           FocusTree[FocusIndex].old != C_frmUndefined;
}

// Runs the action of one entry; a copy is run, so an action that records a new move cannot pull the
// entry out from under itself.
void RunEntry(size_t index) {
    const tFocus entry = FocusTree[index];
    // Set before the action runs, so the action already sees the window it shows.
    gShownByLastGo = entry.old;
    if (entry.reference)
        entry.reference();
}

} // namespace

void ResetFocusTree() {
    FocusTree.clear();
    FocusIndex = -1;
    gShownByLastGo = C_frmUndefined;
}

void AddToFocusTree(TfrmType old, TfrmType new_, TSimpleProcedure reference) {
    FocusTree.push_back(tFocus{old, new_, std::move(reference)});
    FocusIndex = static_cast<int>(FocusTree.size()) - 1;
}

TfrmType lastFocus() {
    if (FocusIndex < 0 || FocusIndex >= static_cast<int>(FocusTree.size()))
        return C_frmUndefined;
    return FocusTree[FocusIndex].old;
}

bool GotoLastForm() {
    if (!IsCurrentEntryNavigable())
        return false;
    RunEntry(FocusIndex);
    FocusIndex = FocusIndex - 1;
    return true;
}

bool GotoNextForm() {
    const int count = static_cast<int>(FocusTree.size());
    if (!IsCurrentEntryNavigable() || FocusIndex >= count - 2)
        return false;
    FocusIndex = FocusIndex + 1;
    // With four entries and index 1 the check passes, the index becomes 2 and entry 3 runs; at
    // index 2 it returns false.
    RunEntry(FocusIndex + 1);
    return true;
}

TfrmType FormShownByLastGo() {
    return gShownByLastGo;
}
