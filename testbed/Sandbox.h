#pragma once

#include <map>
#include <string>

// A sandboxed installation: a temporary home with the per-user folder, a root prefix of its own for the
// fixed system folders and the tools' fixed places, a database built from the schema script and an
// environment file. Tests and the demo run the real programs inside it.
class TSandbox {
public:
    // Creates a new folder below sParent (TMPDIR or /tmp when empty).
    explicit TSandbox(const std::string& sParent = "");
    ~TSandbox();
    TSandbox(const TSandbox&) = delete;
    TSandbox& operator=(const TSandbox&) = delete;

    // Leaves the folder in place when the sandbox ends (the demo shows it afterwards).
    void Keep() { m_keep = true; }

    const std::string& Base() const { return m_base; }
    std::string SystemRoot() const { return m_base + "/root"; }
    std::string Home() const { return m_base + "/home"; }
    std::string UserAppSupportPath() const { return Home() + "/Library/Application Support/Tolvane/"; }
    std::string UserLogPath() const { return Home() + "/Library/Logs/Tolvane/"; }
    std::string DatabasePath() const { return UserAppSupportPath() + "brix.db"; }
    std::string EnvironmentFilePath() const { return UserAppSupportPath() + "tolvane.ini"; }
    std::string SystemLogPath() const { return SystemRoot() + "/Library/Logs/Tolvane/"; }
    std::string WorkerLogFile() const { return SystemLogPath() + "tolvaneWorker.log"; }
    // The sandbox's own copy of the fake VMware Fusion, so that its vmrun keeps its state in the sandbox.
    std::string FakeVmwareBundle() const { return SystemRoot() + "/Applications/VMware Fusion.app"; }
    std::string FakeVmrunPath() const { return FakeVmwareBundle() + "/Contents/Library/vmrun"; }
    // Where the programs running as root take a tool of the platform's table from ("zip", "launchctl").
    // The sandbox links the system's own there, except the service manager's: a test that needs one puts
    // its stand-in there, so no sandbox reaches the real service manager.
    std::string SystemToolPath(const std::string& sName) const;

    // A database at the given schema version (1 to 4), made from the version-1 script and the upgrades.
    void CreateDatabase(int iVersion = 4) const;
    // The environment file as the desktop application writes it, with the platform's tool paths and the
    // fake VMware Fusion (installed into the sandbox first); values in overrides ("section/key" -> value)
    // replace or add entries.
    void WriteEnvironmentFile(const std::map<std::string, std::string>& overrides = {}) const;

    // Copies the fake VMware Fusion into the sandbox's root, where the desktop application looks for it.
    void InstallFakeVmware() const;

    // Points TOLVANE_ROOT and HOME of this process at the sandbox (for code run in-process).
    void ApplyToProcess() const;

private:
    void LinkSystemTools() const;
    std::string m_base;
    bool m_keep = false;
};

// The built programs and the bundle of this build tree.
std::string BuiltProgramPath(const std::string& sName);
std::string BuiltBundleLibraryPath();
// The fake vmrun as built, inside the fake VMware Fusion bundle of the build tree.
std::string BuiltFakeVmrunPath();
