#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The navigation history that the Back and Forward buttons of every long-lived window walk. It knows no
// window: each entry carries the action that shows the window that was left. Main thread only.

// The navigable windows.
enum TfrmType : std::uint8_t {
    C_frmUndefined = 0,
    C_frmVMSelectionList = 1,
    C_frmVMBackupJobs = 2,
    C_frmVMBackupTargets = 3,
    C_frmVMBackupSchedules = 4,
    C_frmVMBackupArchive = 5,
    C_frmVMBackupLog = 6,
    C_frmVMBackupEmailSettings = 7,
    C_frmVMBackupHelp = 8,
    C_frmVMOptions = 9,
    C_frmVMBackupHome = 10
};

// An action without arguments or result; the history entry keeps it (and what it captured) alive.
using TSimpleProcedure = std::function<void()>;

// One move: the window that was left, the window that was opened, and the action that shows the first
// one again at its current place.
struct tFocus {
    TfrmType old = C_frmUndefined;
    TfrmType new_ = C_frmUndefined;
    TSimpleProcedure reference;
};

// The moves in the order they were made; entries are only ever appended.
inline std::vector<tFocus> FocusTree;
// The current entry; -1 while the history is empty.
inline int FocusIndex = -1;

// Empties the history (every start of the program).
void ResetFocusTree();
// Appends one entry and makes it the current one.
void AddToFocusTree(TfrmType old, TfrmType new_, TSimpleProcedure reference);
// The window from which the current one was opened; C_frmUndefined with an empty history.
TfrmType lastFocus();
// Back: runs the current entry's action and steps the index back. False when there is nothing to go to.
bool GotoLastForm();
// Forward: steps the index on and runs the action of the entry after the new current one. False unless
// at least two entries follow the current one.
bool GotoNextForm();
// The window that the action run by the last successful Back or Forward showed (the `old` of its entry),
// so that the caller hides itself only when another window took its place.
TfrmType FormShownByLastGo();
