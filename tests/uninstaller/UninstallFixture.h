#pragma once

#include "gui/ScriptedAnswers.h"
#include "testbed/Sandbox.h"
#include "tests/support/SavedEnvironment.h"
#include "uninstaller/Uninstallfrm.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// What a folder holds, every entry looked at without following links: the path below the folder and
// "folder", "file:" + contents or "link:" + target.
using TTreeSnapshot = std::map<std::string, std::string>;
TTreeSnapshot Snapshot(const std::string& sFolder);

// The window tests of the uninstaller: a sandboxed installation (its own system root and home), the
// window shown as the program shows it, every dialog answered from a script, and a stand-in systemctl that
// records its arguments at the tool's fixed place below the sandbox's root, so the real one never runs, on
// a system where systemd runs.
class UninstallTest : public ::testing::Test {
public:
    std::string SystemFolder() const { return sandbox.SystemRoot() + "/Library/Application Support/Tolvane"; }
    std::string UnitFile() const {
        return sandbox.SystemRoot() + "/etc/systemd/system/tolvane-worker.service";
    }
    std::string WorkerProgram() const { return SystemFolder() + "/tolvaneWorker"; }
    // Where systemd shows that it runs.
    std::string ServiceManagerFolder() const { return sandbox.SystemRoot() + "/run/systemd/system"; }
    std::string UserFolder() const { return sandbox.Home() + "/Library/Application Support/Tolvane"; }
    std::string BackupDisk() const { return sandbox.Base() + "/Volumes/Backup"; }
    // A folder outside the installation that links may point at.
    std::string Outside() const { return sandbox.Base() + "/outside"; }
    std::string LogFile() const { return sandbox.SystemRoot() + "/tmp/TolvaneUninstall.log"; }

    // Put back last, once the sandbox it names is gone.
    TSavedEnvironment savedEnvironment;
    TSandbox sandbox;

protected:
    void SetUp() override;
    void TearDown() override;

    // The whole installation: the service unit, the worker, the uninstaller's bundle, the application
    // bundle, the logs, the per-user folder with database and settings, and a backup disk with an archive.
    void InstallEverything() const;
    // Only the per-user folder with its environment file, as a removal that kept the configuration left it.
    void InstallEnvironmentOnly() const;
    // The stand-in systemctl ends with exit code 1 from now on.
    void FailServiceTool() const;
    // The system runs without systemd from now on (a container, another init); it runs at the start.
    void WithoutServiceManager() const;

    // The window created and shown (the start-up checks run).
    void Show();
    // The check box set or cleared, the answer scripted, the button clicked.
    void ClickUninstall(bool bRemoveAll, TDialogAnswer answer);

    template <class T = QWidget> T* Find(const char* sName) const {
        T* control = form->findChild<T*>(QString::fromLatin1(sName));
        if (!control)
            throw std::runtime_error(std::string("no control ") + sName);
        return control;
    }

    // The uninstaller's log without time stamps and file headers.
    std::vector<std::string> Log() const;
    // The argument lines the stand-in systemctl was called with.
    std::vector<std::string> ServiceCalls() const;

    // The entries of the sandbox that went away between two snapshots, and those that are new or changed.
    static std::set<std::string> Gone(const TTreeSnapshot& before, const TTreeSnapshot& after);
    static std::set<std::string> Changed(const TTreeSnapshot& before, const TTreeSnapshot& after);
    // The entries of a snapshot at or below the given paths (below the sandbox).
    static std::set<std::string> AtOrBelow(const TTreeSnapshot& snapshot,
                                           const std::vector<std::string>& paths);

    TScriptedAnswers dialogs;
    std::vector<int> endings;
    std::unique_ptr<TfrmUninstall> form;
    std::string serviceTool;
    std::string serviceCalls;
};
