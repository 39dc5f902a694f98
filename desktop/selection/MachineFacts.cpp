/*
 * Turns a .vmx into the texts the selection window shows. ReadMachineFacts reads the hardware data
 * and the bundle size, DescribeMachine builds the captions and picture from them, and
 * AnnotationLines splits the stored notes into lines. An unreadable machine gets only its location
 * and the unreadable picture; the other captions stay bare.
 */
#include "desktop/selection/MachineFacts.h"

#include "desktop/selection/GuestPictures.h"
#include "process/ProcessSettings.h"
#include "util/Formatting.h"
#include "util/StringUtil.h"
#include "vmware/BackupFileset.h"

namespace {

constexpr const char* cEncodedLineBreak = "|0A";

} // namespace

std::vector<std::string> AnnotationLines(const std::string& sAnnotation) {
    std::vector<std::string> lines;
    std::string rest = sAnnotation;
    for (size_t at = rest.find(cEncodedLineBreak); at != std::string::npos;
         at = rest.find(cEncodedLineBreak)) {
        lines.push_back(rest.substr(0, at));
        // Removes the line together with the three marker characters, so "a|0Ab|0A" yields "a" and
        // "b" and leaves nothing over.
        rest.erase(0, at + 3);
    }
    if (!rest.empty())
        lines.push_back(rest);
    return lines;
}

std::string ShortMachineLocation(const std::string& sVmx, const std::string& sHome) {
    const std::string home = sHome + "/";
    if (StartsWith(sVmx, home))
        return "~/" + sVmx.substr(home.size());
    return sVmx;
}

TMachineFacts DescribeMachine(const std::string& sVmx, const TvmxHardwareData& data, uint64_t iPackageSize,
                              const std::string& sHome) {
    TMachineFacts facts;
    facts.sLocation = "Location: " + ShortMachineLocation(sVmx, sHome);
    if (!data.FileExists) {
        facts.sPicture = cUnreadableMachinePicture;
        return facts;
    }
    // For an encrypted machine the guest caption reads "encrypted" in place of the guest's
    // description.
    const std::string guest = data.encrypted ? "encrypted" : data.guestOS.description;
    facts.sMachine = "Machine: " + data.DisplayName;
    facts.sGuestOS = "Guest OS: " + guest;
    facts.notes = AnnotationLines(data.annotation);
    facts.sMemory = "Memory: " + std::to_string(data.memSize) + " MB";
    facts.sPicture = GuestPictureFile(data.guestOS);
    facts.sDiskSize = "Disk size: " + humanReadableFileSize(iPackageSize);
    // A CPU count of zero is shown as one CPU.
    facts.sCPU = "CPU: " + std::to_string(data.numvcpus == 0 ? 1 : data.numvcpus);
    return facts;
}

TMachineFacts ReadMachineFacts(const std::string& sVmx) {
    // An empty path skips the read and uses default-constructed data.
    const TvmxHardwareData data = sVmx.empty() ? TvmxHardwareData() : TvmxHardware::Read(sVmx);
    uint64_t size = 0;
    if (data.FileExists) {
        // Only for its messages: a disk file of unknown format is reported while the disks are read.
        (void)TVMConfig::Read(data);
        size = TvmxHardware::VMPackageSize(sVmx);
    }
    return DescribeMachine(sVmx, data, size, sHomePath);
}
