/*
 * Feeds each input as Machine.vmsd to TvmsdReader::Read and drops its result.
 */
#include "FuzzInput.h"

#include "vmware/vmsdReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TvmsdReader::Read(FuzzInputFile("Machine.vmsd", data, size));
    return 0;
}
