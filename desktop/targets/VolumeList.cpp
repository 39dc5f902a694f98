/*
 * Decides which df entries the targets window offers and what name each list entry shows.
 * ListMountedVolumes keeps a df entry only when both IsValidDiskItem and IsRealUserVolume accept
 * it. ListEjectedTargets adds each stored target that the mount reading does not list.
 */
#include "desktop/targets/VolumeList.h"

#include "system/Mount.h"
#include "util/StringUtil.h"

namespace {

// Mount points that belong to the system; a volume there is never offered as a backup target.
bool IsSystemMountPoint(const std::string& sMountPoint) {
    if (sMountPoint == "/" || sMountPoint == "/boot" || sMountPoint == "/boot/efi" ||
        sMountPoint == "/private/var/vm")
        return true;
    // This check comes before the /run loop below, so removable media mounted under /run/media
    // stay offered while the rest of /run is left out.
    if (sMountPoint == "/run/media" || StartsWith(sMountPoint, "/run/media/"))
        return false;
    // The added slash keeps look-alike names out of the match: "/sysdata" is not counted as lying
    // below "/sys".
    for (const char* folder : {"/proc", "/sys", "/dev", "/run"})
        if (sMountPoint == folder || StartsWith(sMountPoint, std::string(folder) + "/"))
            return true;
    return false;
}

bool IsNetworkFileSystem(TFileSystemType code) {
    return code == TFileSystemType::fsNFS || code == TFileSystemType::fsSamba ||
           code == TFileSystemType::fsAppleFilingProtocol;
}

// The rest of sPath after sPrefix and one more folder (the user's), when that rest is not empty.
bool AfterUserFolder(const std::string& sPath, const std::string& sPrefix, std::string& sRest) {
    if (!StartsWith(sPath, sPrefix))
        return false;
    const size_t slash = sPath.find('/', sPrefix.size());
    // A missing user folder, an empty one ("/media//x") or nothing after it all give false;
    // "/media/ann/USB" finds the slash at 10 and gives "USB".
    if (slash == std::string::npos || slash == sPrefix.size() || slash + 1 == sPath.size())
        return false;
    sRest = sPath.substr(slash + 1);
    return true;
}

} // namespace

bool IsValidDiskItem(const TDiskFreeItem& item) {
    return (item.Size != 0 || item.Available != 0) && !StartsWith(item.NodeName, "devfs") &&
           !StartsWith(item.NodeName, ".host:/VMware Shared Folders") && item.mountPoint != "/" &&
           item.mountPoint != "/private/var/vm";
}

bool IsRealUserVolume(const TDiskFreeItem& item, const TMountList& mounts) {
    if (IsSystemMountPoint(item.mountPoint))
        return false;
    // A network volume is recognised by the file system in its mount line, since its df source
    // does not start with "/dev/".
    return StartsWith(item.NodeName, "/dev/") ||
           IsNetworkFileSystem(TMount::ItemForMountPoint(item.mountPoint, mounts).fileSystem);
}

std::string VolumeDisplayName(const std::string& sMountPoint) {
    const std::string volumes = "/volumes/";
    std::string rest;
    // The prefix test ignores case, and a mount point of just "/Volumes/" falls through and is
    // shown whole.
    if (sMountPoint.size() > volumes.size() && StartsWith(LowerCase(sMountPoint), volumes))
        return Trim(sMountPoint.substr(volumes.size()));
    if (AfterUserFolder(sMountPoint, "/media/", rest) || AfterUserFolder(sMountPoint, "/run/media/", rest))
        return Trim(rest);
    // "/mnt/" alone is longer than nothing after the prefix only when a name follows, so "/mnt/"
    // itself is shown whole.
    if (sMountPoint.size() > 5 && StartsWith(sMountPoint, "/mnt/"))
        return Trim(sMountPoint.substr(5));
    return Trim(sMountPoint);
}

TVolumeItems ListMountedVolumes(const TDiskFreeData& diskFree, const TMountData& mountData) {
    TVolumeItems items;
    for (const TDiskFreeItem& item : diskFree.mounts)
        if (IsValidDiskItem(item) && IsRealUserVolume(item, mountData.mounts))
            items.push_back({VolumeDisplayName(item.mountPoint), item.mountPoint});
    return items;
}

TVolumeItems ListEjectedTargets(const TTarget& targets, const TMountData& mountData) {
    TVolumeItems items;
    // Ejected means absent from the mount reading, not from the df reading.
    for (const std::string& target : targets)
        if (TMount::ItemForMountPoint(target, mountData.mounts).mountPoint.empty())
            items.push_back({VolumeDisplayName(target) + " (ejected)", target});
    return items;
}
