#include "worker/common/JobAbort.h"

#include "db/AppDBSystem.h"
#include "db/SqlStatement.h"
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

EJobAborted::EJobAborted(const std::exception& cause) : std::runtime_error(cause.what()) {
    if (const auto* database = dynamic_cast<const EDatabaseError*>(&cause))
        m_database = *database;
}
