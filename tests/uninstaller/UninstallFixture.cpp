/*
 * Builds a sandboxed installation for the uninstaller window tests and compares folder trees from
 * before and after a run. SetUp clears the process settings and the sudo and pkexec variables,
 * points the process at the sandbox, and collects each program end in endings. It also writes a
 * shell script at serviceTool that appends its arguments to serviceCalls and exits 1 once a file
 * serviceTool + ".fail" exists. Tests install content, call Show and ClickUninstall, then read
 * Log, ServiceCalls and snapshots. Gone, Changed and AtOrBelow reduce Snapshot maps to sets of
 * relative paths. TearDown destroys the form before undoing the test hooks, then checks the
 * scripted dialogs.
 */
#include "tests/uninstaller/UninstallFixture.h"

#include "testbed/ServiceUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/EventLoopsRunAgain.h"
#include "uninstaller/AskingUser.h"

#include "gui/ProgramEnd.h"
#include "platform/EndOfProgram.h"
#include "process/ProcessSettings.h"
#include "rights/ActingUser.h"
#include "util/StringUtil.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// is_symlink is tested first because is_directory follows links, so a link to a folder is recorded
// as "link:target" and never as "folder". The iterator does not descend through directory links by
// default. Keys are relative, e.g. Base()/root/tmp/x.log becomes "root/tmp/x.log". A folder that
// does not exist makes the iterator throw.
TTreeSnapshot Snapshot(const std::string& sFolder) {
    TTreeSnapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sFolder)) {
        const std::string path = fs::relative(entry.path(), sFolder).string();
        if (entry.is_symlink())
            snapshot[path] = "link:" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            snapshot[path] = "folder";
        else
            snapshot[path] = "file:" + ReadFileText(entry.path().string());
    }
    return snapshot;
}

void UninstallTest::SetUp() {
    ResetProcessSettings();
    ::unsetenv("SUDO_UID");
    ::unsetenv("PKEXEC_UID");
    sandbox.ApplyToProcess();
    sAppResourcesPath = std::string(TOLVANE_BUNDLE_DIR) + "/Contents/Resources/";
    // Each exit code the program ends with is appended here, so tests compare endings with e.g.
    // {0} after success or {1} after a failure.
    InstallQtProgramEnd([this](int iExitCode) { endings.push_back(iExitCode); });
    serviceTool = sandbox.SystemToolPath("launchctl");
    fs::create_directories(fs::path(serviceTool).parent_path());
    serviceCalls = sandbox.Base() + "/systemctl.calls";
    // Each call appends one line such as "stop tolvane-worker.service" to serviceCalls, then exits
    // 1 while serviceTool + ".fail" exists and 0 otherwise.
    WriteScript(serviceTool, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + serviceCalls + "'\n[ -e '" +
                                 serviceTool + ".fail' ] && exit 1\nexit 0\n");
    // WithoutServiceManager removes this folder again.
    fs::create_directories(ServiceManagerFolder());
}

void UninstallTest::TearDown() {
    // The window is destroyed first, while the hooks for program end, user id and asking user are
    // still the test's.
    form.reset();
    ResetEndOfProgram();
    SetEffectiveUserIdForTests(std::nullopt);
    SetAskingUserForTests(std::nullopt);
    TActingUser::Forget();
    ResetProcessSettings();
    LetEventLoopsRunAgain();
    // Both checks hold every test to its script: each dialog shown must have had an answer queued,
    // and each queued answer must have been used.
    EXPECT_EQ(dialogs.Unscripted(), std::vector<std::string>{}) << "questions without a scripted answer";
    EXPECT_EQ(dialogs.UnusedAnswers(), 0u) << "scripted answers that no question used";
}

void UninstallTest::InstallEnvironmentOnly() const {
    sandbox.WriteEnvironmentFile();
}

void UninstallTest::InstallEverything() const {
    InstallEnvironmentOnly();
    InstallServiceUnit(sandbox);
    sandbox.CreateDatabase(4);
    // Per-user settings next to the database, so a removal of configuration has files to take.
    WriteFileText(sandbox.UserAppSupportPath() + "generalSettings.ini", "[General]\nbackupEnabled=1\n");
    WriteFileText(sandbox.UserAppSupportPath() + "jobs.ini", "[jobs]\n");
    WriteFileText(WorkerProgram(), "worker program");
    fs::create_directories(SystemFolder() + "/TolvaneUninstall.app/Contents/MacOS");
    WriteFileText(SystemFolder() + "/TolvaneUninstall.app/Contents/MacOS/TolvaneUninstall", "uninstaller");
    const std::string app = sandbox.SystemRoot() + "/Applications/Tolvane.app/Contents";
    fs::create_directories(app + "/MacOS");
    fs::create_directories(app + "/Library");
    WriteFileText(app + "/MacOS/Tolvane", "application");
    WriteFileText(app + "/Library/brix.db", "template");
    fs::create_directories(sandbox.SystemLogPath());
    WriteFileText(sandbox.WorkerLogFile(), "worker log\n");
    WriteFileText(sandbox.SystemRoot() + "/tmp/tolvaneWorker Services.log", "worker output\n");
    WriteFileText(sandbox.UserLogPath() + "TolvaneGUI.log", "desktop log\n");
    // The archive lies under Base() but outside SystemRoot(), so snapshots of Base() include it
    // and tests can prove it stays unchanged.
    const std::string archive = BackupDisk() + "/Tolvane/Archive/Office Desktop/2024-05-01 10.00.00";
    fs::create_directories(archive);
    WriteFileText(archive + "/Office Desktop.tvx", "configuration");
    WriteFileText(archive + "/disk.vmdk", std::string(4096, 'x'));
    WriteFileText(archive + "/job.metadata", "[Job]\n");
}

void UninstallTest::FailServiceTool() const {
    WriteFileText(serviceTool + ".fail", "");
}

void UninstallTest::WithoutServiceManager() const {
    fs::remove_all(ServiceManagerFolder());
}

void UninstallTest::Show() {
    form = std::make_unique<TfrmUninstall>();
    form->show();
}

void UninstallTest::ClickUninstall(bool bRemoveAll, TDialogAnswer answer) {
    Find<QCheckBox>("RemoveAllCheckBox")->setChecked(bRemoveAll);
    dialogs.Answer(answer);
    QTest::mouseClick(Find<QPushButton>("UninstallBtn"), Qt::LeftButton);
}

std::vector<std::string> UninstallTest::Log() const {
    return WithoutLogHeaders(LogMessages(LogFile()));
}

std::vector<std::string> UninstallTest::ServiceCalls() const {
    return SplitLines(ReadFileText(serviceCalls));
}

// Paths present in before and missing from after; entries that are new in after are not counted.
std::set<std::string> UninstallTest::Gone(const TTreeSnapshot& before, const TTreeSnapshot& after) {
    std::set<std::string> gone;
    for (const auto& [path, what] : before)
        if (!after.contains(path))
            gone.insert(path);
    return gone;
}

// Paths in after that are absent from before or whose recorded contents differ, e.g. a newly
// written log or a file with new text. Removed paths never appear here.
std::set<std::string> UninstallTest::Changed(const TTreeSnapshot& before, const TTreeSnapshot& after) {
    std::set<std::string> changed;
    for (const auto& [path, what] : after) {
        const auto was = before.find(path);
        if (was == before.end() || was->second != what)
            changed.insert(path);
    }
    return changed;
}

std::set<std::string> UninstallTest::AtOrBelow(const TTreeSnapshot& snapshot,
                                               const std::vector<std::string>& paths) {
    std::set<std::string> found;
    for (const auto& [path, what] : snapshot)
        for (const std::string& top : paths)
            if (path == top || StartsWith(path, top + "/"))
                found.insert(path);
    return found;
}
