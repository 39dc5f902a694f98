#pragma once

#include "db/BackupArchiveRecord.h"
#include "desktop/archive/ArchiveSummary.h"

#include <functional>

class QLabel;

// The details and notes dialogs' heading: reads the archive and its machine and, unless there is no such
// archive, shows the machine, the start time and the total size in the three labels and hands the heading
// to more. Gives the archive's row (VMID 0 when there is none).
TBackupArchiveRecord ShowArchiveHeading(int ArchiveID, QLabel* machine, QLabel* backupDate, QLabel* size,
                                        const std::function<void(const TArchiveHeading&)>& more);
