#pragma once

#include "shell/RunLimits.h"

#include <chrono>

// The programs this system starts, each with the bounds of its row in the one table of limits.
enum class TTool {
    tlVmrunQuery,          // vmrun list, listSnapshots, checkToolsState
    tlVmrunSnapshot,       // vmrun snapshot
    tlVmrunDeleteSnapshot, // vmrun deleteSnapshot
    tlZip,                 // zip of an archive folder, with progress dots
    tlUnzipMember,         // unzip -o of one member into a folder
    tlUnzipListing,        // unzip -Z -s -T
    tlUnzipToMemory,       // unzip -p of a small member; its byte bound is the caller's
    tlId,
    tlChmod,
    tlCp,
    tlDf,
    tlMount,
    tlServiceControl, // launchctl or systemctl
    tlHostIdScript,   // getHostID.sh, output and error together
    tlSupportBundle,  // createSupportBundle.sh
    tlAppearance,     // gsettings or defaults
    tlOther,          // anything without a row of its own
};

TRunLimits ToolLimits(TTool tool);

// A build for the tests shortens every time limit of the table to at most cap, so a test of a program
// that stops or stays silent ends in seconds; zero keeps the table as it stands.
void CapToolTimeLimits(std::chrono::milliseconds cap);
