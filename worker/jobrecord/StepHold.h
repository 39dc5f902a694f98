#pragma once

// The steps of a job at which a build made for the tests can hold the worker, so that a test ends it at
// exactly that point (a kill, a power cut) or changes what lies around it (a lock on the database) and lets
// it go on. TOLVANE_TEST_HOLD_STEP names the step; the worker waits there until the file that
// TOLVANE_TEST_STALL_RELEASE names exists (without one, for as long as the launch lives), and says that it
// is there by making a file of that name with ".held" added. Programs built otherwise hold nowhere.
namespace TStepHold {

inline constexpr const char* cTaken = "taken";                       // a queue row became the current job
inline constexpr const char* cArchiveRowAdded = "archive row added"; // a backup's row, before its mark
inline constexpr const char* cZipRunning = "zip running";            // zip has started packing
inline constexpr const char* cZipChecked = "zip checked";            // the zip holds every file
inline constexpr const char* cUnzipped = "unzipped";                 // every member is out of the zip
inline constexpr const char* cZipRemoved = "zip removed";            // a decompressed archive's zip is gone
inline constexpr const char* cDeletedMark = "deleted mark";          // a deletion's outcome, before its mark
// Nothing of an archive is left but its folder (a deletion) or its row's deleted mark (a rotation's removal).
inline constexpr const char* cArchiveEmptied = "archive emptied";

// Holds here when the step is the one named.
void At(const char* sStep);
// Holds until the release file exists, and says so as At does.
void UntilReleased();

} // namespace TStepHold
