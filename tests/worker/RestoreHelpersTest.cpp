/*
 * Tests the helpers a restore uses. These name the machine from its bundle folder, create a new
 * numbered restore folder inside the chosen target, add the restore suffix to the restored
 * configuration's display name, and point its checkpoint line at the restored snapshot state file.
 * The fixture sets the program name and a target path under the database fixture's temporary
 * folder. Create builds a job and an archive record that hold only the fields these tests vary.
 * Results are checked on disk and through the system log lines each helper writes, so that wording
 * is pinned as well.
 */
#include "tests/support/DatabaseSupport.h"
#include "tests/support/RequireOrSkip.h"

#include "process/ProcessSettings.h"
#include "rights/FileRights.h"
#include "util/FileSystem.h"
#include "worker/restore/RestoreFolder.h"
#include "worker/restore/RestoredVmx.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class RestoreHelpersTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    std::string sTarget;

    void SetUp() override {
        sProgName = "tolvaneWorker";
        // Only a path: SetUp does not create it, so the refusal test can check that it never comes
        // into being.
        sTarget = db.core.temp.File("Restores");
    }
    // Fills only the job's target folder and the archive's source path and backup date before
    // asking createRestoreFolderName for a folder.
    TRestoreFolder Create(const std::string& sSourcePath, const std::string& sDateTime,
                          const std::string& sTargetFolder) {
        TjobWorker job;
        job.sTarget = sTargetFolder;
        TBackupArchiveRecord archive;
        archive.SourcePath = sSourcePath;
        archive.BackupDateTime = sDateTime;
        return createRestoreFolderName(job, archive);
    }
};

TEST_F(RestoreHelpersTest, PackageNameIsTheBundleWithoutItsExtension) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"/VMs/Web.vmwarevm/", "Web"}, {"/VMs/Web.vmwarevm", "Web"},
                 {"/VMs/Web.VMWAREVM/", "Web"}, {"/VMs/Web.vmwarevm/  ", "Web"},
                 {"Web.vmwarevm", "Web"},       {"/VMs/Plain Folder/", "Plain Folder"},
                 {"/VMs/a.vmwarevm.b/", "a.b"}};
    for (const auto& c : cases)
        EXPECT_EQ(VMPackageName(c.path), c.name) << c.path;
    EXPECT_TRUE(SysLogHas("VM package name from [/VMs/Web.vmwarevm/] is [Web]"));
}

TEST_F(RestoreHelpersTest, FolderIsNewAndNumberedPastEveryTakenName) {
    // The name is the package name, then " - backup ", then the date part of the backup time:
    // 2024-05-17 from 2024-05-17T09:30:00.000.
    const std::string first = sTarget + "/Web - backup 2024-05-17.vmwarevm";
    TRestoreFolder folder = Create("/VMs/Web.vmwarevm/", "2024-05-17T09:30:00.000", sTarget);
    ASSERT_TRUE(folder.Created());
    EXPECT_EQ(folder.Path(), first);
    EXPECT_EQ(folder.Suffix(), " - backup 2024-05-17");
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(SysLogHas("Created target folder " + first));

    // A plain file with the (1) name counts as taken, just like the folder from the first call, so
    // the next free number is (2). The target's trailing slash is not doubled.
    WriteFileText(sTarget + "/Web - backup 2024-05-17 (1).vmwarevm", "");
    TRestoreFolder next = Create("/VMs/Web.vmwarevm", "2024-05-17T10:00:00.000", sTarget + "/");
    EXPECT_EQ(next.Path(), sTarget + "/Web - backup 2024-05-17 (2).vmwarevm");
    EXPECT_EQ(next.Suffix(), " - backup 2024-05-17 (2)");
}

TEST_F(RestoreHelpersTest, FolderThatWouldNotBeOneNewFolderInTheChosenOneIsRefused) {
    const struct {
        const char* source;
        const char* date;
        std::string target;
    } cases[] = {{"/VMs/Web.vmwarevm/", "../../../x", sTarget},
                 {"/VMs/Web.vmwarevm/", "2024/05/17", sTarget},
                 {"/VMs/Web\n.vmwarevm/", "2024-05-17", sTarget},
                 {"/VMs/Web.vmwarevm/", "2024-05-17", "relative/folder"},
                 {"/VMs/Web.vmwarevm/", "2024-05-17", ""}};
    for (const auto& c : cases) {
        const TRestoreFolder folder = Create(c.source, c.date, c.target);
        EXPECT_FALSE(folder.Created()) << c.date << " " << c.target;
        EXPECT_EQ(folder.Path(), "");
        EXPECT_EQ(folder.Suffix(), "");
        EXPECT_TRUE(SysLog().back().starts_with("Error unable to create folder ")) << SysLog().back();
    }
    // Not even the target folder itself is created for a refused name.
    EXPECT_FALSE(fs::exists(sTarget));
    EXPECT_FALSE(fs::exists("relative"));
}

// The bundle folder is made with the rights of the user the worker acts for: it is that user's from the
// start, and a chosen folder that user could not write in gets nothing.
TEST_F(RestoreHelpersTest, FolderIsMadeWithTheActingUsersRights) {
    const std::optional<TTestAccount> account = UnprivilegedAccount();
    REQUIRE_OR_SKIP(account, cNeedsAccount);
    // The temporary root lets others only pass through, so the unprivileged account reaches its
    // home below it but not the folder made by the test's own user.
    fs::permissions(db.core.temp.Path(), fs::perms::owner_all | fs::perms::others_exec);
    const std::string home = db.core.temp.File("home");
    const std::string rootOnly = db.core.temp.File("root only");
    fs::create_directories(home);
    fs::create_directories(rootOnly);
    GiveTree(home, *account);
    std::string reason;
    // Identify takes the account from the owner of home. asUser lives until the test ends, so both
    // Create calls below run while it exists.
    ASSERT_TRUE(TActingUser::Identify(home, reason)) << reason;
    const TUserRights asUser;

    const TRestoreFolder folder = Create("/VMs/Web.vmwarevm/", "2024-05-17T09:30:00.000", home + "/Restores");
    ASSERT_TRUE(folder.Created());
    EXPECT_EQ(OwnerOf(folder.Path()), account->uid);
    // The Restores folder did not exist; it is made on the way and also belongs to the account.
    EXPECT_EQ(OwnerOf(home + "/Restores"), account->uid);

    const TRestoreFolder refused = Create("/VMs/Web.vmwarevm/", "2024-05-17T09:30:00.000", rootOnly);
    EXPECT_FALSE(refused.Created());
    EXPECT_TRUE(fs::is_empty(rootOnly));
}

TEST_F(RestoreHelpersTest, DisplayNameGetsTheRestoreSuffix) {
    const struct {
        const char* text;
        const char* expected;
        int index;
    } cases[] = {
        {"a = \"1\"\ndisplayName = \"Web\"\nb = \"2\"\n",
         "a = \"1\"\ndisplayName = \"Web - backup X\"\nb = \"2\"\n", 1},
        {"  DisplayName=Web Server  \n", "displayName = \"Web Server - backup X\"\n", 0},
        {"displayName = \"old\"\ndisplayName = \"Say \"\"hi\"\"\"\n",
         "displayName = \"old\"\ndisplayName = \"Say \"\"hi\"\" - backup X\"\n", 1},
        {"guestOS = \"x\"\r\nmemsize = \"4\"\r\n", "guestOS = \"x\"\r\nmemsize = \"4\"\r\n", -1},
    };
    const std::string path = db.core.temp.File("Web.vmx");
    for (const auto& c : cases) {
        WriteFileText(path, c.text);
        restoreChangeVMName(path, " - backup X");
        EXPECT_EQ(ReadFileText(path), c.expected) << c.text;
        EXPECT_EQ(SysLog().back(),
                  "Restore change VM name - found displayName at \"" + std::to_string(c.index) + "\".");
    }
    EXPECT_TRUE(SysLogHas("Restore change VM name to add suffix \" - backup X\" to the name."));
    // A missing file only leaves an error line in the log.
    restoreChangeVMName(db.core.temp.File("gone.vmx"), " - backup X");
    EXPECT_EQ(SysLog().back(),
              "Error vmx file " + db.core.temp.File("gone.vmx") + " does not exist. restoreChangeVMName");
}

TEST_F(RestoreHelpersTest, SavedStateLineIsReplacedOrAppended) {
    const std::string folder = db.core.temp.Path() + "/";
    const std::string vmx = folder + "Web.vmx";
    WriteFileText(vmx,
                  "a = \"1\"\ncheckpoint.vmState = \"\"\n  checkpoint.vmState = \"old.vmss\"\nb = \"2\"\n");
    // The state file loses its folder part. The line at index 2 is rewritten without its indent,
    // while the earlier empty checkpoint line stays as it was.
    RewriteVmxCheckPointFile(folder, "/VMs/Web.vmwarevm/Web.vmx", "backupSnapshot/Web-Snapshot1.vmsn");
    EXPECT_EQ(ReadFileText(vmx),
              "a = \"1\"\ncheckpoint.vmState = \"\"\ncheckpoint.vmState = \"Web-Snapshot1.vmsn\"\n"
              "b = \"2\"\n");
    EXPECT_TRUE(SysLogHas("Found checkpoint at \"2\" inserting checkpoint.vmState = \"Web-Snapshot1.vmsn\""));

    WriteFileText(vmx, "a = \"1\"\n");
    // With no checkpoint line present, one is appended at the end.
    RewriteVmxCheckPointFile(folder, "/VMs/Web.vmwarevm/Web.vmx", "backupSnapshot/Web-Snapshot2.vmsn");
    EXPECT_EQ(ReadFileText(vmx), "a = \"1\"\ncheckpoint.vmState = \"Web-Snapshot2.vmsn\"\n");

    // A state file named without a folder is refused with an error line.
    RewriteVmxCheckPointFile(folder, "/VMs/Web.vmwarevm/Web.vmx", "Web-Snapshot3.vmsn");
    EXPECT_EQ(SysLog().back(), "Error - snapshot state file has no subfolder Web-Snapshot3.vmsn");
    // The machine's configuration file has another name now: nothing is changed.
    RewriteVmxCheckPointFile(folder, "/VMs/Web.vmwarevm/Renamed.vmx", "backupSnapshot/Web-Snapshot3.vmsn");
    EXPECT_EQ(ReadFileText(vmx), "a = \"1\"\ncheckpoint.vmState = \"Web-Snapshot2.vmsn\"\n");
    EXPECT_FALSE(fs::exists(folder + "Renamed.vmx"));
}

} // namespace
