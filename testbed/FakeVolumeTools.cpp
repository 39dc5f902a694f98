#include "testbed/FakeVolumeTools.h"

#include "process/ProcessSettings.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& sPath, const std::string& sText) {
    // Binary mode writes the text byte for byte, and trunc replaces any earlier content.
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out << sText;
}

std::string ToolPath(const std::string& sFolder, const std::string& sName) {
    return sFolder + "/" + sName;
}

// The tool prints the file named after itself with ".out"; it is started by its full path.
void WriteTool(const std::string& sFolder, const std::string& sName, const std::string& sOutput) {
    const std::string tool = ToolPath(sFolder, sName);
    WriteText(tool + ".out", sOutput);
    // $0 is the path the script was started by, so starting it by its full path finds its .out
    // file.
    WriteText(tool, "#!/bin/sh\nexec /bin/cat -- \"$0.out\"\n");
    // The owner may read, write and run the script; the group may read and run it; others get
    // nothing.
    fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

} // namespace

void InstallFakeVolumeTools(const std::string& sFolder, const std::string& sMountOutput,
                            const std::string& sDfOutput) {
    fs::create_directories(sFolder);
    WriteTool(sFolder, "mount", sMountOutput);
    WriteTool(sFolder, "df", sDfOutput);
    // Installing the tools also switches this process over to them.
    UseFakeVolumeTools(sFolder);
}

void UseFakeVolumeTools(const std::string& sFolder) {
    sMountPath = ToolPath(sFolder, "mount");
    sDfPath = ToolPath(sFolder, "df");
}

std::string FakeDfOutput(const std::vector<TFakeDfRow>& rows, const std::string& sBlockTitle) {
    std::ostringstream out;
    // The header pads its columns to 40, 16, 16, 16 and 10 characters, with sBlockTitle naming the
    // block column; the rows below use the same widths.
    out << std::left << std::setw(40) << "Filesystem" << std::right << std::setw(16) << sBlockTitle
        << std::setw(16) << "Used" << std::setw(16) << "Available" << std::setw(10) << "Capacity"
        << " Mounted on\n";
    for (const TFakeDfRow& row : rows) {
        // Capacity is used blocks over total blocks, rounded down: 30 of 120 gives 25%. A file
        // system of 0 blocks shows 100% instead of dividing by zero.
        const uint64_t percent = row.iBlocks == 0 ? 100 : row.iUsed * 100 / row.iBlocks;
        out << std::left << std::setw(40) << row.sDevice << std::right << std::setw(16) << row.iBlocks
            << std::setw(16) << row.iUsed << std::setw(16) << row.iAvailable << std::setw(10)
            << (std::to_string(percent) + "%") << " " << row.sMountPoint << "\n";
    }
    return out.str();
}
