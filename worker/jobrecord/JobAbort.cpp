/*
 * Records a job that an exception ended as failed, and keeps a database cause inside the job's
 * abort exception.
 */
#include "worker/jobrecord/JobAbort.h"

#include "db/SqlStatement.h"
#include "log/LogWriter.h"
#include "worker/jobrecord/JobStatusTrail.h"

// Any exception from the recording itself is swallowed and reported as false.
bool RecordAbortedJob(const TjobWorker& job, const std::exception& e) {
    try {
        RecordJobEnd(job, bsFailed, std::string("Aborted: ") + e.what());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

EJobAborted::EJobAborted(const std::exception& cause) : std::runtime_error(cause.what()) {
    if (const auto* database = dynamic_cast<const EDatabaseError*>(&cause))
        m_database = *database;
}
