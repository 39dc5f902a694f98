#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-ins for the mount and df tools: two scripts in sFolder that print the given output, kept beside
// them, so that the targets window lists the volumes a test or a picture needs. Points sMountPath and
// sDfPath of this process at them; calling it again changes what they print.
void InstallFakeVolumeTools(const std::string& sFolder, const std::string& sMountOutput,
                            const std::string& sDfOutput);
// Points sMountPath and sDfPath of this process at the stand-ins installed in sFolder (by another process).
void UseFakeVolumeTools(const std::string& sFolder);

// One volume as "df -P" lists it, in blocks of the size its header names.
struct TFakeDfRow {
    std::string sDevice;
    uint64_t iBlocks = 0;
    uint64_t iUsed = 0;
    uint64_t iAvailable = 0;
    std::string sMountPoint;
};

// The output of "df -P": the header with sBlockTitle ("1024-blocks" on Linux, "512-blocks" on macOS) and
// the rows aligned under it as the tool aligns them.
std::string FakeDfOutput(const std::vector<TFakeDfRow>& rows, const std::string& sBlockTitle = "1024-blocks");
