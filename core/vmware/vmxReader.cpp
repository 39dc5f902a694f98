/*
 * Reads a machine's .vmx file into a TvmxHardwareData. Read loads the key-value file and stores
 * the path, encoding and display name. It then fills the rest with FillEncrypted when
 * encryption.keySafe has a value, and otherwise with FillPlain, which reads the hardware keys and
 * the disk system. VMPackageSize adds up the entry sizes in the .vmx's folder.
 */
#include "vmware/vmxReader.h"

#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <sys/stat.h>

namespace {

// An encrypted machine's other settings cannot be read: only its name is known.
void FillEncrypted(TvmxHardwareData& vm) {
    vm.encrypted = true;
    // Fields not set here keep their defaults; DisplayName has already been read by Read.
    vm.guestOS = guestOSfromcode("unknown");
    vm.diskSystem = emptyDiskSystem();
    vm.cleanShutdown = true;
    vm.autoProtect = false;
}

void FillPlain(TvmxHardwareData& vm, const TKeyValueLines& slIni) {
    using namespace TiniReader;
    vm.encrypted = false;
    vm.ConfigVersion = ReadInteger(slIni, "config.version");
    vm.VirtualHWVersion = ReadInteger(slIni, "virtualHW.version");
    vm.deploymentPlatform = ReadString(slIni, "deploymentPlatform");
    vm.VirtualHWproductCompatibility = ReadString(slIni, "virtualHW.productCompatibility");
    vm.nvRAM = ReadString(slIni, "nvram");
    vm.memSize = ReadInteger(slIni, "memsize");
    vm.numvcpus = ReadInteger(slIni, "numvcpus");
    vm.guestOS = ReadGuestOS(slIni, "guestOS");
    vm.diskSystem = ReadDiskSystem(slIni);
    vm.extendedConfigFile = ReadString(slIni, "extendedConfigFile");
    vm.annotation = ReadString(slIni, "annotation");
    vm.cleanShutdown = ReadBoolean(slIni, "cleanShutdown");
    vm.checkpointvmState = ReadString(slIni, "checkpoint.vmState");
    vm.UUIDBios = ReadString(slIni, "uuid.bios");
    vm.autoProtect = ReadBoolean(slIni, "rollingTier0.live", false);
}

} // namespace

TGuestOS ReadGuestOS(const TKeyValueLines& slIni, const std::string& key) {
    // Blanks and case are dropped before the lookup.
    return guestOSfromcode(LowerCase(Trim(TiniReader::ReadString(slIni, key))));
}

namespace TvmxHardware {

TvmxHardwareData Read(const std::string& sFileName) {
    TvmxHardwareData vm;
    TKeyValueLines slIni;
    if (!TiniReader::LoadKeyValueFile(sFileName, slIni))
        return vm;
    vm.FileExists = true;
    vm.Encoding = TiniReader::ReadString(slIni, ".encoding");
    vm.Config = sFileName;
    vm.DisplayName = TiniReader::ReadString(slIni, "displayName");
    // Only whether the key has a value matters; the value itself is never stored.
    if (!TiniReader::ReadString(slIni, "encryption.keySafe").empty())
        FillEncrypted(vm);
    else
        FillPlain(vm, slIni);
    return vm;
}

uint64_t VMPackageSize(const std::string& sVmx) {
    const size_t slash = sVmx.rfind('/');
    // A bare name, or a file directly under "/", gives 0.
    if (slash == std::string::npos || slash == 0)
        return 0;
    // For "/VMs/a/a.vmx", the folder is "/VMs/a".
    const std::string folder = sVmx.substr(0, slash);
    uint64_t total = 0;
    for (const std::string& name : ListFolderNames(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // A link counts with what it names; a dangling one with its own entry.
        if (::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0)
            total += static_cast<uint64_t>(st.st_size);
    }
    return total;
}

} // namespace TvmxHardware
