/*
 * Feeds each input as Disk.vmdk to TvmdkHeader::Read and drops its result.
 */
#include "FuzzInput.h"

#include "vmware/vmdkReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TvmdkHeader::Read(FuzzInputFile("Disk.vmdk", data, size));
    return 0;
}
