/*
 * Tests the TAppDB calls for backup targets against a fresh database in a temporary folder:
 * adding, listing, looking up and removing targets, and how the default target in the System table
 * is set. Each test builds the schema, connects and updates it before use. It then checks rows
 * directly through TSqlStatement and messages through AppLog. Target builds a local, writable APFS
 * record whose unParsed text follows the shape of a mount output line.
 */
#include "tests/support/TestSupport.h"

#include "db/AppDB.h"
#include "db/AppDBBackupTargets.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "process/ProcessSettings.h"

#include <gtest/gtest.h>

namespace {

class BackupTargetsTest : public ::testing::Test {
protected:
    TCoreFixtureState state;

    BackupTargetsTest() {
        // Set before DatabasePath is asked for, so the database file lands in this test's
        // temporary folder; the trailing slash is part of the value.
        sUserAppSupportPath = state.temp.Path() + "/";
        // The schema is made at version 1 before connecting, then brought to SQLDatabaseVersion,
        // so the tests work on tables of the current version.
        TSchema::CreateVersion1(TAppDB::DatabasePath());
        TAppDB::connectToSQLDatabase();
        TAppDB::UpdateSQLDatabase(TAppDB::SQLDatabaseVersion());
    }

    static std::string DefaultTarget() {
        TSqlStatement q(TAppDB::Connection(), "SELECT \"defaultTarget\" FROM \"System\"");
        // "<no row>" tells a missing System row apart from an empty default.
        return q.Step() ? q.Text(0) : "<no row>";
    }

    static int64_t RowCount() {
        TSqlStatement q(TAppDB::Connection(), "SELECT count(*) FROM \"BackupTargets\"");
        // -1 marks a query that gave no row.
        return q.Step() ? q.Int(0) : -1;
    }

    static TMountRecord Target(const std::string& sMountPoint, const std::string& sNode) {
        TMountRecord r;
        r.NodeName = sNode;
        r.mountPoint = sMountPoint;
        r.fileSystem = TFileSystemType::fsAPFS;
        r.options = "apfs, local, journaled";
        r.bLocal = true;
        r.bReadOnly = false;
        r.unParsed = sNode + " on " + sMountPoint + " (apfs, local, journaled)";
        return r;
    }
};

TEST_F(BackupTargetsTest, FirstTargetBecomesTheDefault) {
    EXPECT_FALSE(TAppDB::hasBackupTargets());
    EXPECT_EQ(DefaultTarget(), "");
    TAppDB::addBackupTarget(Target("/Volumes/First", "/dev/disk2s1"));
    EXPECT_EQ(DefaultTarget(), "/Volumes/First");
    TAppDB::addBackupTarget(Target("/Volumes/Second", "/dev/disk3s1"));
    EXPECT_EQ(DefaultTarget(), "/Volumes/First");
    EXPECT_TRUE(TAppDB::hasBackupTargets());
    // The mount points are expected in the order they were added.
    EXPECT_EQ(TAppDB::readBackupTargets(), (TTarget{"/Volumes/First", "/Volumes/Second"}));
}

TEST_F(BackupTargetsTest, StoredRecordReadsBackWhole) {
    // Quotes and a semicolon in the mount point must be stored and read back as plain text,
    // without changing the statement.
    TMountRecord r = Target("/Volumes/It's \"quoted\"; DROP TABLE x", "//user@host/share");
    r.fileSystem = TFileSystemType::fsSamba;
    r.bLocal = false;
    r.bReadOnly = true;
    r.options = "smbfs, nodev, read-only";
    TAppDB::addBackupTarget(r);
    const TMountRecord back = TAppDB::MountRecordForMountPoint(r.mountPoint);
    EXPECT_EQ(back.mountPoint, r.mountPoint);
    EXPECT_EQ(back.NodeName, r.NodeName);
    EXPECT_EQ(back.fileSystem, TFileSystemType::fsSamba);
    EXPECT_EQ(back.options, r.options);
    EXPECT_FALSE(back.bLocal);
    EXPECT_TRUE(back.bReadOnly);
    EXPECT_EQ(back.unParsed, r.unParsed);
    TSqlStatement q(TAppDB::Connection(),
                    "SELECT \"local\", \"readOnly\", \"fileSystem\" FROM \"BackupTargets\"");
    ASSERT_TRUE(q.Step());
    // local and readOnly are kept as "N" and "Y" text, and the file system as its integer value.
    EXPECT_EQ(q.Text(0), "N");
    EXPECT_EQ(q.Text(1), "Y");
    EXPECT_EQ(q.Int(2), 14);
}

TEST_F(BackupTargetsTest, DuplicateMountPointUpdatesTheRow) {
    TAppDB::addBackupTarget(Target("/Volumes/Backup", "/dev/disk2s1"));
    TMountRecord again = Target("/Volumes/Backup", "/dev/disk5s1");
    again.fileSystem = TFileSystemType::fsHFS;
    again.bReadOnly = true;
    TAppDB::addBackupTarget(again);
    // Adding an existing mount point overwrites that row's details in place instead of adding a
    // second row.
    EXPECT_EQ(RowCount(), 1);
    const TMountRecord back = TAppDB::MountRecordForMountPoint("/Volumes/Backup");
    EXPECT_EQ(back.NodeName, "/dev/disk5s1");
    EXPECT_EQ(back.fileSystem, TFileSystemType::fsHFS);
    EXPECT_TRUE(back.bReadOnly);
    const std::vector<std::string> log = AppLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "The mountPoint /Volumes/Backup is already in our database, updating details.");
    // Letter case counts: this is another target.
    TAppDB::addBackupTarget(Target("/Volumes/BACKUP", "/dev/disk6s1"));
    EXPECT_EQ(RowCount(), 2);
}

TEST_F(BackupTargetsTest, UnknownMountPointGivesTheStartingRecord) {
    TAppDB::addBackupTarget(Target("/Volumes/Backup", "/dev/disk2s1"));
    for (const std::string& mp :
         {std::string("/Volumes/Missing"), std::string("/volumes/backup"), std::string()}) {
        const TMountRecord r = TAppDB::MountRecordForMountPoint(mp);
        EXPECT_EQ(r.mountPoint, "");
        EXPECT_EQ(r.NodeName, "");
        EXPECT_EQ(r.options, "");
        EXPECT_EQ(r.unParsed, "");
        EXPECT_EQ(r.fileSystem, TFileSystemType::fsUndefined);
        // The starting record has bLocal and bReadOnly both true and no file system; lookup
        // matches the mount point exactly, so a different case or an empty string finds nothing.
        EXPECT_TRUE(r.bLocal);
        EXPECT_TRUE(r.bReadOnly);
    }
}

TEST_F(BackupTargetsTest, RemoveDeletesTheRowAndKeepsTheDefault) {
    TAppDB::addBackupTarget(Target("/Volumes/A", "/dev/disk2s1"));
    TAppDB::addBackupTarget(Target("/Volumes/B", "/dev/disk3s1"));
    // Only the mount point picks the row; the node name is left empty.
    TAppDB::removeBackupTarget(Target("/Volumes/A", ""));
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{"/Volumes/B"});
    // The default still names the removed target, so removing neither clears nor moves it.
    EXPECT_EQ(DefaultTarget(), "/Volumes/A");

    TAppDB::removeBackupTarget(Target("/Volumes/Gone", ""));
    EXPECT_EQ(RowCount(), 1);
    // An unknown mount point changes no rows and only logs this message.
    EXPECT_EQ(AppLog().back(),
              "Unable to delete record as could not find mountPoint for /Volumes/Gone in removeBackupTarget");

    TAppDB::removeBackupTarget(Target("/Volumes/B", ""));
    EXPECT_FALSE(TAppDB::hasBackupTargets());
    // With the list empty again, the next target added becomes the default.
    TAppDB::addBackupTarget(Target("/Volumes/C", "/dev/disk4s1"));
    // The default still held "/Volumes/A" before this add, so the choice rests on the table being
    // empty, not on the default being blank.
    EXPECT_EQ(DefaultTarget(), "/Volumes/C");
}

} // namespace
