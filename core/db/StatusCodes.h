#pragma once

// The codes of the application database's lookup tables, as the status, process and level columns store
// them. The numbers never change, and every code written must have its row in its table: the desktop
// application's lists join on them and leave out rows whose code has none.

// BackupStatus: the outcome of the last job on an archive (BackupArchive.Status) and the status of an
// activity-log row.
enum TBackupStatus : int {
    bsSuccess = 1,
    bsFailed = 2,
    bsRunning = 3,    // the archive row of a backup has just been made
    bsProcessing = 4, // a job is working on the archive
    bsDeleted = 5,
    bsRestored = 6,
    bsImported = 7,
    bsCompressed = 8,
    bsDecompressed = 9
};

// BackupProcess: what an activity-log row is about.
enum TBackupProcess : int {
    bpStart = 1, // the start of a job or of a copy pass
    bpProgress = 2,
    bpSnapshotTaken = 3,
    bpSnapshotRemoved = 4,
    bpBackup = 5,   // a file backed up
    bpDelete = 6,   // a file deleted
    bpRestore = 7,  // a file restored
    bpFinished = 8, // the end of a job and its notification mail
    bpDiscovered = 9,
    bpCompressing = 10,
    bpDecompressing = 11
};

// The Level of an activity-log row.
enum TLogLevel : int { llSummary = 0, llDetail = 1 };
