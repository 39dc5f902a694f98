#include "FuzzInput.h"

#include "vmware/BackupFileset.h"
#include "vmware/vmxReader.h"

// A configuration, and the file set gathered from it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzInputFile("Machine.vmx", data, size);
    const TvmxHardwareData vm = TvmxHardware::Read(path);
    TVMConfig::Read(vm);
    TvmxHardware::VMPackageSize(path);
    return 0;
}
