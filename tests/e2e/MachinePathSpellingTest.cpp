#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "metadata/JobMetaDataReader.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A way the database can name a machine other than the real path that vmrun lists.
struct TSpelling {
    const char* name;
    // Makes what the spelling needs beside the running machine and gives the path the database knows the
    // machine to back up by.
    std::function<std::string(const TBackupFixtureState&)> arrange;
    // Whether that path names the running machine.
    bool running;
};

void PrintTo(const TSpelling& spelling, std::ostream* os) {
    *os << spelling.name;
}

std::string MachinesFolder(const TBackupFixtureState& backup) {
    return backup.db.sandbox.Home() + "/Virtual Machines";
}

// The machine's path below its folder of machines: "<bundle>/<name>.vmx".
std::string BelowMachinesFolder(const TBackupFixtureState& backup) {
    return backup.sVmx.substr(MachinesFolder(backup).size() + 1);
}

// The real worker backs up a machine that runs while the database names it by another spelling of its
// path than vmrun lists: it is backed up from its temporary snapshot, never copied live. A machine whose
// path differs from the running one's only in letter case is another machine, shut down and copied as
// such. A good backup queued after each ends as it should.
class MachinePathSpellingTest : public ::testing::TestWithParam<TSpelling> {
protected:
    TBackupFixtureState backup;
};

TEST_P(MachinePathSpellingTest, ARunningMachineIsBackedUpFromItsSnapshotOnly) {
    const TSpelling& spelling = GetParam();
    backup.vmware.Start(backup.sVmx);
    const std::string spelled = spelling.arrange(backup);
    ASSERT_NE(spelled, backup.sVmx);
    TAppDB::AddVirtualMachine(backup.machine.uuidBios, spelled, backup.machine.name, false);
    const TSampleMachine good = StandardSampleMachine("Good Machine");
    const std::string goodVmx = good.Write(backup.db.sandbox.Base() + "/Other Machines");
    TAppDB::AddVirtualMachine(good.uuidBios, goodVmx, good.name, false);
    TAppDB::AddVMJobToQueue(spelled, 0, 0, 0, "", jtOnDemand, Now());
    TAppDB::AddVMJobToQueue(goodVmx, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(Now(), 1));
    const TChildResult run = backup.RunWorker(4);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    ASSERT_EQ(backup.LastArchiveID(), 2);

    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(1);
    EXPECT_EQ(archive.Status, bsSuccess) << archive.Info;
    EXPECT_EQ(archive.Info, spelling.running ? "Finished." : "Finished");
    EXPECT_EQ(TJobMetaDataReader::Read(archive.TargetPath + "job.metadata").hotBackup, spelling.running);
    const std::vector<std::string> stored = TBackupFixtureState::ArchivedFiles(archive.TargetPath);
    EXPECT_EQ(std::any_of(stored.begin(), stored.end(),
                          [](const std::string& name) { return StartsWith(name, "backupSnapshot/"); }),
              spelling.running);
    TBackupFixtureState::ExpectRowsMatchTheCopies(archive.ID);
    const std::vector<std::string> rows = backup.LogRows();
    EXPECT_EQ(HasLine(rows, "3,1,1,"), spelling.running);
    EXPECT_FALSE(backup.HasTemporarySnapshot());

    const TBackupArchiveRecord next = TAppDB::BARecordforArchiveID(2);
    EXPECT_EQ(next.Status, bsSuccess) << next.Info;
    EXPECT_EQ(next.Info, "Finished");
    // A copy without snapshot ends "Finished", one from a snapshot "Finished.": only the good machine and a
    // machine that was shut down are copied without one.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "8,1,0,Finished"), spelling.running ? 1 : 2);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "8,1,0,Finished."), spelling.running ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Spellings, MachinePathSpellingTest,
                         ::testing::Values(
                             // The user keeps the machines behind a link to their folder.
                             TSpelling{"LinkToAFolderOnTheWay",
                                       [](const TBackupFixtureState& b) {
                                           const std::string link = b.db.sandbox.Home() + "/VMs";
                                           fs::create_directory_symlink(MachinesFolder(b), link);
                                           return link + "/" + BelowMachinesFolder(b);
                                       },
                                       true},
                             TSpelling{"StepBackInThePath",
                                       [](const TBackupFixtureState& b) {
                                           const std::string bundle =
                                               fs::path(b.sVmx).parent_path().filename().string();
                                           return ExtractFilePath(b.sVmx) + "../" + bundle + "/./" +
                                                  ExtractFileName(b.sVmx);
                                       },
                                       true},
                             TSpelling{"DoubledSlash",
                                       [](const TBackupFixtureState& b) {
                                           return MachinesFolder(b) + "//" + BelowMachinesFolder(b);
                                       },
                                       true},
                             // A second machine, shut down, whose path is the running one's in other letters.
                             TSpelling{"OtherLetterCaseIsAnotherMachine",
                                       [](const TBackupFixtureState& b) {
                                           const std::string vmx =
                                               StandardSampleMachine("win 10").Write(MachinesFolder(b));
                                           EXPECT_EQ(LowerCase(vmx), LowerCase(b.sVmx));
                                           return vmx;
                                       },
                                       false}),
                         [](const ::testing::TestParamInfo<TSpelling>& param) { return param.param.name; });

} // namespace
