/*
 * Frames each job's lines in the worker log between banners: the job's title follows the opening
 * banner, and an empty line follows the closing one.
 */
#include "worker/common/JobLogSection.h"

#include "log/LogWriter.h"

namespace {

void WriteBanner() {
    WriteSysLogLine("|" + std::string(75, ' ') + "|");
    WriteSysLogLine("|" + std::string(75, '-') + "|");
}

} // namespace

void OpenJobLogSection(TJobType eJobType) {
    WriteBanner();
    WriteSysLogLine(JobSectionTitle(eJobType));
}

// Backup and on-demand jobs share one title, as do both restore kinds; any other type gets
// "Starting Job".
std::string JobSectionTitle(TJobType eJobType) {
    switch (eJobType) {
    case jtBackup:
    case jtOnDemand:
        return "Starting Backup Job";
    case jtRestore:
    case jtRestoreRunning:
        return "Starting Restore Job";
    case jtDelete:
        return "Starting Delete Job";
    case jtZip:
        return "Starting Zip Job";
    case jtUnZip:
        return "Starting Unzip Job";
    default:
        return "Starting Job";
    }
}

void CloseJobLogSection() {
    WriteBanner();
    WriteSysLogLine("");
}
