/*
 * Turns the gap between two times into the log's duration text.
 */
#include "worker/backup/BackupFileTools.h"

#include "db/AppDBArchive.h"
#include "util/Formatting.h"

std::string humanReadableTimeSpan(TDateTime t1, TDateTime t2) {
    return DurationSecondsToString(TAppDB::WholeSecondsBetween(t2, t1));
}
