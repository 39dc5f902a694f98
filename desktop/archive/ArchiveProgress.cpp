/*
 * Works out what the archive window shows on each tick for a running job. It uses the job status
 * and the archive row; the size of the file currently in work is read from disk separately.
 */
#include "desktop/archive/ArchiveProgress.h"

#include "db/AppDBArchive.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"

#include <cmath>

uint64_t CurrentFileSize(const TBackupArchiveRecord& archive) {
    const std::string path = IncludeTrailingPathDelimiter(archive.TargetPath) + archive.ProcessingFile;
    // Between ticks the file may not exist yet, or may already be gone; 0 then adds nothing to the
    // done size.
    return FileExists(path) ? static_cast<uint64_t>(getFileSize(path)) : 0;
}

TProgressTick ProgressTick(const TJobStatus& job, const TBackupArchiveRecord& archive,
                           uint64_t iCurrentFileSize, TDateTime now) {
    TProgressTick tick;
    const std::optional<TDateTime> start = ISOToDateTime(job.JobStartTime);
    // An unreadable start time counts from now, which gives 0 seconds.
    tick.iSeconds = TAppDB::WholeSecondsBetween(start.value_or(now), now);
    tick.sDetail = archive.Info;
    // A compression job reports its own percent, so the size arithmetic below is skipped.
    if (job.JobType == jtZip) {
        if (job.JobProgress <= 100)
            tick.iBar = job.JobProgress;
        return tick;
    }
    uint64_t done = archive.ProcessedSize;
    if (archive.TotalSize != 0) {
        done += iCurrentFileSize;
        const double percent =
            std::nearbyint(static_cast<double>(done) / static_cast<double>(archive.TotalSize) * 100.0);
        if (percent <= 100.0)
            tick.iBar = static_cast<int>(percent);
    }
    if (archive.Info.empty() && !archive.ProcessingFile.empty())
        tick.sDetail = "Copying file " + archive.ProcessingFile + " - Completed " +
                       humanReadableFileSize(done) + " of " + humanReadableFileSize(archive.TotalSize);
    return tick;
}
