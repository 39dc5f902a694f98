/*
 * Drives the uninstaller window through UninstallTest and checks the dialogs it shows, what it
 * removes and keeps, what it logs and which service tool calls it makes. Plain tests cover a
 * non-root start, nothing installed, a No answer, entries that cannot be deleted and a failing
 * service tool. Parameterized suites replay one scenario over a table: keeping or removing
 * configuration, planted links, tool paths named by the user, with or without systemd, entries of
 * other users and mounts, and reading the user's environment file. Most checks compare the last
 * dialog text, built from cDone or Incomplete, with endings and Snapshot trees. AskingUser is
 * tested on its own against SUDO_UID and PKEXEC_UID.
 */
#include "tests/uninstaller/UninstallFixture.h"

#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UndeletableFile.h"
#include "uninstaller/AskingUser.h"
#include "util/StringUtil.h"

#include "process/ProcessSettings.h"
#include "settingsfiles/EnvironmentReader.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string cDone = "Uninstallation Done.";
const std::string cIncomplete = "The uninstallation is incomplete. These steps failed:";
const std::string cBackupsStay = "\n\nRemove what is left by hand; your backups were not touched.";

// Builds the expected final dialog of a failed removal. For example, {"a", "b"} gives cIncomplete
// + "\n- a\n- b" + cBackupsStay; an empty list gives only the heading and the closing note.
std::string Incomplete(const std::vector<std::string>& errors) {
    std::string text = cIncomplete;
    for (const std::string& error : errors)
        text += "\n- " + error;
    return text + cBackupsStay;
}

// Keeps, in log order, the lines carrying the "TolvaneUninstall: " prefix. The tests treat these
// lines as the report of the settings the uninstaller read.
std::vector<std::string> EnvironmentLines(const std::vector<std::string>& log) {
    std::vector<std::string> lines;
    std::copy_if(log.begin(), log.end(), std::back_inserter(lines),
                 [](const std::string& line) { return line.starts_with("TolvaneUninstall: "); });
    return lines;
}

TEST_F(UninstallTest, NotRootShowsTheTwoLineMessageEndsAndDeletesNothing) {
    InstallEverything();
    // A non-zero effective user id makes the start-up check fail before any removal.
    SetEffectiveUserIdForTests(1000);
    // Taken before Show, so any change made by the start-up alone would also break the equality
    // below.
    const TTreeSnapshot before = Snapshot(sandbox.Base());
    Show();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{
                                   "The uninstall program must run with root credentials in order to be able "
                                   "to remove the worker process.\nUnable to continue, aborting..."});
    EXPECT_EQ(dialogs.Shown().at(0).request.kind, TDialogKind::dkInformation);
    EXPECT_EQ(endings, std::vector<int>{1});
    EXPECT_EQ(Snapshot(sandbox.Base()), before);
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "only the environment reader may have written";
}

TEST_F(UninstallTest, NothingInstalledShowsTheLabelAsksAndOnlyLogsTheSteps) {
    InstallEnvironmentOnly();
    // With the system folder gone, the start-up finds neither the system path nor the worker, and
    // the label saying the worker is removed shows.
    fs::remove_all(SystemFolder());
    Show();
    EXPECT_TRUE(Find<QLabel>("WorkerRemovedLabel")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("UninstallBtn")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>("RemoveAllCheckBox")->isChecked());
    EXPECT_EQ(form->windowTitle(), "Uninstall Tolvane");
    EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_FALSE(Find<QLabel>("Image1")->pixmap().isNull());
    // It asks for no password: it says how it has to be started.
    EXPECT_EQ(
        Find<QLabel>("DescriptionLabel")->text(),
        "Run this application to uninstall the Tolvane Software from your computer. It has to be started "
        "as root (with sudo or pkexec) to be able to remove the worker process.");

    ClickUninstall(false, TDialogAnswer::daYes);
    // One question and one final message.
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].request.kind, TDialogKind::dkYesNo);
    EXPECT_EQ(dialogs.Shown()[0].request.defaultAnswer, TDialogAnswer::daNo);
    EXPECT_EQ(
        dialogs.Texts()[0],
        "Are you sure you want to completely uninstall Tolvane?\nThis only removes the application, your "
        "configuration is preserved.\n\n\nExisting backups will not be removed, they still are in the "
        "Tolvane folder on your external disk.");
    EXPECT_EQ(dialogs.Texts()[1], cDone);
    EXPECT_EQ(endings, std::vector<int>{0});

    std::vector<std::string> log = Log();
    const std::vector<std::string> environment = EnvironmentLines(log);
    // Fourteen report lines. The first shows that the bundle value is replaced by cValueNotLogged;
    // the last names the cp tool below the sandbox.
    ASSERT_EQ(environment.size(), 14u);
    EXPECT_EQ(environment.front(), std::string("TolvaneUninstall: fusion bundle ") + cValueNotLogged);
    EXPECT_EQ(environment.back(), "TolvaneUninstall: cp " + sandbox.SystemToolPath("cp"));
    // With the report lines dropped, the service and delete steps still appear, although nothing
    // was installed.
    std::erase_if(log, [](const std::string& line) { return line.starts_with("TolvaneUninstall: "); });
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Uninstall utility running as root.",
                       "User App Support Path =" + sandbox.UserAppSupportPath(),
                       "Did not find System App Path =" + SystemFolder(),
                       "Did not find daemon process at = " + WorkerProgram(),
                       "Starting to uninstall removeAll = False",
                       "unloadService " + UnitFile(),
                       "stopService tolvane-worker.service",
                       "Deleting File " + UnitFile(),
                       "Deleting File " + WorkerProgram(),
                   }));
}

TEST_F(UninstallTest, AnsweringNoLeavesEverythingAndTheWindowOpen) {
    InstallEverything();
    Show();
    // Snapshot after Show, so only what the click did, and not the start-up, is compared.
    const TTreeSnapshot before = Snapshot(sandbox.Base());
    ClickUninstall(true, TDialogAnswer::daNo);
    // With the check box set, the question warns about configuration data; answering No must end
    // the flow after that single dialog.
    EXPECT_NE(dialogs.Texts().at(0).find("AND ALL CONFIGURATION DATA."), std::string::npos);
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(endings, std::vector<int>{});
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(Find<QLabel>("WorkerRemovedLabel")->isVisible());
    EXPECT_EQ(Snapshot(sandbox.Base()), before);
    EXPECT_EQ(ServiceCalls(), std::vector<std::string>{});
}

// Exactly what goes and what stays, with the configuration kept and with it removed.
class FullInstallationTest : public UninstallTest, public testing::WithParamInterface<bool> {};

TEST_P(FullInstallationTest, GoesExactlyAsChosenAndTheBackupDiskStaysByteForByte) {
    const bool removeAll = GetParam();
    // Tops relative to Base(); every entry at or below each top must go, and nothing else.
    std::vector<std::string> gone = {
        "root/etc/systemd/system/tolvane-worker.service",
        "root/Library/Application Support/Tolvane/tolvaneWorker",
        "root/Applications/Tolvane.app",
    };
    // Removing all adds the logs, the per-user folder and the whole system folder, which holds the
    // worker and the uninstaller's own bundle.
    if (removeAll)
        gone.insert(gone.end(),
                    {"root/Library/Logs/Tolvane", "root/tmp/tolvaneWorker Services.log",
                     "home/Library/Application Support/Tolvane", "root/Library/Application Support/Tolvane"});
    InstallEverything();
    const TTreeSnapshot before = Snapshot(sandbox.Base());
    Show();
    EXPECT_FALSE(Find<QLabel>("WorkerRemovedLabel")->isVisible());
    ClickUninstall(removeAll, TDialogAnswer::daYes);
    EXPECT_EQ(dialogs.Texts().back(), cDone);
    EXPECT_EQ(endings, std::vector<int>{0});
    const TTreeSnapshot after = Snapshot(sandbox.Base());
    EXPECT_EQ(Gone(before, after), AtOrBelow(before, gone));
    // Only the uninstaller's log and the call record may appear or change anywhere in the sandbox.
    EXPECT_EQ(Changed(before, after),
              (std::set<std::string>{"root/tmp/TolvaneUninstall.log", "systemctl.calls"}));
    // Guards the comparisons above: the backup disk really was in the snapshot, so its being
    // unchanged means something.
    EXPECT_FALSE(AtOrBelow(before, {"Volumes/Backup"}).empty());
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"disable --now tolvane-worker.service",
                                                        "stop tolvane-worker.service"}));

    const std::vector<std::string> log = Log();
    // Only the lines after this start line are compared, so the start-up lines may vary.
    const auto start =
        std::find(log.begin(), log.end(),
                  std::string("Starting to uninstall removeAll = ") + (removeAll ? "True" : "False"));
    ASSERT_NE(start, log.end());
    std::vector<std::string> steps = {
        "unloadService " + UnitFile(),
        "stopService tolvane-worker.service",
        "Deleting File " + UnitFile(),
        "Deleting File " + WorkerProgram(),
        "Deleting bundle " + sandbox.SystemRoot() + "/Applications/Tolvane.app",
    };
    // The uninstaller's bundle is deleted before the system folder that contains it.
    if (removeAll)
        steps.insert(steps.end(),
                     {"Deleting folder " + sandbox.SystemRoot() + "/Library/Logs/Tolvane",
                      "Deleting File " + sandbox.SystemRoot() + "/tmp/tolvaneWorker Services.log",
                      "Deleting folder " + sandbox.UserAppSupportPath(),
                      "Deleting Folder " + SystemFolder() + "/TolvaneUninstall.app",
                      "Deleting Folder " + SystemFolder()});
    EXPECT_EQ(std::vector<std::string>(start + 1, log.end()), steps);
}

// Cases are named RemoveAll and KeepConfiguration after the bool parameter.
INSTANTIATE_TEST_SUITE_P(Uninstall, FullInstallationTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("RemoveAll") : std::string("KeepConfiguration");
                         });

// No planted link makes root delete anything outside the installation.
struct TPlantedLink {
    const char* sName;
    std::function<void(const UninstallTest&)> plant;
    // The errors of the final dialog, "HOME" standing for the home folder; none: done.
    std::vector<std::string> errors;
};

// Lets gtest print a parameter by its name instead of by the bytes of the struct.
void PrintTo(const TPlantedLink& link, std::ostream* out) {
    *out << link.sName;
}

class PlantedLinkTest : public UninstallTest, public testing::WithParamInterface<TPlantedLink> {};

// Each row plants one link after InstallEverything. All rows except the last expect a complete
// removal.
const TPlantedLink cPlantedLinks[] = {
    {"FolderLinkInsideThePerUserFolder",
     [](const UninstallTest& p) { fs::create_directory_symlink(p.Outside(), p.UserFolder() + "/escape"); },
     {}},
    {"FileLinkInPlaceOfTheDatabase",
     [](const UninstallTest& p) {
         // The database is replaced by a file link pointing outside; removal must unlink the link
         // and leave keep.txt as it is.
         fs::remove(p.UserFolder() + "/brix.db");
         fs::create_symlink(p.Outside() + "/keep.txt", p.UserFolder() + "/brix.db");
     },
     {}},
    {"LinkToTheBackupDiskInsideTheApplicationBundle",
     [](const UninstallTest& p) {
         // Deleting the bundle recursively must unlink this link and not descend into the backup
         // disk.
         fs::create_directory_symlink(p.BackupDisk(),
                                      p.sandbox.SystemRoot() + "/Applications/Tolvane.app/Contents/Backups");
     },
     {}},
    {"TheWorkerLogFolderIsALink",
     [](const UninstallTest& p) {
         fs::remove_all(p.sandbox.SystemLogPath());
         fs::create_directory_symlink(p.Outside(), p.sandbox.SystemRoot() + "/Library/Logs/Tolvane");
     },
     {}},
    {"ThePerUserFolderIsALink",
     [](const UninstallTest& p) {
         // The real data is first copied outside, so the outside snapshot holds it and must keep
         // it after the link at UserFolder() is removed.
         fs::copy(p.UserFolder(), p.Outside() + "/Tolvane", fs::copy_options::recursive);
         fs::remove_all(p.UserFolder());
         fs::create_directory_symlink(p.Outside() + "/Tolvane", p.UserFolder());
     },
     {}},
    {"AFolderOnTheWayToThePerUserFolderIsALink",
     [](const UninstallTest& p) {
         // A link on the path above the per-user folder. This is the only row that expects an
         // error, and the folder behind the link stays.
         fs::copy(p.sandbox.Home() + "/Library", p.Outside() + "/Library", fs::copy_options::recursive);
         fs::remove_all(p.sandbox.Home() + "/Library");
         fs::create_directory_symlink(p.Outside() + "/Library", p.sandbox.Home() + "/Library");
     },
     {"HOME/Library is a link; it was not followed"}},
};

TEST_P(PlantedLinkTest, IsRemovedAsALinkAndNeverFollowed) {
    InstallEverything();
    fs::create_directories(Outside() + "/inner");
    WriteFileText(Outside() + "/keep.txt", "outside");
    WriteFileText(Outside() + "/inner/keep.txt", "outside too");
    GetParam().plant(*this);
    // Both snapshots are taken after planting, so whatever the plant put outside counts as content
    // that must stay.
    const TTreeSnapshot outside = Snapshot(Outside());
    const TTreeSnapshot disk = Snapshot(BackupDisk());
    Show();
    ClickUninstall(true, TDialogAnswer::daYes);
    std::vector<std::string> errors = GetParam().errors;
    // "HOME" in an expected error becomes the sandbox's home folder.
    for (std::string& error : errors)
        ReplaceAll(error, "HOME", sandbox.Home());
    EXPECT_EQ(dialogs.Texts().back(), errors.empty() ? cDone : Incomplete(errors));
    EXPECT_EQ(Snapshot(Outside()), outside);
    EXPECT_EQ(Snapshot(BackupDisk()), disk);
    // symlink_status, so a dangling link left at the bundle's place would still count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(sandbox.SystemRoot() + "/Applications/Tolvane.app")));
}

INSTANTIATE_TEST_SUITE_P(Uninstall, PlantedLinkTest, testing::ValuesIn(cPlantedLinks),
                         [](const testing::TestParamInfo<TPlantedLink>& param) { return param.param.sName; });

TEST_F(UninstallTest, WhatCannotBeRemovedIsLoggedAndListedAndTheRestGoes) {
    InstallEverything();
    // Unlinking a folder fails even for root.
    fs::remove(WorkerProgram());
    fs::create_directories(WorkerProgram() + "/inside");
    Show();
    ClickUninstall(false, TDialogAnswer::daYes);
    // Only the failed step is listed; the unit file and the application bundle still go, and the
    // program ends with 1.
    EXPECT_EQ(dialogs.Texts().back(), Incomplete({WorkerProgram() + ": Is a directory"}));
    EXPECT_EQ(endings, std::vector<int>{1});
    EXPECT_TRUE(fs::exists(WorkerProgram() + "/inside"));
    EXPECT_FALSE(fs::exists(UnitFile()));
    EXPECT_FALSE(fs::exists(sandbox.SystemRoot() + "/Applications/Tolvane.app"));
    EXPECT_TRUE(HasLogMessage(LogFile(), "Deleting File " + WorkerProgram() + " failed: " + WorkerProgram() +
                                             ": Is a directory"));
}

TEST_F(UninstallTest, AnUndeletableFileInsideAFolderIsListed) {
    InstallEverything();
    const std::string stuck = sandbox.SystemRoot() + "/Applications/Tolvane.app/Contents/MacOS/Tolvane";
    // The file is made undeletable; where that cannot be done, the test is skipped instead of
    // failed.
    TUndeletableFile undeletable(stuck);
    REQUIRE_OR_SKIP(undeletable.Set(), cNeedsImmutableFlag);
    Show();
    ClickUninstall(false, TDialogAnswer::daYes);
    EXPECT_EQ(dialogs.Texts().back(), Incomplete({stuck + ": Operation not permitted"}));
    EXPECT_EQ(endings, std::vector<int>{1});
    EXPECT_TRUE(fs::exists(stuck));
    // The sibling folder is gone: a stuck file does not stop the rest of its folder from being
    // removed.
    EXPECT_FALSE(fs::exists(sandbox.SystemRoot() + "/Applications/Tolvane.app/Contents/Library"));
}

TEST_F(UninstallTest, AServiceThatCannotBeDisabledIsListed) {
    InstallEverything();
    FailServiceTool();
    Show();
    ClickUninstall(false, TDialogAnswer::daYes);
    // Both calls fail and are listed in call order, disable before stop, each with its exit code.
    EXPECT_EQ(dialogs.Texts().back(),
              Incomplete({"systemctl disable --now tolvane-worker.service ended with exit code 1",
                          "systemctl stop tolvane-worker.service ended with exit code 1"}));
    EXPECT_EQ(endings, std::vector<int>{1});
}

// With only the environment file installed, failing service calls do not make the removal
// incomplete.
TEST_F(UninstallTest, AServiceToolThatFailsWhenNothingIsInstalledIsNoFailure) {
    InstallEnvironmentOnly();
    FailServiceTool();
    Show();
    ClickUninstall(false, TDialogAnswer::daYes);
    EXPECT_EQ(dialogs.Texts().back(), cDone);
}

// Root starts the service tool from its fixed place, whatever root-owned program the asking user's
// environment file names for it.
struct TUserNamedTool {
    const char* sName;
    std::function<std::string(const UninstallTest&)> path;
};

void PrintTo(const TUserNamedTool& tool, std::ostream* out) {
    *out << tool.sName;
}

class UserNamedServiceToolTest : public UninstallTest, public testing::WithParamInterface<TUserNamedTool> {};

// Each row is a path the user's environment file gives for the tool: a recording script of the
// test and two system programs.
const TUserNamedTool cUserNamedTools[] = {
    {"RootsRecorder", [](const UninstallTest& p) { return p.sandbox.Base() + "/rootbin/recorder"; }},
    {"Cat", [](const UninstallTest&) { return std::string("/usr/bin/cat"); }},
    {"True", [](const UninstallTest&) { return std::string("/usr/bin/true"); }},
};

TEST_P(UserNamedServiceToolTest, IsNeverStarted) {
    const std::string recorded = sandbox.Base() + "/recorder.calls";
    fs::create_directories(sandbox.Base() + "/rootbin");
    // This script records its arguments in recorded; that file exists only if something started
    // the script.
    WriteScript(sandbox.Base() + "/rootbin/recorder",
                "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + recorded + "'\nexit 0\n");
    InstallEverything();
    // The environment file names the user's path under the key "system/osx.launchctl".
    sandbox.WriteEnvironmentFile({{"system/osx.launchctl", GetParam().path(*this)}});
    Show();
    ClickUninstall(false, TDialogAnswer::daYes);
    EXPECT_EQ(dialogs.Texts().back(), cDone);
    // The calls still reach serviceTool, and the log names serviceTool as the tool used.
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"disable --now tolvane-worker.service",
                                                        "stop tolvane-worker.service"}));
    EXPECT_FALSE(fs::exists(recorded)) << ReadFileText(recorded);
    EXPECT_TRUE(HasLogMessage(LogFile(), "TolvaneUninstall: launchctl " + serviceTool));
}

INSTANTIATE_TEST_SUITE_P(Uninstall, UserNamedServiceToolTest, testing::ValuesIn(cUserNamedTools),
                         [](const testing::TestParamInfo<TUserNamedTool>& param) {
                             return param.param.sName;
                         });

// Where systemd does not run (a container, another init) no service can be stopped: the service steps
// are skipped with a log line, the tool is never started, and the removal is complete.
TEST_F(UninstallTest, WithoutSystemdTheServiceStepsAreSkippedAndTheRemovalIsComplete) {
    InstallEverything();
    // systemctl fails there ("System has not been booted with systemd").
    FailServiceTool();
    WithoutServiceManager();
    Show();
    ClickUninstall(false, TDialogAnswer::daYes);
    EXPECT_EQ(dialogs.Texts().back(), cDone);
    EXPECT_EQ(endings, std::vector<int>{0});
    // No call at all, although the unit file and the worker are still deleted.
    EXPECT_EQ(ServiceCalls(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(UnitFile()));
    EXPECT_FALSE(fs::exists(WorkerProgram()));
    const std::vector<std::string> log = Log();
    const auto start = std::find(log.begin(), log.end(), "Starting to uninstall removeAll = False");
    ASSERT_NE(start, log.end());
    // The three steps right after the start line: both service steps skipped with their reason,
    // then the unit file deletion.
    EXPECT_EQ(std::vector<std::string>(start + 1, start + 4),
              (std::vector<std::string>{
                  "unloadService " + UnitFile() + " skipped: no service manager runs on this system",
                  "stopService tolvane-worker.service skipped: no service manager runs on this system",
                  "Deleting File " + UnitFile()}));
}

// A service definition that cannot be removed fails the removal, whether or not systemd runs.
class ServiceFileThatStaysTest : public UninstallTest, public testing::WithParamInterface<bool> {};

TEST_P(ServiceFileThatStaysTest, AsksForAManualUninstall) {
    InstallEverything();
    // A false parameter runs the same check with the service manager folder removed.
    if (!GetParam())
        WithoutServiceManager();
    TUndeletableFile undeletable(UnitFile());
    REQUIRE_OR_SKIP(undeletable.Set(), cNeedsImmutableFlag);
    Show();
    ClickUninstall(false, TDialogAnswer::daYes);
    // This failure has its own heading, distinct from the one that Incomplete builds.
    EXPECT_EQ(dialogs.Texts().back(),
              "Unable to remove the Worker program.\nManual uninstall seems to be required."
              "\n\nThese steps failed:\n- " +
                  UnitFile() + ": Operation not permitted");
    EXPECT_EQ(endings, std::vector<int>{1});
    EXPECT_TRUE(HasLogMessage(LogFile(),
                              "Unable to remove the Worker program. Manual uninstall seems to be required."));
}

INSTANTIATE_TEST_SUITE_P(Uninstall, ServiceFileThatStaysTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "WithSystemd" : "WithoutSystemd";
                         });

TEST_F(UninstallTest, APerUserFolderOfAnotherUserStays) {
    // chown to another user needs root; other users skip.
    REQUIRE_OR_SKIP(::geteuid() == 0, cNeedsRoot);
    InstallEverything();
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The per-user folder is given to the user named nobody, so it no longer belongs to the asking
    // user.
    ASSERT_EQ(::chown(UserFolder().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const TTreeSnapshot before = Snapshot(UserFolder());
    Show();
    ClickUninstall(true, TDialogAnswer::daYes);
    EXPECT_EQ(dialogs.Texts().back(),
              Incomplete({UserFolder() + " belongs to another user; it was left alone"}));
    EXPECT_EQ(Snapshot(UserFolder()), before);
}

// A bind mount made in this test's own mount namespace, so none outlives the test or shows outside it.
class TBindMount {
public:
    // Empty when mounted, else why it could not be.
    std::string Mount(const std::string& sSource, const std::string& sTarget) {
        // unshare gives this process a mount namespace of its own, and making "/" recursively
        // private keeps the bind mount from spreading to the outside namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        fs::create_directories(sTarget);
        // A bind mount requires the target to exist, hence the create_directories above.
        if (::mount(sSource.c_str(), sTarget.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("no bind mount: ") + std::strerror(errno);
        m_target = sTarget;
        return {};
    }
    // MNT_DETACH unmounts at once even if the target is still in use.
    ~TBindMount() {
        if (!m_target.empty())
            ::umount2(m_target.c_str(), MNT_DETACH);
    }

private:
    // Stays empty until a mount succeeds, so the destructor only unmounts what Mount mounted.
    std::string m_target;
};

// Below the asking user's folder only what that user owns is removed, and no other mount is entered, not
// even a bind mount of the same file system: what is not the user's stays as it was, and the step that met
// it is listed.
struct TForeignEntry {
    const char* sName;
    // Plants the entry below the per-user folder (the mount through m); empty, or why it cannot be planted.
    std::function<std::string(const UninstallTest&, TBindMount& m)> plant;
    // What must stay unchanged, below the sandbox, and the error listed ("USER" stands for the per-user
    // folder, "HOME" for the home folder).
    std::string sStays;
    std::string sError;
};

void PrintTo(const TForeignEntry& entry, std::ostream* out) {
    *out << entry.sName;
}

// The uid of the user named nobody, or 65534 if no such entry exists.
uid_t Nobody() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : static_cast<uid_t>(65534);
}

// Each row plants one entry not owned by the asking user, or another mount; sStays is what must be
// left exactly as it was.
const TForeignEntry cForeignEntries[] = {
    {"AFolderOfAnotherUser",
     [](const UninstallTest& p, TBindMount&) {
         fs::create_directories(p.UserFolder() + "/theirs");
         WriteFileText(p.UserFolder() + "/theirs/notes.txt", "theirs");
         ::chown((p.UserFolder() + "/theirs/notes.txt").c_str(), Nobody(), Nobody());
         ::chown((p.UserFolder() + "/theirs").c_str(), Nobody(), Nobody());
         return std::string();
     },
     "home/Library/Application Support/Tolvane/theirs",
     "USER/theirs belongs to another user; it was left alone"},
    {"AFileOfAnotherUser",
     [](const UninstallTest& p, TBindMount&) {
         WriteFileText(p.UserFolder() + "/their.txt", "theirs");
         ::chown((p.UserFolder() + "/their.txt").c_str(), Nobody(), Nobody());
         return std::string();
     },
     "home/Library/Application Support/Tolvane/their.txt",
     "USER/their.txt belongs to another user; it was left alone"},
    {"ABindMountOfTheSameFileSystem",
     [](const UninstallTest& p, TBindMount& m) {
         fs::create_directories(p.Outside() + "/shared");
         WriteFileText(p.Outside() + "/shared/keep.txt", "outside");
         // Mount's result is returned as the plant's result: empty, or the reason for skipping.
         return m.Mount(p.Outside() + "/shared", p.UserFolder() + "/mounted");
     },
     "outside/shared", "USER/mounted is another mount; it was left alone"},
    // Root's own per-user folder, reached through a bind mount on the way down from the home.
    {"ABindMountOnTheWayToTheUserFolder",
     [](const UninstallTest& p, TBindMount& m) {
         fs::create_directories(p.Outside() + "/root support/Tolvane");
         WriteFileText(p.Outside() + "/root support/Tolvane/brix.db", "root's database");
         // The mount covers the whole Application Support folder, so the error names that folder
         // and not the per-user folder.
         return m.Mount(p.Outside() + "/root support", p.sandbox.Home() + "/Library/Application Support");
     },
     "outside/root support", "HOME/Library/Application Support is another mount; it was left alone"},
};

class ForeignEntryTest : public UninstallTest, public testing::WithParamInterface<TForeignEntry> {};

TEST_P(ForeignEntryTest, StaysAndIsListed) {
    REQUIRE_OR_SKIP(::geteuid() == 0, cNeedsRoot);
    InstallEverything();
    TBindMount mount;
    const std::string reason = GetParam().plant(*this, mount);
    // Without a bind mount the test is skipped, and the reason is kept in the message.
    REQUIRE_OR_SKIP(reason.empty(), cNeedsBindMount + " (" + reason + ")");
    const std::string stays = sandbox.Base() + "/" + GetParam().sStays;
    // A folder is compared by Snapshot; a file is compared as a single entry keyed "" that holds
    // its text. symlink_status keeps a link from being followed.
    const auto kept = [&] {
        return fs::is_directory(fs::symlink_status(stays)) ? Snapshot(stays)
                                                           : TTreeSnapshot{{"", ReadFileText(stays)}};
    };
    const TTreeSnapshot before = kept();
    Show();
    ClickUninstall(true, TDialogAnswer::daYes);
    std::string error = GetParam().sError;
    ReplaceAll(error, "USER", UserFolder());
    ReplaceAll(error, "HOME", sandbox.Home());
    EXPECT_EQ(dialogs.Texts().back(), Incomplete({error}));
    // The entry must still exist before its contents are compared.
    ASSERT_TRUE(fs::exists(fs::symlink_status(stays)));
    EXPECT_EQ(kept(), before);
}

INSTANTIATE_TEST_SUITE_P(Uninstall, ForeignEntryTest, testing::ValuesIn(cForeignEntries),
                         [](const testing::TestParamInfo<TForeignEntry>& param) {
                             return param.param.sName;
                         });

// The uninstaller's log lies in the shared temporary folder: a file another user made there first is
// never written or rolled over; the lines go to standard error instead and the uninstall goes on.
TEST_F(UninstallTest, ALogFileOfAnotherUserIsNeverWritten) {
    // The log file is given to another user, which needs root.
    REQUIRE_OR_SKIP(::geteuid() == 0, cNeedsRoot);
    InstallEverything();
    fs::create_directories(fs::path(LogFile()).parent_path());
    // Over 2 MiB followed by a marker line; the file must stay byte for byte the same, and no ".1"
    // copy may appear.
    const std::string planted = std::string(2 * 1024 * 1024, 'x') + "\nplanted\n";
    WriteFileText(LogFile(), planted);
    ASSERT_EQ(::chown(LogFile().c_str(), Nobody(), Nobody()), 0);
    // Capture starts before Show, so lines the start-up logs also go to the captured stderr.
    testing::internal::CaptureStderr();
    Show();
    ClickUninstall(false, TDialogAnswer::daYes);
    const std::string lost = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dialogs.Texts().back(), cDone);
    EXPECT_EQ(ReadFileText(LogFile()), planted);
    EXPECT_FALSE(fs::exists(LogFile() + ".1"));
    EXPECT_NE(lost.find("belongs to another user"), std::string::npos);
    EXPECT_NE(lost.find("Starting to uninstall removeAll = False"), std::string::npos);
}

// The environment file is the asking user's: it is read with that user's rights, so a link in its place
// reaches nothing that only root may read, and none of its values reaches the uninstaller's log, which
// every user may read.
struct TUsersEnvironmentFile {
    const char* sName;
    // The per-user folder is a link to a folder only root may enter, which holds the file: the user reads
    // no file there, and the uninstaller takes the defaults.
    bool bLinkToRootsFolder;
};

void PrintTo(const TUsersEnvironmentFile& file, std::ostream* out) {
    *out << file.sName;
}

// The value written into the environment file that must appear in no line of the log.
const std::string cPrivate = "/Users/someone/a private place";

const TUsersEnvironmentFile cUsersEnvironmentFiles[] = {
    {"TheUsersOwnFile", false},
    {"ALinkToAFolderOnlyRootMayEnter", true},
};

class UsersEnvironmentFileTest : public UninstallTest,
                                 public testing::WithParamInterface<TUsersEnvironmentFile> {};

TEST_P(UsersEnvironmentFileTest, IsReadWithTheUsersRightsAndNoValueOfItIsLogged) {
    const std::optional<TTestAccount> account = UnprivilegedAccount();
    // Needs an account without privileges to act as the asking user; without one, the test is
    // skipped.
    REQUIRE_OR_SKIP(account, cNeedsAccount);
    InstallEverything();
    // All three keys get the value that must never reach the log.
    sandbox.WriteEnvironmentFile({{"vmware/fusion.BundleURLPath", cPrivate},
                                  {"base/tolvane.BundleURLPath", cPrivate},
                                  {"base/homePath", cPrivate}});
    if (GetParam().bLinkToRootsFolder) {
        const std::string rootOnly = Outside() + "/root only";
        fs::create_directories(Outside());
        // The per-user folder moves into a folder with owner-only permissions, and a link in its
        // old place points there.
        fs::rename(UserFolder(), rootOnly);
        fs::permissions(rootOnly, fs::perms::owner_all);
        fs::create_symlink(rootOnly, UserFolder());
    }
    // Others may pass through Base() but not list it, so the account reaches its home below it.
    fs::permissions(sandbox.Base(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    GiveTree(sandbox.Home(), *account);
    SetAskingUserForTests(TAskingUser{account->uid, sandbox.Home()});

    Show();
    // Read through the link, the file is unreadable and the sandbox's default bundle is used; read
    // directly, the private value is taken.
    EXPECT_EQ(sFusionBundlePath, GetParam().bLinkToRootsFolder ? sandbox.FakeVmwareBundle() : cPrivate);
    const std::vector<std::string> log = Log();
    for (const std::string& line : log)
        EXPECT_EQ(line.find(cPrivate), std::string::npos) << line;
    const std::vector<std::string> environment = EnvironmentLines(log);
    // The report lines for both bundle values show only cValueNotLogged.
    EXPECT_NE(std::find(environment.begin(), environment.end(),
                        std::string("TolvaneUninstall: fusion bundle ") + cValueNotLogged),
              environment.end());
    EXPECT_NE(std::find(environment.begin(), environment.end(),
                        std::string("TolvaneUninstall: app bundle ") + cValueNotLogged),
              environment.end());
}

INSTANTIATE_TEST_SUITE_P(Uninstall, UsersEnvironmentFileTest, testing::ValuesIn(cUsersEnvironmentFiles),
                         [](const testing::TestParamInfo<TUsersEnvironmentFile>& param) {
                             return param.param.sName;
                         });

TEST(AskingUserTest, IsTheUserWhoAskedThroughSudoOrPkexecElseTheProcess) {
    // Restores the environment variables this test changes when it ends.
    const TSavedEnvironment savedEnvironment;
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string nobodyUid = std::to_string(nobody->pw_uid);
    const std::string nobodyHome = nobody->pw_dir;
    // Each case sets SUDO_UID and PKEXEC_UID (nullptr means unset) and states the expected uid and
    // home folder.
    const struct {
        const char* sudo;
        const char* pkexec;
        uid_t uid;
        std::string home;
    } cases[] = {
        {nullptr, nullptr, ::geteuid(), "/home/asking"},
        {nobodyUid.c_str(), nullptr, nobody->pw_uid, nobodyHome},
        {nullptr, nobodyUid.c_str(), nobody->pw_uid, nobodyHome},
        {"4294967294x", nullptr, ::geteuid(), "/home/asking"},
        {"", nobodyUid.c_str(), nobody->pw_uid, nobodyHome},
    };
    // A value with trailing characters is rejected and the process's own user is taken; an empty
    // SUDO_UID falls through to PKEXEC_UID. Otherwise the named user's uid and passwd home are
    // used.
    for (const auto& c : cases) {
        ::setenv("HOME", "/home/asking", 1);
        c.sudo ? ::setenv("SUDO_UID", c.sudo, 1) : ::unsetenv("SUDO_UID");
        c.pkexec ? ::setenv("PKEXEC_UID", c.pkexec, 1) : ::unsetenv("PKEXEC_UID");
        const TAskingUser user = AskingUser();
        EXPECT_EQ(user.uid, c.uid) << (c.sudo ? c.sudo : "-") << " " << (c.pkexec ? c.pkexec : "-");
        EXPECT_EQ(user.sHome, c.home) << (c.sudo ? c.sudo : "-") << " " << (c.pkexec ? c.pkexec : "-");
    }
}

} // namespace
