/*
 * Feeds each input as vmInventory.xml to TvmInventory::HostdRead and drops its result.
 */
#include "FuzzInput.h"

#include "vmware/vmInventory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TvmInventory::HostdRead(FuzzInputFile("vmInventory.xml", data, size));
    return 0;
}
