#include "worker/common/JobAbort.h"

#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "worker/common/JobStatusTrail.h"

void RecordAbortedJob(const TjobWorker& job, const std::exception& e) {
    const std::string info = std::string("Aborted: ") + e.what();
    try {
        UpdateJobStatusEnds(job, bsFailed, info);
    } catch (const std::exception&) {
        // The record may be what failed; at least the current job must not stay marked as running.
        try {
            TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
        } catch (const std::exception&) {
        }
    }
}
