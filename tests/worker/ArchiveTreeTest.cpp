/*
 * Tests how the worker lays out backup archive folders on a target volume and clears the old
 * archive of a slot before it is reused. ArchiveTreeTest gives each test a temporary volume
 * holding the archive root, and a library folder where a host-ID script can be written. Its
 * helpers register numbered machines, build scheduled jobs and run setupBackupLocation through
 * Place. RotationCleanupTest adds one recorded archive, with its detail rows and files laid out on
 * disk, and runs ProcessDeleteBeforeRotate through Rotate. The checks cover the paths returned,
 * the files left or removed, the Deleted marks in the database and the last syslog line.
 */
#include "tests/support/DatabaseSupport.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/UndeletableFile.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "ini/IniFile.h"
#include "process/ProcessSettings.h"
#include "util/DateTime.h"
#include "worker/backup/ArchiveMetaDataFiles.h"
#include "worker/backup/ArchiveTree.h"
#include "worker/backup/RotationCleanup.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class ArchiveTreeTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    std::string volume;
    // Ends with "/", so subfolder names are appended to it directly, as in root + "ef/012/".
    std::string root;

    // Runs before each test: the program name and library path are process-wide settings, and the
    // library path ends in "/" so the script name appends directly.
    void SetUp() override {
        sProgName = "tolvaneWorker";
        volume = db.core.temp.Path() + "/Backup Disk";
        root = volume + "/Tolvane/Archive/";
        fs::create_directories(root);
        sAppLibraryPath = db.core.temp.Path() + "/lib/";
        fs::create_directories(sAppLibraryPath);
    }
    // printf turns the "\\n" written in C++ into a real newline. sOutput goes inside single quotes
    // unescaped, so it must not contain a quote.
    void HostScript(const std::string& sOutput) {
        const std::string script = sAppLibraryPath + "getHostID.sh";
        WriteFileText(script, "#!/bin/sh\nprintf '" + sOutput + "'\n");
        ::chmod(script.c_str(), 0755);
    }
    // Machines numbered 1 to n; the last one is returned.
    std::string Machines(int n) {
        // Holds the path of the last machine; for n = 12 that is "/VMs/vm12.vmwarevm/vm12.vmx",
        // with BIOS UUID "uuid-12" and name "Machine 12".
        std::string vmx;
        for (int i = 1; i <= n; ++i) {
            vmx = "/VMs/vm" + std::to_string(i) + ".vmwarevm/vm" + std::to_string(i) + ".vmx";
            TAppDB::AddVirtualMachine("uuid-" + std::to_string(i), vmx, "Machine " + std::to_string(i),
                                      false);
        }
        return vmx;
    }
    // The archive folder of a job whose machine folder takes its files.
    static TjobWorker Place(const TjobWorker& job) {
        std::string failure;
        // Tests that expect an empty target also come through here, so those failures leave
        // failure empty and are reported only in the syslog.
        const TjobWorker placed = setupBackupLocation(job, failure);
        EXPECT_EQ(failure, "");
        return placed;
    }
    // Job 1 on the fixture volume with a day-of-week schedule; scheduleID picks the slot folder
    // and quota bounds its rotation.
    TjobWorker Scheduled(const std::string& vmx, int scheduleID, int quota) {
        TjobWorker job;
        job.sVmx = vmx;
        job.JobType = jtBackup;
        job.ScheduleType = stDayOfWeek;
        job.JobID = 1;
        job.ScheduleID = scheduleID;
        job.Quota = quota;
        job.sTargetVolumeName = volume;
        return job;
    }
};

// The host script prints "ab-cd-ef", and its last part "ef" names the host folder; machine 12
// becomes "012" and schedule 3 becomes "Week/03".
TEST_F(ArchiveTreeTest, ScheduledSlotsRotateAndTheOldArchiveGoes) {
    HostScript("ab-cd-ef\\n");
    const std::string vmx = Machines(12);
    TAppDB::AddVMJob(1, 3, 12);
    const TjobWorker job = Scheduled(vmx, 3, 2);
    const std::string base = root + "ef/012/Week/03/";
    std::vector<std::string> targets;
    for (int run = 0; run < 3; ++run) {
        const TjobWorker placed = Place(job);
        targets.push_back(placed.sTarget);
        EXPECT_EQ(placed.sTargetJobBase, root + "ef/012/Week/03");
        EXPECT_TRUE(fs::is_directory(placed.sTarget));
    }
    // With quota 2 the three runs take rotations 01 and 02, then wrap back to 01.
    EXPECT_EQ(targets, (std::vector<std::string>{base + "01/", base + "02/", base + "01/"}));
    EXPECT_TRUE(fs::exists(root + "ef/012/vminfo.metadata"));
    EXPECT_TRUE(fs::exists(root + "ef/012/Machine 12.hint"));
    const TIniFile info(root + "ef/012/vminfo.metadata");
    EXPECT_EQ(info.ReadString("vm", "Vmx", ""), vmx);
    EXPECT_EQ(info.ReadString("vm", "UUIDBios", ""), "uuid-12");
    // After the third run, the Jobs row keeps the rotation it last used.
    EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(1, 3).Rotation, 1);
}

// No script is written, so there is no host level and the volume comes from the default target.
TEST_F(ArchiveTreeTest, OnDemandArchiveWithoutHost) {
    const std::string vmx = Machines(1);
    TjobWorker job;
    job.sVmx = vmx;
    job.JobType = jtOnDemand;
    job.ScheduleType = stOnDemand;
    TAppDB::setDefaultTarget(volume);
    const TjobWorker placed = Place(job);
    EXPECT_EQ(placed.sTargetVolumeName, volume);
    // The 15 extra characters are a 14-digit yyyymmddhhnnss folder name plus its trailing "/".
    ASSERT_EQ(placed.sTarget.size(), (root + "001/OnDemand/").size() + 15);
    EXPECT_TRUE(placed.sTarget.starts_with(root + "001/OnDemand/2"));
    EXPECT_EQ(placed.sTargetJobBase, "");
    EXPECT_EQ(placed.JobRotation, 0);
    EXPECT_TRUE(SysLogHas("Unable to run the getHostId script. Script could not be located."));
}

// The folder name of a moment ("yyyymmddhhnnss"), spelled out from its ISO text.
std::string FolderName(TDateTime dt) {
    // Keeps only the digits of the first 19 characters, e.g. "2024-12-31T23:59:57" gives
    // "20241231235957".
    std::string name;
    for (const char c : DateTimeToISO(dt).substr(0, 19))
        if (c >= '0' && c <= '9')
            name += c;
    return name;
}

// Two archives never share a folder: an on-demand folder that exists (even as a link) or that an archive
// row names, deleted or not, is passed over for the next free second, and is left as it was.
TEST_F(ArchiveTreeTest, OnDemandFoldersAreNeverShared) {
    const std::string vmx = Machines(1);
    TjobWorker job;
    job.sVmx = vmx;
    job.JobType = jtOnDemand;
    job.ScheduleType = stOnDemand;
    job.sTargetVolumeName = volume;
    const std::string onDemand = root + "001/OnDemand/";
    fs::create_directories(onDemand);
    // At a given moment, the names of its second and the next five: two folders, a link, two recorded (one
    // deleted), a folder again.
    const TDateTime moment = EncodeDateTime({2024, 12, 31, 23, 59, 57});
    std::vector<std::string> names;
    for (const char* name : {"20241231235957", "20241231235958", "20241231235959", "20250101000000",
                             "20250101000001", "20250101000002"})
        names.push_back(onDemand + name);
    const std::string elsewhere = db.core.temp.Path() + "/elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory(names[0]);
    // A link counts as taken; claiming it would write into elsewhere, which must stay empty.
    fs::create_directory_symlink(elsewhere, names[1]);
    // A recorded row blocks its folder even after it is marked deleted.
    const int recorded =
        TAppDB::AddBackupArchive(vmx, 0, bsSuccess, volume, names[2] + "/", stOnDemand, 0, moment);
    TAppDB::markBackupArchiveDeleted(recorded);
    TAppDB::AddBackupArchive(vmx, 0, bsSuccess, volume, names[3] + "/", stOnDemand, 0, moment);
    fs::create_directory(names[4]);
    fs::create_directory(names[5]);

    // Every taken name is passed over, and each claim takes the next free second.
    for (const char* expected : {"20250101000003", "20250101000004", "20250101000005"}) {
        const std::string target = ClaimOnDemandFolder(onDemand, moment);
        EXPECT_EQ(target, onDemand + expected + "/");
        // symlink_status is used so that a link to a directory does not count as a claimed folder.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(target))) << target;
    }
    EXPECT_TRUE(fs::is_empty(names[0]));
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // The job itself, at whatever second it runs now, passes over the folders of the seconds around it.
    const TDateTime now = Now();
    std::set<std::string> taken;
    for (int ahead = 0; ahead < 6; ++ahead) {
        const std::string name = onDemand + FolderName(IncMilliSeconds(now, ahead * 1000));
        fs::create_directory(name);
        taken.insert(name + "/");
    }
    const std::string target = Place(job).sTarget;
    ASSERT_EQ(target.size(), onDemand.size() + 15) << target;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(target))) << target;
    EXPECT_FALSE(taken.contains(target)) << target;
    // Names of equal length made of digits sort by time, so the target lies later than the first
    // taken second.
    EXPECT_GT(target, *taken.begin());
    for (const std::string& name : taken)
        EXPECT_TRUE(fs::is_empty(name)) << name;
}

TEST_F(ArchiveTreeTest, MissingRowsAndUnknownTypes) {
    // A script that prints nothing leaves out the host level.
    HostScript("");
    const std::string vmx = Machines(1);
    TjobWorker job = Scheduled(vmx, 7, 3);
    job.ScheduleType = stUndefined;
    // No Jobs row: rotation 0, nothing stored; no type level.
    EXPECT_EQ(Place(job).sTarget, root + "001/07/00/");
    EXPECT_TRUE(SysLogHas("getHostId script did not return a result."));

    TAppDB::AddVMJob(1, 7, 1);
    // From rotation 99, with quota 150, the next slot is 100. It is below the quota, so there is
    // no wrap, and it is written with three digits.
    db.Exec("UPDATE Jobs SET Rotation = 99");
    job.Quota = 150;
    EXPECT_EQ(Place(job).sTarget, root + "001/07/100/");
}

// An unknown vmx, then a target volume that is not there, both give an empty target with a syslog
// line.
TEST_F(ArchiveTreeTest, NoFolderWithoutAMachineOrATarget) {
    const std::string vmx = Machines(1);
    TjobWorker job = Scheduled("/unknown.vmx", 1, 1);
    EXPECT_EQ(Place(job).sTarget, "");
    EXPECT_EQ(
        SysLog().back(),
        "The vmx file /unknown.vmx has no vmid in our database, please reregister the VM in the job screen.");
    job = Scheduled(vmx, 1, 1);
    job.sTargetVolumeName = db.core.temp.Path() + "/not mounted";
    EXPECT_EQ(Place(job).sTarget, "");
    EXPECT_EQ(SysLog().back(), "Backup target " + job.sTargetVolumeName +
                                   "/Tolvane/Archive/ does not exist. Is the disk mounted?");
    // Placement does not create a target volume that is missing.
    EXPECT_FALSE(fs::exists(job.sTargetVolumeName));
}

TEST_F(ArchiveTreeTest, HostOutputCannotLeadOutOfTheTree) {
    // The last dash part is "..", so a host folder would climb out of the tree; placement gives no
    // target.
    HostScript("x-..\\n");
    const std::string vmx = Machines(1);
    TjobWorker job = Scheduled(vmx, 1, 1);
    job.ScheduleType = stOnDemand;
    job.JobType = jtOnDemand;
    EXPECT_EQ(Place(job).sTarget, "");
}

// Spaces are trimmed at the ends and '/', '?', ':' and ';' are dropped while '*' stays; ".." keeps
// its dots and just gains ".hint".
TEST(HintFileNameTest, Names) {
    const struct {
        const char* name;
        const char* hint;
    } cases[] = {{" Win 10 ", "Win 10.hint"},
                 {"a/b/c", "abc.hint"},
                 {"what? *really*: yes;no", "what really* yesno.hint"},
                 {"..", "...hint"},
                 {"back\\slash\\es", "backslash\\es.hint"}};
    for (const auto& c : cases)
        EXPECT_EQ(HintFileName(c.name), c.hint) << c.name;
}

class RotationCleanupTest : public ArchiveTreeTest {
protected:
    std::string folder;
    int archive = 0;

    void Archive(bool compressed) {
        Machines(1);
        // A weekly slot folder of host "host", machine 001, week 01, rotation 01.
        folder = root + "host/001/Week/01/01/";
        fs::create_directories(folder + "backupSnapshot");
        archive = TAppDB::AddBackupArchive("/VMs/vm1.vmwarevm/vm1.vmx", 1, bsSuccess, volume, folder,
                                           stDayOfWeek, 0, Now());
        const char* names[] = {"vm1.vmx", "disk.vmdk", "backupSnapshot/vm1.vmx",
                               "backupSnapshot/vm1-Snapshot1.vmem"};
        // Detail rows are numbered 1 to 4 within the archive.
        int line = 0;
        for (const char* name : names)
            TAppDB::AddFileToArchiveDetails(archive, ++line, name, 1, "");
        // The files are stored on disk with .vmx as .tvx, next to two metadata files and
        // unrelated.txt, which no row lists.
        for (const char* stored :
             {"vm1.tvx", "disk.vmdk", "backupSnapshot/vm1.tvx", "backupSnapshot/vm1-Snapshot1.vmem",
              "job.metadata", "jobmetadata.ini", "unrelated.txt"})
            WriteFileText(folder + stored, "x");
        if (compressed) {
            WriteFileText(folder + "vm1.zip", "zip");
            TAppDB::updateBackupArchiveCompressState(archive, "vm1.zip", true, 3);
        }
    }
    // Counts the detail rows that the cleanup marked deleted.
    long long MarkedLines() {
        return db.QueryInt("SELECT count(*) FROM BackupArchiveDetails WHERE Deleted = 'Y'");
    }
    // The rotation of the weekly slot of the first machine whose archive folder is sTarget.
    static std::string Rotate(const std::string& sTarget) {
        TjobWorker job;
        job.sVmx = "/VMs/vm1.vmwarevm/vm1.vmx";
        job.JobType = jtBackup;
        job.ScheduleType = stDayOfWeek;
        job.sTarget = sTarget;
        return ProcessDeleteBeforeRotate(job);
    }
};

TEST_F(RotationCleanupTest, PlainArchiveIsRemovedAndMarked) {
    Archive(false);
    Rotate(folder);
    // Recorded files go under their stored .tvx names, along with the snapshot folder and both
    // metadata files. unrelated.txt is in no row and stays.
    for (const char* gone : {"vm1.tvx", "disk.vmdk", "backupSnapshot", "job.metadata", "jobmetadata.ini"})
        EXPECT_FALSE(fs::exists(folder + gone)) << gone;
    EXPECT_TRUE(fs::exists(folder + "unrelated.txt"));
    EXPECT_EQ(MarkedLines(), 4);
    EXPECT_EQ(db.QueryText("SELECT Deleted FROM BackupArchive"), "Y");
    EXPECT_EQ(SysLog().back(), "old archive has been removed");
}

TEST_F(RotationCleanupTest, CompressedArchiveLosesItsZip) {
    Archive(true);
    Rotate(folder);
    EXPECT_FALSE(fs::exists(folder + "vm1.zip"));
    EXPECT_FALSE(fs::exists(folder + "job.metadata"));
    EXPECT_EQ(MarkedLines(), 4);
    EXPECT_EQ(db.QueryText("SELECT Deleted FROM BackupArchive"), "Y");
}

// What a compression cut short left goes with the old archive; one of its files that stays keeps it from
// being marked deleted, so that the next rotation takes it up again.
TEST_F(RotationCleanupTest, LeftoversGoAndAFileThatStaysKeepsTheOldArchive) {
    Archive(false);
    fs::create_directories(folder + "compress.tmp");
    WriteFileText(folder + "compress.tmp/include.lst.Ab3dEf6hIj9l", "disk.vmdk\n");
    TUndeletableFile stuck(folder + "disk.vmdk");
    REQUIRE_OR_SKIP(stuck.Set(), cNeedsImmutableFlag);
    Rotate(folder);
    EXPECT_FALSE(fs::exists(folder + "compress.tmp"));
    EXPECT_TRUE(fs::exists(folder + "disk.vmdk"));
    EXPECT_EQ(db.QueryText("SELECT Deleted FROM BackupArchive"), "N");
    // The syslog names the file that could not be removed.
    EXPECT_EQ(SysLog().back(), "old archive could not be removed, disk.vmdk stays.");
}

TEST_F(RotationCleanupTest, UnsafeNamesAndFoldersDeleteNothingOutside) {
    Archive(false);
    const std::string outside = db.core.temp.Path() + "/precious";
    WriteFileText(outside, "keep");
    // Row 2, disk.vmdk, now points outside the temp tree; it is neither deleted nor marked,
    // leaving 3 marked rows.
    db.Exec("UPDATE BackupArchiveDetails SET FileName = '../../../../../precious' WHERE ID = 2");
    Rotate(folder);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(MarkedLines(), 3);

    // A row whose folder lies outside the archive tree of its volume.
    const std::string elsewhere = db.core.temp.Path() + "/elsewhere/";
    fs::create_directories(elsewhere);
    WriteFileText(elsewhere + "disk.vmdk", "keep");
    const int id = TAppDB::AddBackupArchive("/VMs/vm1.vmwarevm/vm1.vmx", 1, bsSuccess, volume, elsewhere,
                                            stDayOfWeek, 0, Now());
    TAppDB::AddFileToArchiveDetails(id, 1, "disk.vmdk", 1, "");
    // A row whose folder is outside the volume's archive root has no files deleted.
    Rotate(elsewhere);
    EXPECT_TRUE(fs::exists(elsewhere + "disk.vmdk"));
}

// The slot's archives are those in its folder itself: one whose row spells the folder otherwise goes with
// them; one of the machine's other folders, one on a disk that is not there (it cannot be looked at) and
// one whose folder is past the bound on what is read stay as they are.
TEST_F(RotationCleanupTest, OnlyTheArchivesInTheSlotsFolderGo) {
    Archive(false);
    const auto add = [this](const std::string& sFolder) {
        const int id = TAppDB::AddBackupArchive("/VMs/vm1.vmwarevm/vm1.vmx", 1, bsSuccess, volume, sFolder,
                                                stDayOfWeek, 0, Now());
        TAppDB::AddFileToArchiveDetails(id, 1, "disk.vmdk", 1, "");
        return id;
    };
    // "//" and "./" still resolve to the slot's own folder, so this row goes too.
    const int spelled = add(volume + "//Tolvane/./Archive/host/001/Week/01/01/");
    const std::string other = root + "host/001/Week/01/02/";
    fs::create_directories(other);
    WriteFileText(other + "disk.vmdk", "x");
    add(other);
    add("/Disk Not There/Tolvane/Archive/host/001/Week/01/01/");
    const int overlong = add("/");
    // hex(zeroblob(40000)) yields 80000 '0' characters, turned into 'x' and cut to 70000. With the
    // leading "/", the path is 70001 bytes, over the 65536-byte bound.
    db.Exec("UPDATE BackupArchive SET TargetPath = '/' || substr(replace(hex(zeroblob(40000)), '0', 'x'), 1, "
            "70000) WHERE ID = " +
            std::to_string(overlong));
    // The connection is closed first so that the next one opens with the byte bound.
    TAppDB::disconnectSQLDatabase();
    TAppDB::BoundConnections({.iMaxValueBytes = 65536});

    EXPECT_EQ(Rotate(folder), "");
    EXPECT_FALSE(fs::exists(folder + "disk.vmdk"));
    EXPECT_TRUE(fs::exists(other + "disk.vmdk"));
    // In ID order: the original, the respelled one, the other folder, the missing disk and the
    // overlong path; only the first two are marked.
    EXPECT_EQ(
        db.QueryText("SELECT group_concat(Deleted, '') FROM (SELECT Deleted FROM BackupArchive ORDER BY "
                     "ID)"),
        "YYNNN");
    EXPECT_EQ(spelled, archive + 1);
}

// No archive row names this folder, so nothing is removed and the syslog says so.
TEST_F(RotationCleanupTest, NothingToRotate) {
    Rotate(root + "host/001/Week/01/01/");
    EXPECT_EQ(SysLog().back(), "old archive not found.");
}

} // namespace
