-- Schema of the application database at version 1. The template and every test database start from
-- this script; the upgrades of the database layer bring it to the current version.
-- Flags, 64-bit sizes and date-times are text, so that they come back exactly as written.

CREATE TABLE "System" (
    "DatabaseVersion" INTEGER NOT NULL,
    "DefaultUserID" TEXT NOT NULL DEFAULT '',
    "DefaultGroup" TEXT NOT NULL DEFAULT '',
    "FullName" TEXT NOT NULL DEFAULT '',
    "ScheduleLastID" INTEGER NOT NULL DEFAULT 0,
    "JobLastID" INTEGER NOT NULL DEFAULT 0,
    "defaultTarget" TEXT NOT NULL DEFAULT '',
    "senderName" TEXT NOT NULL DEFAULT '',
    "senderAddress" TEXT NOT NULL DEFAULT '',
    "recipientName" TEXT NOT NULL DEFAULT '',
    "recipientAddress" TEXT NOT NULL DEFAULT '',
    "smtpServer" TEXT NOT NULL DEFAULT '',
    "smtpServerPort" INTEGER NOT NULL DEFAULT 0,
    "smtpServerEncryption" INTEGER NOT NULL DEFAULT 0,
    "smtpLoginID" TEXT NOT NULL DEFAULT '',
    "smtpPassword" TEXT NOT NULL DEFAULT '',
    "emailOnSuccess" TEXT NOT NULL DEFAULT 'N',
    "emailOnFail" TEXT NOT NULL DEFAULT 'N',
    "emailOnWarning" TEXT NOT NULL DEFAULT 'N',
    "emailSuccess" TEXT NOT NULL DEFAULT '',
    "emailFail" TEXT NOT NULL DEFAULT '',
    "emailWarning" TEXT NOT NULL DEFAULT ''
);

CREATE TABLE "VirtualMachines" (
    "VMID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "UUID.Bios" TEXT,
    "Vmx" TEXT,
    "Name" TEXT,
    "Comment" TEXT NOT NULL DEFAULT '',
    "Deleted" TEXT NOT NULL DEFAULT 'N'
);
CREATE INDEX "VirtualMachines_Vmx" ON "VirtualMachines" ("Vmx");

CREATE TABLE "Log" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "BackupDateTime" TEXT,
    "VMID" INTEGER,
    "Process" INTEGER,
    "Status" INTEGER,
    "Level" INTEGER,
    "Description" TEXT
);
CREATE INDEX "Log_VMID" ON "Log" ("VMID", "ID");

CREATE TABLE "BackupStatus" (
    "ID" INTEGER PRIMARY KEY,
    "Description" TEXT NOT NULL DEFAULT ''
);
INSERT INTO "BackupStatus" ("ID", "Description") VALUES
    (1, 'Success'), (2, 'Failed'), (3, 'Running'), (4, 'Processing'), (5, 'Deleted'), (6, 'Restored');

CREATE TABLE "BackupProcess" (
    "ID" INTEGER PRIMARY KEY,
    "Description" TEXT NOT NULL DEFAULT ''
);
INSERT INTO "BackupProcess" ("ID", "Description") VALUES
    (1, 'Start'), (2, 'Progress'), (3, 'Snapshot taken'), (4, 'Snapshot removed'), (5, 'Backup'),
    (6, 'Delete'), (7, 'Restore'), (8, 'Finished');

CREATE TABLE "BackupArchive" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "BackupDateTime" TEXT,
    "VMID" INTEGER,
    "ScheduleID" INTEGER,
    "Type" INTEGER,
    "Status" INTEGER,
    "Volume" TEXT,
    "TotalSize" TEXT,
    "ProcessedSize" TEXT NOT NULL DEFAULT '0',
    "SourcePath" TEXT,
    "TargetPath" TEXT,
    "Duration" INTEGER NOT NULL DEFAULT 0,
    "Info" TEXT NOT NULL DEFAULT '',
    "ProcessingFile" TEXT NOT NULL DEFAULT '',
    "FileSize" TEXT NOT NULL DEFAULT '0',
    "FileCount" INTEGER NOT NULL DEFAULT 0,
    "HashCalc" INTEGER NOT NULL DEFAULT 0,
    "Compressed" TEXT NOT NULL DEFAULT 'N',
    "Comment" TEXT NOT NULL DEFAULT '',
    "Deleted" TEXT NOT NULL DEFAULT 'N'
);
CREATE INDEX "BackupArchive_VMID" ON "BackupArchive" ("VMID", "BackupDateTime");
CREATE INDEX "BackupArchive_TargetPath" ON "BackupArchive" ("TargetPath", "ID");

CREATE TABLE "BackupArchiveDetails" (
    "BackupArchiveID" INTEGER NOT NULL,
    "ID" INTEGER NOT NULL,
    "FileName" TEXT,
    "FileSize" TEXT,
    "HashType" INTEGER NOT NULL DEFAULT 0,
    "Hash" TEXT NOT NULL DEFAULT '',
    "Deleted" TEXT NOT NULL DEFAULT 'N',
    PRIMARY KEY ("BackupArchiveID", "ID")
);

CREATE TABLE "Schedules" (
    "ID" INTEGER PRIMARY KEY,
    "Description" TEXT,
    "Type" INTEGER,
    "Date" TEXT NOT NULL DEFAULT '',
    "RepeatAfter" INTEGER NOT NULL DEFAULT 0,
    "RepeatTimes" INTEGER NOT NULL DEFAULT 0,
    "Quota" INTEGER NOT NULL DEFAULT 0,
    "Unlimited" TEXT NOT NULL DEFAULT 'N',
    "Days" TEXT NOT NULL DEFAULT '',
    "TargetVolume" TEXT NOT NULL DEFAULT '',
    "Deleted" TEXT NOT NULL DEFAULT 'N'
);

CREATE TABLE "Jobs" (
    "ID" INTEGER NOT NULL,
    "ScheduleID" INTEGER NOT NULL,
    "VMID" INTEGER,
    "Rotation" INTEGER NOT NULL DEFAULT 0,
    "Scheduled" TEXT NOT NULL DEFAULT '',
    "ScheduledRan" TEXT NOT NULL DEFAULT 'N',
    "lastRun" TEXT NOT NULL DEFAULT '',
    "lastRunStatus" INTEGER NOT NULL DEFAULT 0,
    "lastRunFinished" TEXT NOT NULL DEFAULT '',
    "Deleted" TEXT NOT NULL DEFAULT 'N',
    PRIMARY KEY ("ID", "ScheduleID")
);
CREATE INDEX "Jobs_VMID" ON "Jobs" ("VMID");

CREATE TABLE "WorkQueue" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "DateTime" TEXT,
    "JobType" INTEGER,
    "VMID" INTEGER,
    "JobID" INTEGER NOT NULL DEFAULT 0,
    "ScheduleID" INTEGER NOT NULL DEFAULT 0,
    "ArchiveID" INTEGER NOT NULL DEFAULT 0,
    "TargetPath" TEXT NOT NULL DEFAULT ''
);
CREATE INDEX "WorkQueue_Order" ON "WorkQueue" ("DateTime", "ID");
CREATE INDEX "WorkQueue_VMID" ON "WorkQueue" ("VMID", "JobType");

CREATE TABLE "BackupTargets" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "NodeName" TEXT,
    "fileSystem" INTEGER,
    "options" TEXT,
    "local" TEXT,
    "readOnly" TEXT,
    "mountPoint" TEXT,
    "unParsed" TEXT
);
CREATE INDEX "BackupTargets_mountPoint" ON "BackupTargets" ("mountPoint");

INSERT INTO "System" ("DatabaseVersion", "ScheduleLastID", "JobLastID") VALUES (1, 0, 0);
