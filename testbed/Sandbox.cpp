/*
 * Builds and tears down a throwaway installation tree. The constructor makes a unique folder, the
 * per-user and system folders under it, and links to this machine's own tools; the destructor
 * removes it all unless Keep was called. The database, the fake VMware copy and the environment
 * file are made only on request, and WriteEnvironmentFile installs the fake VMware itself before
 * pointing the file at it. ApplyToProcess redirects this process's root prefix and home to the
 * sandbox.
 */
#include "testbed/Sandbox.h"

#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "ini/IniFile.h"
#include "platform/SystemRoot.h"
#include "platform/ToolTable.h"
#include "settingsfiles/EnvironmentSettings.h"

#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr const char* cServiceTool = "launchctl";

} // namespace

TSandbox::TSandbox(const std::string& sParent) {
    std::string parent = sParent;
    if (parent.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        parent = tmp && *tmp ? tmp : "/tmp";
    }
    // mkdtemp replaces the six X's in place with a unique suffix, so afterwards pattern holds the
    // created folder's path.
    std::string pattern = parent + "/tolvane-sandbox-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a sandbox below " + parent);
    m_base = pattern;
    fs::create_directories(UserAppSupportPath());
    fs::create_directories(UserLogPath());
    fs::create_directories(SystemRoot() + "/Library/Application Support/Tolvane");
    fs::create_directories(SystemRoot() + "/Applications");
    fs::create_directories(SystemRoot() + "/tmp");
    LinkSystemTools();
}

void TSandbox::LinkSystemTools() const {
    for (const TToolEntry& tool : SystemToolTable()) {
        // Tools missing on this machine are skipped too, so their sandbox path is absent rather
        // than a dangling link.
        if (std::string(tool.sName) == cServiceTool || !fs::exists(tool.sDefault))
            continue;
        const fs::path link = SystemToolPath(tool.sName);
        fs::create_directories(link.parent_path());
        fs::create_symlink(tool.sDefault, link);
    }
}

std::string TSandbox::SystemToolPath(const std::string& sName) const {
    for (const TToolEntry& tool : SystemToolTable())
        if (sName == tool.sName)
            return SystemRoot() + tool.sDefault;
    throw std::invalid_argument("no tool " + sName);
}

TSandbox::~TSandbox() {
    if (m_keep)
        return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_base, ec);
}

void TSandbox::CreateDatabase(int iVersion) const {
    // Any earlier database is deleted so the version-1 script starts from an empty file.
    fs::remove(DatabasePath());
    TSchema::CreateVersion1(DatabasePath());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + DatabasePath());
    }
    try {
        // Step v upgrades from version v, so iVersion 4 runs steps 1, 2 and 3, and 1 or less runs
        // none.
        for (int v = 1; v < iVersion; ++v)
            TSchema::RunUpgradeStep(db, v);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

void TSandbox::InstallFakeVmware() const {
    // Already installed: copy_file would fail on an existing target, and WriteEnvironmentFile
    // calls this every time.
    if (fs::exists(FakeVmrunPath()))
        return;
    const std::string built = TOLVANE_FAKE_VMWARE_BUNDLE;
    fs::create_directories(FakeVmwareBundle() + "/Contents/Library");
    // The worker starts only a vmrun that no one but root could have replaced.
    for (const std::string& folder :
         {FakeVmwareBundle(), FakeVmwareBundle() + "/Contents", FakeVmwareBundle() + "/Contents/Library"})
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(built + "/Contents/Info.plist", FakeVmwareBundle() + "/Contents/Info.plist");
    fs::copy_file(BuiltFakeVmrunPath(), FakeVmrunPath());
}

void TSandbox::WriteEnvironmentFile(const std::map<std::string, std::string>& overrides) const {
    InstallFakeVmware();
    TEnvironmentValues values{.homePath = Home(),
                              .appBundlePath = TOLVANE_BUNDLE_DIR,
                              .appLibraryPath = BuiltBundleLibraryPath(),
                              .userAppLogPath = UserLogPath(),
                              .fusionBundlePath = FakeVmwareBundle(),
                              .vmrunPath = FakeVmrunPath()};
    for (const TToolEntry& tool : SystemToolTable())
        values.toolPaths.emplace_back(tool.sIniKey, tool.sDefault);
    TIniFile ini(EnvironmentFilePath());
    WriteEnvironmentValues(ini, values);
    // Written after the defaults so they overwrite them; the name splits at its first slash, so
    // "a/b/c" becomes section "a", key "b/c".
    for (const auto& [name, value] : overrides) {
        const auto slash = name.find('/');
        ini.WriteString(name.substr(0, slash), name.substr(slash + 1), value);
    }
    if (!ini.Save())
        throw std::runtime_error("cannot write " + EnvironmentFilePath());
}

void TSandbox::ApplyToProcess() const {
    ::setenv("TOLVANE_ROOT", SystemRoot().c_str(), 1);
    ::setenv("HOME", Home().c_str(), 1);
    // Reload comes after setenv so it reads the new TOLVANE_ROOT.
    TSystemRoot::Reload();
}

std::string BuiltProgramPath(const std::string& sName) {
    return std::string(TOLVANE_BIN_DIR) + "/" + sName;
}

std::string BuiltBundleLibraryPath() {
    return TOLVANE_BUNDLE_LIBRARY_DIR;
}

std::string BuiltFakeVmrunPath() {
    return std::string(TOLVANE_FAKE_VMWARE_BUNDLE) + "/Contents/Library/vmrun";
}
