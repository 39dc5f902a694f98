#pragma once

#include "util/FileIoSeam.h"
#include "worker/jobrecord/JobWorker.h"

#include <string>

// Before a scheduled backup reuses its rotation slot (the job's archive folder), every archive that the
// slot's folder holds, however its row spells the folder, is removed from the disk and its rows are marked
// deleted; what of an archive stays (logged, and named in its row with what was removed) keeps it from
// being marked, and keeps the slot from taking a new archive. The name of the first of its own that
// stayed; empty when the slot is free. What an archive did not make stays in the folder and does not count.
// pSeam replaces the removal of each file row's file, as it does a deletion's.
std::string ProcessDeleteBeforeRotate(const TjobWorker& job, const TFileIoSeam* pSeam = nullptr);
// Records an archive whose removal was cut short (its row says deleted while it is not marked so) as its
// folder shows it: when nothing it made is left, what is left of the folder goes as a deletion removes it
// and it is marked deleted with the deletion's outcome; otherwise its row says that its removal was cut
// short and what of it stays.
void RecordCutShortRemoval(int id);
