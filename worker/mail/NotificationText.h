#pragma once

#include "db/StatusCodes.h"
#include "util/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The subject and the plain-text body of the mail sent after a backup, built from plain values so that
// the text does not depend on where they were read.

struct TNotificationSubjects {
    bool bOnSuccess = false;
    std::string sSuccess; // the subject's start after a successful backup
    bool bOnFail = false;
    std::string sFail; // the subject's start after a failed backup
};

// One archived file of the body's details list.
struct TNotificationFile {
    std::string sFileName;
    uint64_t iFileSize = 0;
};

// The target volume's sizes, already written as size texts.
struct TDiskSpaceFigures {
    std::string sCapacity;
    std::string sUsed;
    std::string sAvailable;
};

// The subject after a backup that ended with eStatus (success or failure), or nothing when no mail is due.
// The machine's name is absent when the machine is not in the database.
std::optional<std::string> NotificationSubject(TBackupStatus eStatus, const TNotificationSubjects& subjects,
                                               const std::optional<std::string>& machineName,
                                               const std::string& sInfo);
// The body's first part: machine, source folder, target, start time and the archived files.
std::string NotificationBody(const std::string& sVmName, const std::string& sVmx, const std::string& sTarget,
                             TDateTime dtStart, const std::vector<TNotificationFile>& files);
// The body's second part: the target volume and, when the volume is itself a mount point, its sizes.
std::string DiskSpaceBlock(const std::string& sVolume, const std::optional<TDiskSpaceFigures>& figures);
