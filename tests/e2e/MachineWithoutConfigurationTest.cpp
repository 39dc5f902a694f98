#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct TMissingConfigurationCase {
    const char* name;
    // Prepares the sandbox's machine; the configuration path of the machine row to back up.
    std::function<std::string(const TBackupFixtureState&)> prepare;
    // The job's information text for that path.
    std::function<std::string(const std::string& sVmx)> info;
    // An archive row records the refusal (none when the machine has no files at all).
    bool bArchiveRow;
    // The folder of the path is looked at for the machine's files.
    bool bFolderListed;
};

void PrintTo(const TMissingConfigurationCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Refused(const std::string& sVmx, const std::string& sWhy) {
    return "Refused: the configuration file \"" + sVmx + "\" " + sWhy + ".";
}

// The real worker is asked to back up a machine whose configuration file is not there to copy: the other
// files of a folder are no machine that a restore could bring back, so the backup fails before anything is
// copied, and says why.
class MachineWithoutConfigurationTest : public ::testing::TestWithParam<TMissingConfigurationCase> {
protected:
    TBackupFixtureState backup;
};

TEST_P(MachineWithoutConfigurationTest, BackupFailsAtItsStartWithTheReason) {
    const TMissingConfigurationCase& c = GetParam();
    const std::string vmx = c.prepare(backup);
    TAppDB::AddVMJobToQueue(vmx, 0, 0, 0, "", jtOnDemand, Now());
    const TChildResult run = backup.RunWorker();
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    const std::string info = c.info(vmx);
    const std::vector<std::string> log = backup.LogRows();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "8,2,0," + info);
    EXPECT_FALSE(HasLine(log, "8,1,0,Finished"));
    EXPECT_FALSE(TAppDB::readLastBackupStatus().JobOK);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    const std::vector<std::string> workerLog = backup.WorkerLog();
    EXPECT_TRUE(HasLine(workerLog, "Job for " + vmx + " " + info));
    EXPECT_EQ(std::any_of(workerLog.begin(), workerLog.end(),
                          [](const std::string& line) { return line.starts_with("Enumerated VM package"); }),
              c.bFolderListed);
    // Nothing was copied anywhere on the backup disk.
    EXPECT_TRUE(TBackupFixtureState::ArchivedFiles(backup.sVolume + "/Tolvane/Archive").empty());
    if (!c.bArchiveRow) {
        EXPECT_EQ(backup.LastArchiveID(), 0);
        return;
    }
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    EXPECT_EQ(archive.Status, bsFailed);
    EXPECT_EQ(archive.Info, info);
    EXPECT_EQ(archive.TargetPath, "");
    EXPECT_TRUE(TAppDB::BackupArchiveDetailsList(archive.ID).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MachineWithoutConfigurationTest,
    ::testing::Values(
        // The bundle keeps its disks and the rest, but its .vmx is gone.
        TMissingConfigurationCase{"ConfigurationGoneFromItsBundle",
                                  [](const TBackupFixtureState& b) {
                                      fs::remove(b.sVmx);
                                      return b.sVmx;
                                  },
                                  [](const std::string& sVmx) { return Refused(sVmx, "does not exist"); },
                                  true, true},
        // A row naming a .vmx at the top of the file system: that folder is never listed, let alone
        // copied.
        TMissingConfigurationCase{
            "ConfigurationAtTheTopOfTheFileSystem",
            [](const TBackupFixtureState&) {
                const std::string vmx = "/Tolvane test machine.vmx";
                TAppDB::AddVirtualMachine("uuid-top", vmx, "Top", false);
                return vmx;
            },
            [](const std::string& sVmx) { return Refused(sVmx, "does not lie in a machine's folder"); }, true,
            false},
        // The whole bundle is gone: no file of the machine is found.
        TMissingConfigurationCase{
            "BundleGone",
            [](const TBackupFixtureState& b) {
                fs::remove_all(ExtractFilePath(b.sVmx));
                return b.sVmx;
            },
            [](const std::string&) { return std::string("No files found for the VM."); }, false, true}),
    [](const ::testing::TestParamInfo<TMissingConfigurationCase>& param) { return param.param.name; });

} // namespace
