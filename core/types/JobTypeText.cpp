/*
 * Maps job-type numbers to the words shown for them; on-demand counts as Backup and a running
 * restore as Restore.
 */
#include "types/JobTypeText.h"

#include "types/SharedTypes.h"

std::string JobTypeToString(int iJobType) {
    switch (iJobType) {
    case jtBackup:
    case jtOnDemand:
        return "Backup";
    case jtRestore:
    case jtRestoreRunning:
        return "Restore";
    case jtDelete:
        return "Delete";
    case jtZip:
        return "Zip";
    case jtUnZip:
        return "Unzip";
    default:
        return "";
    }
}
