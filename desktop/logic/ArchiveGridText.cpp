#include "desktop/logic/ArchiveGridText.h"

#include "types/SharedTypes.h"
#include "util/StringUtil.h"

const char* ScheduleTypeToString(int iType) {
    switch (iType) {
    case stDayOfWeek:
        return "Week";
    case stDayOfMonth:
        return "Month";
    case stDayOfYear:
        return "Year";
    case stOnDemand:
        return "On Demand";
    default:
        return "Date";
    }
}

namespace {

// "NAME" of a removable disk's mount point on Linux ("/media/USER/NAME", "/run/media/USER/NAME",
// "/mnt/NAME"), as the targets window names it; empty for any other path.
std::string LinuxVolumeName(const std::string& sVolume) {
    for (const char* mediaFolder : {"/media/", "/run/media/"}) {
        if (!StartsWith(sVolume, mediaFolder))
            continue;
        const size_t user = std::string(mediaFolder).size();
        const size_t slash = sVolume.find('/', user);
        return slash == std::string::npos ? std::string() : sVolume.substr(slash + 1);
    }
    return StartsWith(sVolume, "/mnt/") ? sVolume.substr(5) : std::string();
}

} // namespace

std::string ShownTargetVolume(const std::string& sVolume) {
    const std::string name = Trim(LinuxVolumeName(sVolume));
    if (!name.empty())
        return name;
    return Trim(RemoveFirstIgnoringCase(sVolume, "/Volumes/"));
}
