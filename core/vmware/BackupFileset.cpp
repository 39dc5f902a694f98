/*
 * Gathers the files of one virtual machine's backup set from its config file: the config files,
 * the .log files, snapshot metadata and the disk descriptors. Read takes the folder and the
 * machine's name from the config path first, and each helper then lists or reads that folder. File
 * names are kept bare, and the folder is joined to them directly, with no separator added.
 */
#include "vmware/BackupFileset.h"

#include "util/FileSystem.h"
#include "util/StringUtil.h"

namespace {

// A folder path for listing: the bundle folder, or the current folder for a bare file name.
std::string ListingFolder(const std::string& path) {
    return path.empty() ? std::string(".") : path;
}

} // namespace

std::string RemoveFileExt(const std::string& name) {
    // "web.vmx" gives "web", while "dir/web" (a slash last), ".vmx" (a dot at 0) or "web" (no dot)
    // give an empty string, not the name.
    const size_t pos = name.find_last_of("./");
    if (pos == std::string::npos || pos == 0 || name[pos] != '.')
        return {};
    return name.substr(0, pos);
}

TfileSet locateLogFiles(const std::string& path) {
    TfileSet logs;
    for (const std::string& name : ListFolderNames(ListingFolder(path)))
        if (EndsWith(name, ".log"))
            logs.push_back(name);
    return logs;
}

TSnapmetafileSet locateSnapmeta(const std::string& path, const std::string& vmname) {
    TSnapmetafileSet meta;
    const std::string vmsd = vmname + ".vmsd";
    // Without the .vmsd file no snapshot state is gathered at all.
    if (!FileExists(path + vmsd))
        return meta;
    meta.vmsd = vmsd;
    for (const std::string& name : ListFolderNames(ListingFolder(path))) {
        // The length test needs at least the name plus ".vmsn", so "web.vmsn" (3 + 5) passes for
        // "web".
        if (name.size() < vmname.size() + 5 || !StartsWith(name, vmname) || !EndsWith(name, ".vmsn"))
            continue;
        TSnapState state;
        state.vmsn = name;
        // "web-1.vmsn" looks for "web-1.vmem" beside it.
        const std::string vmem = RemoveFileExt(name) + ".vmem";
        if (FileExists(path + vmem))
            state.vmem = vmem;
        meta.state.push_back(state);
    }
    meta.descriptor = TvmsdReader::Read(path + vmsd);
    return meta;
}

Tvmdk readDisks(const std::string& path, const TDiskSystem& diskSystem) {
    Tvmdk disks;
    for (const TStorageAdapter& adapter : diskSystem) {
        if (!adapter.present)
            continue;
        for (const TBlockDevice& device : adapter.Device) {
            // Only devices that are present and are disks are read; other device types are
            // skipped.
            if (!device.present || device.deviceType != bdtDisk)
                continue;
            TVirtualDisk disk;
            disk.fileName = device.fileName;
            disk.descriptor = TvmdkHeader::Read(path + device.fileName);
            disks.push_back(std::move(disk));
        }
    }
    return disks;
}

namespace TVMConfig {

TVMBackupFileset Read(const TvmxHardwareData& VM) {
    TVMBackupFileset set;
    if (!VM.FileExists)
        return set;
    set.config = {VM.Config, VM.extendedConfigFile, VM.nvRAM, VM.checkpointvmState};
    set.path = ExtractFilePath(VM.Config);
    // set.path and set.vmname must be set before the helpers below use them.
    set.vmname = RemoveFileExt(ExtractFileName(VM.Config));
    set.log = locateLogFiles(set.path);
    set.snapmeta = locateSnapmeta(set.path, set.vmname);
    set.disk = readDisks(set.path, VM.diskSystem);
    return set;
}

} // namespace TVMConfig
