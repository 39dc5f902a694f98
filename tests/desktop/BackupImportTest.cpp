#include "testbed/FakeVolumeTools.h"
#include "tests/desktop/support/EarlierInstallation.h"
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/ChildPeak.h"
#include "tests/support/OneMemberZip.h"

#include "copy/Md5Digest.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBBackupTargets.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/archive/ArchiveCommentsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/mainwindow/VMOptionsfrm.h"
#include "desktop/targets/BackupImport.h"
#include "desktop/targets/VMBackupTargetsfrm.h"
#include "ini/FileSizeLimits.h"
#include "metadata/JobMetaDataReader.h"
#include "process/ProcessSettings.h"
#include "util/StringUtil.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Every entry below a folder without following a link: a folder, a link with its target, a file with
// its bytes and permissions.
std::map<std::string, std::string> Contents(const std::string& sFolder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(sFolder)) {
        const std::string name = fs::relative(entry.path(), sFolder).string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            entries[name] = "link " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = std::to_string(static_cast<int>(status.permissions())) + " " +
                            std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return entries;
}

std::string ReadText(const std::string& sPath) {
    std::ifstream in(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "job.metadata" with its start date replaced (removed when empty) and other keys set.
void RewriteJobMetaData(const std::string& sFile, const std::string& sStartDate,
                        const std::map<std::string, std::string>& values = {}) {
    std::string text;
    for (const std::string& line : SplitLines(ReadText(sFile))) {
        const std::string key = line.substr(0, line.find('='));
        if (key == "startDate") {
            if (!sStartDate.empty())
                text += "startDate=" + sStartDate + "\n";
        } else if (values.contains(key)) {
            text += key + "=" + values.at(key) + "\n";
        } else {
            text += line + "\n";
        }
    }
    std::ofstream(sFile, std::ios::binary | std::ios::trunc) << text;
}

// The disk of an earlier installation, added as a target in the targets window of a fresh installation.
class BackupImportTest : public WindowTest {
protected:
    std::string disk;
    std::unique_ptr<TEarlierInstallation> earlier;

    void SetUp() override {
        disk = sandbox.Base() + "/disks/Backup";
        earlier = std::make_unique<TEarlierInstallation>(disk);
        WindowTest::SetUp();
        InstallFakeVolumeTools(sandbox.Base() + "/tools",
                               "/dev/sdb1 on " + disk + " type ext4 (rw,relatime)\n",
                               FakeDfOutput({{"/dev/sdb1", 1000000, 700000, 250000, disk}}));
    }
    const TEarlierArchive& Earlier(size_t i) const { return earlier->archives.at(i); }
    // The folder of the machine that an archive belongs to.
    static std::string MachineFolder(const TEarlierArchive& archive) {
        const std::string below = archive.row.iType == stOnDemand ? "../../" : "../../../";
        return fs::weakly_canonical(archive.row.TargetPath + below).string();
    }
    void ShowTargets() {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(frmVMOptions, "BackupTargetsBtn");
        ASSERT_EQ(Visible(), frmVMBackupTargets);
    }
    // Adds the disk, answering Yes to the import; the closing message.
    std::string AddWithImport() {
        dialogs.Answer(TDialogAnswer::daYes);
        Click(frmVMBackupTargets, "AddBtn");
        return dialogs.Texts().empty() ? "" : dialogs.Texts().back();
    }
    // This database's archive of the earlier one, by machine and start time; -1 when there is none.
    static int ImportedID(const TEarlierArchive& archive) {
        return TAppDB::findArchiveIDforVMIDandStartTime(TAppDB::VMIDforVirtualMachineVmx(archive.sVmx),
                                                        *ISOToDateTime(archive.row.BackupDateTime));
    }
    static std::vector<std::string> DiscoveredRows() {
        std::vector<std::string> rows;
        TSqlStatement q(TAppDB::Connection(),
                        "SELECT \"Status\" || ',' || \"Level\" || ',' || \"Description\" "
                        "FROM \"Log\" WHERE \"Process\" = 9 ORDER BY \"ID\"");
        while (q.Step())
            rows.push_back(q.Text(0));
        return rows;
    }
    static long long Count(const char* sTable) {
        TSqlStatement q(TAppDB::Connection(),
                        (std::string("SELECT count(*) FROM \"") + sTable + "\"").c_str());
        return q.Step() ? q.Int(0) : -1;
    }
    // No private folder of the import is left in the per-user folder.
    static bool PrivateFoldersLeft() {
        for (const auto& entry : fs::directory_iterator(sUserAppSupportPath))
            if (entry.path().filename().string().starts_with(".private-"))
                return true;
        return false;
    }
};

TEST_F(BackupImportTest, ArchivesComeBackAsTheyWereRecordedAndRestoreWithEveryDigestMatching) {
    ASSERT_EQ(Earlier(0).row.iType, stOnDemand);
    ASSERT_EQ(Earlier(1).row.ZipFileName, "Mail Server.zip");
    ASSERT_TRUE(Earlier(1).row.bCompressed);
    ASSERT_EQ(Earlier(2).row.iType, stDayOfWeek);
    ASSERT_EQ(Earlier(0).sComment, TEarlierInstallation::cNotes);
    const auto before = Contents(disk);

    ShowTargets();
    EXPECT_EQ(AddWithImport(), "A total of 3 backups have been discovered.");
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{disk});
    EXPECT_EQ(Contents(disk), before) << "the disk is read, never written";
    EXPECT_FALSE(PrivateFoldersLeft());

    std::vector<std::string> expectedLog;
    for (const TEarlierArchive& archive : earlier->archives) {
        SCOPED_TRACE(archive.row.TargetPath);
        const int id = ImportedID(archive);
        ASSERT_GT(id, 0);
        const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(id);
        EXPECT_EQ(row.Status, 7);
        EXPECT_EQ(row.ScheduleID, 0);
        EXPECT_EQ(row.Volume, disk);
        EXPECT_EQ(row.BackupDateTime, archive.row.BackupDateTime);
        EXPECT_EQ(row.TargetPath, archive.row.TargetPath);
        EXPECT_EQ(row.SourcePath, archive.row.SourcePath);
        EXPECT_EQ(row.iType, archive.row.iType);
        EXPECT_EQ(row.TotalSize, archive.row.TotalSize);
        EXPECT_EQ(row.bCompressed, archive.row.bCompressed);
        EXPECT_EQ(row.ZipFileName, archive.row.ZipFileName);
        EXPECT_EQ(row.CompressedSize, archive.row.CompressedSize);
        EXPECT_EQ(TAppDB::BACommentforArchiveID(id), archive.sComment);
        const TBackupArchiveDetailList files = TAppDB::BackupArchiveDetailsList(id);
        ASSERT_EQ(files.size(), archive.files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].FileName, archive.files[i].FileName);
            EXPECT_EQ(files[i].FileSize, archive.files[i].FileSize);
            EXPECT_EQ(files[i].Hash, archive.files[i].Hash);
        }
        const TVMRecord vm = TAppDB::VMRecordforID(row.VMID);
        EXPECT_EQ(vm.Name, archive.sMachineName);
        expectedLog.push_back("1,0,backup for VM " + archive.sMachineName);
        for (size_t i = 0; i < files.size(); ++i)
            expectedLog.push_back("1,1,file " + std::to_string(i + 1) + " " + files[i].FileName);
    }
    std::vector<std::string> logged = DiscoveredRows();
    std::sort(logged.begin(), logged.end());
    std::sort(expectedLog.begin(), expectedLog.end());
    EXPECT_EQ(logged, expectedLog);
    EXPECT_EQ(Count("VirtualMachines"), 2);

    // A second import finds every archive recorded already.
    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_EQ(AddWithImport(), "A total of 0 backups has been discovered.");
    EXPECT_EQ(Count("BackupArchive"), 3);
    EXPECT_EQ(Count("VirtualMachines"), 2);

    // The worker restores each of them; the compressed one is decompressed first.
    TDateTime due = IncMilliSeconds(Now(), -60'000);
    std::map<int, std::string> restoreFolders;
    for (const TEarlierArchive& archive : earlier->archives) {
        const int id = ImportedID(archive);
        restoreFolders[id] = sandbox.Home() + "/Restores/" + std::to_string(id);
        fs::create_directories(restoreFolders[id]);
        if (archive.row.bCompressed)
            TAppDB::AddVMJobToQueue(archive.sVmx, 0, id, 0, "", jtUnZip, due = IncMilliSeconds(due, 1000));
        TAppDB::AddVMJobToQueue(archive.sVmx, 0, id, 0, restoreFolders[id], jtRestore,
                                due = IncMilliSeconds(due, 1000));
    }
    const TChildResult run = RunWorkerOn(sandbox, 8);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    EXPECT_EQ(Count("WorkQueue"), 0);
    for (const auto& [id, folder] : restoreFolders) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(TAppDB::BARecordforArchiveID(id).Info, "Restored");
        std::vector<fs::path> bundles;
        for (const auto& entry : fs::directory_iterator(folder))
            bundles.push_back(entry.path());
        ASSERT_EQ(bundles.size(), 1u);
        int compared = 0;
        for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(id)) {
            // The configuration is restored under its new display name.
            if (line.FileName.starts_with("backupSnapshot/") || line.FileName.ends_with(".vmx"))
                continue;
            EXPECT_EQ(Md5OfFile((bundles[0] / line.FileName).string()), line.Hash) << line.FileName;
            ++compared;
        }
        EXPECT_GT(compared, 2);
    }
}

// Earlier releases wrote an archive's notes whole into the one "notes=" line of its job.metadata, however
// long the user made them. The import still finds such an archive, with its notes cut to the line's bound,
// and holds no more of the line than that (its memory stays within a few MiB of a plain archive's); the
// notes dialog then saves into the file again.
TEST_F(BackupImportTest, AnArchiveWhoseLongNotesAnEarlierReleaseWroteWholeIsFoundWithThemCut) {
    const std::string metadata = Earlier(0).row.TargetPath + "job.metadata";
    // The import in a child of this process, on a copy of this database, so that each import starts from
    // the same one; the child ends badly unless it finds every archive and the expected notes.
    const std::string database = TAppDB::DatabasePath();
    const auto importPeakKiB = [&](const std::string& sNotes) {
        return PeakKibOfChildDoing([&] {
            TAppDB::disconnectSQLDatabase();
            sUserAppSupportPath = sandbox.Base() + "/copy/";
            fs::remove_all(sUserAppSupportPath);
            fs::create_directories(sUserAppSupportPath);
            fs::copy_file(database, TAppDB::DatabasePath());
            const bool found = DiscoverBackupsAtMountPoint(disk) == 3 &&
                               TAppDB::BACommentforArchiveID(ImportedID(Earlier(0))) == sNotes;
            ::_exit(found ? 0 : 1);
        });
    };
    // The plain file and the one with long notes are both written before either import is measured, so
    // that both children start from this process as it is then.
    const std::string plainFile = sandbox.Base() + "/plain.metadata",
                      longFile = sandbox.Base() + "/long.metadata";
    fs::copy_file(metadata, plainFile);
    const std::string pasted = "A line of a pasted text, with a 'quote' and \"more\".\n";
    std::string kept; // of the last notes
    for (const size_t length : {size_t{20'000}, size_t{1} << 20}) {
        std::string notes;
        while (notes.size() < length)
            notes += pasted;
        notes.resize(length);
        const std::string line = TJobMetaDataReader::encodeNotes(notes);
        // What the line's bound keeps of it, read back as any value is, without blanks at its end (at these
        // lengths the bound cuts no escape in two).
        kept = TJobMetaDataReader::decodeNotes(Trim(line.substr(0, cMaxJobLineBytes - 6)));
        ASSERT_TRUE(notes.starts_with(kept));
        RewriteJobMetaData(metadata, Earlier(0).row.BackupDateTime, {{"notes", line}});
        fs::copy_file(metadata, longFile, fs::copy_options::overwrite_existing);
        fs::copy_file(plainFile, metadata, fs::copy_options::overwrite_existing);
        const long plainKiB = importPeakKiB(TEarlierInstallation::cNotes);
        ASSERT_GT(plainKiB, 0);
        fs::copy_file(longFile, metadata, fs::copy_options::overwrite_existing);
        const long peakKiB = importPeakKiB(kept);
        EXPECT_GT(peakKiB, 0) << length << " characters: the archive is not found with its notes cut";
        EXPECT_LE(peakKiB - plainKiB, 4 * 1024) << length << " characters";
    }

    ShowTargets();
    EXPECT_EQ(AddWithImport(), "A total of 3 backups have been discovered.");
    const int id = ImportedID(Earlier(0));
    ASSERT_GT(id, 0);
    EXPECT_TRUE(TAppDB::BACommentforArchiveID(id) == kept);

    TfrmVMBackupArchiveComments dialog;
    dialog.loadForArchive(id);
    dialog.show();
    Find<QPlainTextEdit>(&dialog, "CommentsMemo")->setPlainText(QStringLiteral("Kept short."));
    QTest::mouseClick(Find<QPushButton>(&dialog, "CloseBtn"), Qt::LeftButton);
    const TJobMetaData saved = TJobMetaDataReader::Read(metadata);
    EXPECT_TRUE(saved.FileExists);
    EXPECT_EQ(saved.notes, "Kept short.");
    EXPECT_EQ(saved.Files.size(), Earlier(0).files.size());
}

TEST_F(BackupImportTest, AHostileDiskIsRefusedWithoutFollowingALinkOrWritingToTheDisk) {
    const std::string elsewhere = sandbox.Base() + "/elsewhere/";
    fs::create_directories(elsewhere + "stage");
    const std::string onDemand = Earlier(0).row.TargetPath;
    const std::string stamps = onDemand.substr(0, onDemand.size() - 15);
    // A valid "job.metadata" outside the tree that a followed link would import.
    fs::copy_file(onDemand + "job.metadata", elsewhere + "valid.metadata");
    RewriteJobMetaData(elsewhere + "valid.metadata", "2030-01-09T00:00:00.000");

    // The machine folder of "Mail Server" is a link to a copy of itself outside the tree.
    const std::string mailFolder = MachineFolder(Earlier(1));
    fs::rename(mailFolder, elsewhere + "mail");
    fs::create_directory_symlink(elsewhere + "mail", mailFolder);

    // Copies of the on-demand archive of "Web Server", each spoiled in one way.
    struct TSpoiled {
        const char* sStamp;
        std::string sReason;
    };
    const auto copy = [&](const char* sStamp) {
        fs::copy(onDemand, stamps + sStamp, fs::copy_options::recursive);
        return stamps + sStamp + "/";
    };
    RewriteJobMetaData(copy("20300101000001") + "job.metadata", "2030-01-01T00:00:01.000",
                       {{"file1.Name", "../x"}});
    RewriteJobMetaData(copy("20300101000002") + "job.metadata", "2030-01-01T00:00:02.000",
                       {{"file2.Name", "/etc/passwd"}});
    RewriteJobMetaData(copy("20300101000003") + "job.metadata", "");
    const std::string linked = copy("20300101000004");
    fs::remove(linked + "job.metadata");
    fs::create_symlink(elsewhere + "valid.metadata", linked + "job.metadata");
    const std::string zipped = copy("20300101000005");
    RewriteJobMetaData(zipped + "job.metadata", "2030-01-01T00:00:05.000");
    fs::create_symlink(elsewhere + "valid.metadata", elsewhere + "stage/job.metadata");
    const TChildResult zip = RunChild(
        "/usr/bin/zip", {"-q", "-y", "-j", zipped + "Web Server.zip", elsewhere + "stage/job.metadata"});
    ASSERT_EQ(zip.iExitCode, 0) << zip.sOutput;
    const auto before = Contents(disk);
    const auto outside = Contents(elsewhere);

    ShowTargets();
    EXPECT_EQ(AddWithImport(), "A total of 2 backups have been discovered.");
    EXPECT_EQ(Contents(disk), before);
    EXPECT_EQ(Contents(elsewhere), outside);
    EXPECT_FALSE(PrivateFoldersLeft());
    EXPECT_GT(ImportedID(Earlier(0)), 0);
    EXPECT_GT(ImportedID(Earlier(2)), 0);
    EXPECT_EQ(TAppDB::VMIDforVirtualMachineVmx(Earlier(1).sVmx), -1);
    EXPECT_EQ(Count("BackupArchive"), 2);

    EXPECT_TRUE(AppLogHas("Passed over " + mailFolder + ": links on a backup disk are not followed."));
    const std::string archive = "Archive " + stamps;
    EXPECT_TRUE(AppLogHas(archive + "20300101000001/ passed over: its job.metadata names files outside the "
                                    "archive folder."));
    EXPECT_TRUE(AppLogHas(archive + "20300101000002/ passed over: its job.metadata names files outside the "
                                    "archive folder."));
    EXPECT_TRUE(
        AppLogHas(archive + "20300101000003/ passed over: its job.metadata has no readable start date."));
    EXPECT_TRUE(
        AppLogHas("Passed over " + linked + "job.metadata: links on a backup disk are not followed."));
    EXPECT_TRUE(AppLogHas(archive +
                          "20300101000005/ passed over: the job.metadata in Web Server.zip is not a "
                          "plain file."));
}

// Two archives of one machine that began 300 ms apart are both imported; an archive already recorded is
// known by its folder or, on the same disk mounted elsewhere, by its machine and exact start.
TEST_F(BackupImportTest, ArchivesAreKnownByTheirFolderOrTheirExactStart) {
    ASSERT_EQ(Earlier(0).sVmx, Earlier(2).sVmx);
    const TDateTime start = *ISOToDateTime(Earlier(0).row.BackupDateTime);
    const std::string nearly = DateTimeToISO(IncMilliSeconds(start, 300));
    RewriteJobMetaData(Earlier(2).row.TargetPath + "job.metadata", nearly);

    EXPECT_EQ(DiscoverBackupsAtMountPoint(disk), 3);
    const int vmid = TAppDB::VMIDforVirtualMachineVmx(Earlier(0).sVmx);
    EXPECT_GT(TAppDB::findArchiveIDforVMIDandStartTime(vmid, start), 0);
    EXPECT_GT(TAppDB::findArchiveIDforVMIDandStartTime(vmid, *ISOToDateTime(nearly)), 0);
    EXPECT_EQ(DiscoverBackupsAtMountPoint(disk), 0);

    const std::string elsewhere = sandbox.Base() + "/disks/Backup 2";
    fs::rename(disk, elsewhere);
    EXPECT_EQ(DiscoverBackupsAtMountPoint(elsewhere), 0);
    EXPECT_EQ(Count("BackupArchive"), 3);
}

// The "job.metadata" in an archive's zip file is taken only within the limit of a metadata file: a member
// that says it is larger is never unpacked, one that holds more than it says (a few mebibytes of zip that
// unpack to hundreds) is stopped at the limit, and one that holds other than it says is refused. Nothing is
// unpacked onto a disk: the per-user folder keeps no trace of it and the backup disk is never written.
TEST_F(BackupImportTest, AZippedMetadataIsTakenOnlyWithinItsLimit) {
    const std::string onDemand = Earlier(0).row.TargetPath;
    const std::string stamps = onDemand.substr(0, onDemand.size() - 15);
    const std::string archive = "Archive " + stamps;
    const std::string tooLarge = "the job.metadata in Web Server.zip holds more than " +
                                 std::to_string(cMaxJobMetaDataBytes) + " bytes.";
    // A start of its own for each.
    const auto StartOf = [](const std::string& sStamp) {
        return "2030-01-01T" + sStamp.substr(12, 2) + ":00:00.000";
    };
    const struct {
        const char* sStamp;
        uint64_t iZeros;
        std::optional<int64_t> statedDifference; // the size the zip states, against the true one
        std::string sReason;                     // empty: imported
    } zips[] = {
        {"20300101000006", 0, int64_t{cMaxJobMetaDataBytes}, tooLarge},
        {"20300101000007", cMaxJobMetaDataBytes, -int64_t{cMaxJobMetaDataBytes}, tooLarge},
        {"20300101000008", 0, -1, "the job.metadata in Web Server.zip could not be unpacked whole."},
        {"20300101000009", 0, std::nullopt, ""},
    };
    for (const auto& zip : zips) {
        const std::string folder = stamps + zip.sStamp + "/";
        fs::copy(onDemand, folder, fs::copy_options::recursive);
        RewriteJobMetaData(folder + "job.metadata", StartOf(zip.sStamp));
        const std::string metadata = ReadText(folder + "job.metadata");
        std::optional<uint64_t> stated;
        if (zip.statedDifference)
            stated = metadata.size() + zip.iZeros + *zip.statedDifference;
        WriteOneMemberZip(folder + "Web Server.zip", "job.metadata", metadata, zip.iZeros, stated);
        // Only the zip's copy counts once the folder holds the zip.
        RewriteJobMetaData(folder + "job.metadata", "");
    }
    const auto before = Contents(disk);

    ShowTargets();
    EXPECT_EQ(AddWithImport(), "A total of 4 backups have been discovered.");
    EXPECT_EQ(Contents(disk), before);
    EXPECT_FALSE(PrivateFoldersLeft());
    for (const auto& zip : zips) {
        SCOPED_TRACE(zip.sStamp);
        const std::string folder = stamps + zip.sStamp + "/";
        const int id = TAppDB::findArchiveIDforVMIDandStartTime(
            TAppDB::VMIDforVirtualMachineVmx(Earlier(0).sVmx), *ISOToDateTime(StartOf(zip.sStamp)));
        if (zip.sReason.empty()) {
            ASSERT_GT(id, 0);
            EXPECT_EQ(TAppDB::BackupArchiveDetailsList(id).size(), Earlier(0).files.size());
            EXPECT_TRUE(TAppDB::BARecordforArchiveID(id).bCompressed);
        } else {
            EXPECT_EQ(id, -1);
            EXPECT_TRUE(AppLogHas(archive + zip.sStamp + "/ passed over: " + zip.sReason));
        }
    }
}

TEST_F(BackupImportTest, MachineFoldersAreFoundWithAndWithoutAHostLevel) {
    // The other form of the tree than the one this computer's worker made.
    const std::string root = disk + "/Tolvane/Archive/";
    const std::string machine = MachineFolder(Earlier(0));
    const bool hosted = fs::path(machine).parent_path() != fs::path(root).parent_path();
    std::vector<std::string> machines;
    for (const auto& entry :
         fs::directory_iterator(hosted ? fs::path(machine).parent_path() : fs::path(root)))
        machines.push_back(entry.path().filename().string());
    const std::string from = hosted ? fs::path(machine).parent_path().string() + "/" : root;
    const std::string to = hosted ? root : root + "5F3A9C21B0D4/";
    fs::create_directories(to);
    for (const std::string& name : machines)
        fs::rename(from + name, to + name);
    if (hosted)
        fs::remove(from);
    fs::create_directories(root + "Empty Host");

    EXPECT_EQ(DiscoverBackupsAtMountPoint(disk), 3);
    const size_t hostFolders = hosted ? machines.size() + 1 : 2;
    EXPECT_TRUE(AppLogHas("Enumerated Host Folders, " + std::to_string(hostFolders) + " folders."));
}

} // namespace
