/*
 * Checks that a tool exists at its path. When it does not, a notice goes through TNotifier and the
 * path comes back empty.
 */
#include "platform/ToolDiscovery.h"

#include "platform/Notifier.h"
#include "util/FileSystem.h"

namespace {

std::string MissingFileText(const std::string& sPath) {
    return "File " + sPath + " does not exist.";
}

} // namespace

// sFixedPath is checked as given, without the system-root prefix.
std::string ToolCmdPath(const std::string& sFixedPath) {
    if (FileExists(sFixedPath))
        return sFixedPath;
    TNotifier::Show(TNoticeKind::nkWarning, MissingFileText(sFixedPath));
    return {};
}

std::string vmRunCmdPath(const std::string& sFusionBundle) {
    // For example, "/Applications/VMware Fusion.app" gives "/Applications/VMware
    // Fusion.app/Contents/Library/vmrun".
    const std::string path = VmrunPathInBundle(sFusionBundle);
    if (FileExists(path))
        return path;
    // Raised as an error rather than a warning, with the advice to start VMware Fusion first.
    TNotifier::Show(
        TNoticeKind::nkError,
        MissingFileText(path) +
            "\n\nIt looks like that you did not install VMware Fusion in the default location and as "
            "such Tolvane cannot function.\nPlease try again, but start VMware Fusion first so that "
            "Tolvane can find where it is installed.");
    return {};
}

std::string VmrunPathInBundle(const std::string& sFusionBundle) {
    return sFusionBundle + "/Contents/Library/vmrun";
}
