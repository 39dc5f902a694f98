/*
 * Builds the tool table once and resolves a tool's fixed path below the system root, either by
 * entry or by name.
 */
#include "platform/ToolTable.h"

#include "platform/SystemRoot.h"
#include "process/ProcessSettings.h"

const std::vector<TToolEntry>& SystemToolTable() {
    // Built on the first call, and pSetting points at the process-wide path strings. The names and
    // keys are the macOS ones, but the launchctl entry's fixed path is systemctl and md5's is
    // md5sum.
    static const std::vector<TToolEntry> table = {
        {"rsync", "osx.rsync", "/usr/bin/rsync", &sRsyncPath},
        {"tar", "osx.tar", "/usr/bin/tar", &sTarPath},
        {"zip", "osx.zip", "/usr/bin/zip", &sZipPath},
        {"unzip", "osx.unzip", "/usr/bin/unzip", &sUnzipPath},
        {"df", "osx.df", "/usr/bin/df", &sDfPath},
        {"mount", "osx.mount", "/usr/bin/mount", &sMountPath},
        {"chmod", "osx.chmod", "/usr/bin/chmod", &sChmodPath},
        {"chown", "osx.chown", "/usr/bin/chown", &sChownPath},
        {"id", "osx.id", "/usr/bin/id", &sIdPath},
        {"md5", "osx.md5", "/usr/bin/md5sum", &sMd5Path},
        {"launchctl", "osx.launchctl", "/usr/bin/systemctl", &sLaunchCtlPath},
        {"cp", "osx.cp", "/usr/bin/cp", &sCpPath},
    };
    return table;
}

std::string FixedToolPath(const TToolEntry& tool) {
    // For example, with prefix /tmp/r the cp entry gives /tmp/r/usr/bin/cp.
    return TSystemRoot::Path(tool.sDefault);
}

std::string FixedToolPath(const std::string& sName) {
    // The name lookup is case-sensitive, so "CP" finds nothing and returns empty.
    for (const TToolEntry& tool : SystemToolTable())
        if (sName == tool.sName)
            return FixedToolPath(tool);
    return {};
}
